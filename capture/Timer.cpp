#include "Timer.h"

namespace temirio {

// Qt does not fire a timer again while its previous timeout is still being handled, and a
// handler that shows a box is still running while the box is open: the tick therefore runs
// from the event loop, after the timeout has returned. A tick posted before the timer was
// stopped or set anew belongs to the old period and is dropped.
TTimer::TTimer(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this, period = period_] {
          if (period == period_ && OnTimer) OnTimer();
        },
        Qt::QueuedConnection);
  });
}

void TTimer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  ++period_;
  if (milliseconds == 0) {
    timer_.stop();
  } else {
    timer_.start(milliseconds);
  }
}

}  // namespace temirio
