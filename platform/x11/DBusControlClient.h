#pragma once

#include <QString>
#include <QVariantList>

namespace temirio {

struct TControlCallOutcome {
  bool done = false;
  // Not done: one line for standard error, the error's own text where the program refused.
  QString message;
};

// Sends one command of the control service to the running program on the session bus and waits
// for its answer. Starts nothing: without a running program the call is not done. A program
// whose display is not `callerDisplay` gets no command (it would capture another screen); an
// empty `callerDisplay` (a script without a display) reaches whichever program runs.
TControlCallOutcome CallRunningProgram(const QString& method, const QVariantList& arguments,
                                       const QString& callerDisplay);

}  // namespace temirio
