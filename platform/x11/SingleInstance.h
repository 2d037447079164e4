#pragma once

#include "XcbConnection.h"

#include <QString>

namespace temirio {

// Marks the running instance on one X display: the owner of an X selection named after the
// window class. The selection belongs to the server itself, so every spelling of $DISPLAY that
// reaches it (":0", ":0.0", "unix:0") finds the same owner, and the server lets go of it when the
// owner's connection closes, so that a killed program never blocks the next start.
class TSingleInstance {
 public:
  // Connects to the X server named by $DISPLAY and takes the selection when nobody holds it.
  // Throws temirio::Exception when there is no X server to talk to.
  explicit TSingleInstance(const QString& className);
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // False when another instance holds the selection.
  bool First() const { return first_; }

 private:
  XcbConnection connection_;
  bool first_ = false;
};

}  // namespace temirio
