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

  // Runs at every tick, from the event loop; the owner guards it. A modal loop inside it does
  // not hold the next ticks back.
  std::function<void()> OnTimer;

 private:
  QTimer timer_;
  int interval_ = 0;
  // Counts the starts and stops, so that a tick of an earlier period is known.
  unsigned period_ = 0;
};

}  // namespace temirio
