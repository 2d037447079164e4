#pragma once

#include <QString>

namespace temirio {

// Why a system call failed, as the user reads it after the message that says what failed: in
// Japanese for the codes a user meets when making or writing a file (no such folder, no
// permission, a name too long, a full disk, a read-only disk, a name taken), the system's own
// text for any other code.
QString SystemErrorText(int code);

// `message` with the reason after it, "<message>. (<reason>)", so that the error box, which adds
// its "." only after a text that ends in a letter, shows the message's full stop as it would
// without the reason.
QString WithSystemError(const QString& message, int code);

}  // namespace temirio
