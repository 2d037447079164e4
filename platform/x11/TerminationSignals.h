#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace temirio {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so that the program can run its
// closing steps (and keep its settings) when it is told to end. One instance per process. The
// handlers outlive the object: later signals are ignored, so the first one decides how it ends.
class TTerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TTerminationSignals(std::function<void()> onSignal);
  ~TTerminationSignals() override;

 private:
  std::function<void()> onSignal_;
  int fds_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace temirio
