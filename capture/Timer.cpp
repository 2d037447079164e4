/*
 * Keeps a QTimer running or stopped according to the stored interval.
 */
#include "Timer.h"

namespace temirio {

TTimer::TTimer(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // OnTimer may be unset, and calling an empty std::function throws.
    if (OnTimer) OnTimer();
  });
}

void TTimer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (milliseconds == 0) {
    timer_.stop();
  } else {
    timer_.start(milliseconds);
  }
}

}  // namespace temirio
