#pragma once

// What the tests on a virtual desktop do besides the program under test: run the desktop's own
// tools (xdotool, xset, setxkbmap, ipptool) and wait with the event loop running.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace temirio {

// Runs a tool and gives its standard output. A tool that cannot start, does not finish within
// `milliseconds` or exits with a failure fails the test, with what it said.
inline QString RunTool(const QString& program, const QStringList& arguments,
                       int milliseconds = 30000) {
  QProcess process;
  process.start(program, arguments);
  const bool finished = process.waitForFinished(milliseconds);
  EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
      << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
      << process.readAllStandardError().toStdString();
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

inline void Xdotool(const QStringList& arguments) { RunTool(QStringLiteral("xdotool"), arguments); }

// Handles events until `done` holds; false after `milliseconds` without.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000) {
  const QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace temirio
