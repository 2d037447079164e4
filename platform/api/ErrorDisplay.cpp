/*
 * Turns what a handler throws into text and shows it in a modal box, adding the closing "." only
 * on the way there.
 */
#include "ErrorDisplay.h"

#include "Exception.h"
#include "MessageBoxes.h"

#include <exception>
#include <new>

namespace temirio {

QString ErrorBoxText(const QString& message) {
  const QByteArray bytes = message.toUtf8();
  // UTF-8 bytes of Japanese text are 0x80 and up, negative in a signed char, so the comparison
  // needs the cast.
  if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) > '.') return message + '.';
  return message;
}

void ShowError(IMessageBoxes& boxes, const QString& message) {
  boxes.Show(nullptr, ErrorBoxText(message), QString::fromLatin1(kApplicationTitle),
             MessageButtons::Ok, MessageIcon::Error);
}

std::optional<QString> CaughtError(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& error) {
    // Caught before std::exception, its base, whose clause would decode the UTF-8 text as local
    // 8-bit.
    return error.Message();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("メモリが不足しています");
  } catch (const std::exception& error) {
    return QString::fromLocal8Bit(error.what());
  }
  return std::nullopt;
}

void RunGuarded(IMessageBoxes& boxes, const std::function<void()>& handler) {
  if (const std::optional<QString> error = CaughtError(handler)) ShowError(boxes, *error);
}

}  // namespace temirio
