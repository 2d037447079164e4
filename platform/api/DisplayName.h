#pragma once

#include <QString>

namespace temirio {

// Whether two values of $DISPLAY name the same X server: the screen number does not count, and
// ":0" and "unix:0" are the same local server. Names that do not read as host:number compare
// as they are.
bool SameDisplay(const QString& one, const QString& other);

}  // namespace temirio
