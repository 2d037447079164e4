#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace temirio {

// What the program's command line asks for.
struct TControlCommand {
  enum class Action {
    // No command: the resident program (or "Thanks" when one already runs on this display).
    Run,
    Help,
    Version,
    // Not understood: the usage goes to standard error and the program exits with 2.
    Misuse,
    // A method of the running program's control service.
    Call,
  };
  Action action = Action::Run;
  QString method;
  QVariantList arguments;
  // Misuse: what was wrong, in one line.
  QString error;
};

// Exit statuses of a command: done, not done (no running program, refused, failed), misuse.
inline constexpr int kCommandDone = 0;
inline constexpr int kCommandNotDone = 1;
inline constexpr int kCommandMisuse = 2;

// Reads the arguments (the program's name first). Qt's own options (-display, -session, -style
// and the like, which the session manager's restart command carries) are accepted and left to Qt.
TControlCommand ParseCommandLine(const QStringList& arguments);

// The kind of `--capture` that does what hotkey `index` (1 to 5) does: "desktop" ... "sequence".
QString CaptureKindName(int index);

// The usage, in Japanese, ending with a line end.
QString UsageText();
// "Temirio 1.70".
QString VersionText();

}  // namespace temirio
