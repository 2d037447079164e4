#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace temirio {

// A timer that runs exactly while its Interval (milliseconds) is not 0. Setting the value it
// already has changes nothing; a new non-zero value starts a new period.
class TTimer : public QObject {
  Q_OBJECT

 public:
  explicit TTimer(QObject* parent = nullptr);

  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);

  // Runs at every tick; the owner guards it.
  std::function<void()> OnTimer;

 private:
  QTimer timer_;
  int interval_ = 0;
};

}  // namespace temirio
