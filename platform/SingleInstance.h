#pragma once

#include <QString>

namespace temirio {

// Marks the running instance for one user on one X display: an abstract-namespace Unix socket,
// which the kernel removes when the process ends, so that a crash never blocks the next start.
class TSingleInstance {
 public:
  explicit TSingleInstance(const QString& className);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // False when another instance holds the marker.
  bool First() const { return first_; }

 private:
  int fd_ = -1;
  bool first_ = true;
};

// The marker's name: the class name, the user and the display (":0" and ":0.0" are one display).
QString InstanceMarkerName(const QString& className, unsigned userId, const QString& display);

}  // namespace temirio
