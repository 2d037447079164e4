#pragma once

#include <QString>
#include <stdexcept>

namespace temirio {

// The system's own error: its text is exactly what the user reads in the error box.
// A failing step throws one; the guard of whatever dispatched the event shows it.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString& message);

  QString Message() const { return QString::fromUtf8(what()); }
};

}  // namespace temirio
