/*
 * Turns errno values into the reason shown to the user, and appends that reason to a message.
 */
#include "SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace temirio {

// Takes the code as an argument: errno itself may change before the text is made.
QString SystemErrorText(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("フォルダが見つかりません");
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが拒否されました");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクに十分な空き領域がありません");
    case EROFS: return QStringLiteral("ディスクは読み取り専用です");
    case EEXIST: return QStringLiteral("同じ名前のものが既にあります");
    default: break;
  }
  char buffer[256];
  // GNU strerror_r: the text may be a static one rather than the buffer.
  return QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
}

QString WithSystemError(const QString& message, int code) {
  // "X" with EROFS gives "X. (ディスクは読み取り専用です)".
  return message + QStringLiteral(". (") + SystemErrorText(code) + u')';
}

}  // namespace temirio
