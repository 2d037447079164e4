/*
 * Tells whether two display names mean the same server by reducing each to one spelling and
 * comparing the results.
 */
#include "DisplayName.h"

#include <QRegularExpression>

namespace temirio {

namespace {

// "host:number.screen" without the screen, with the local host spelled "".
QString ServerOf(const QString& display) {
  static const QRegularExpression form(QStringLiteral("^(.*):(\\d+)(\\.\\d+)?$"));
  const QRegularExpressionMatch match = form.match(display);
  if (!match.hasMatch()) return display;
  QString host = match.captured(1);
  if (host == u"unix") host.clear();
  // Both "unix:0.1" and ":00" come out as ":0", since toInt drops leading zeros.
  return host + u':' + QString::number(match.captured(2).toInt());
}

}  // namespace

bool SameDisplay(const QString& one, const QString& other) {
  return ServerOf(one) == ServerOf(other);
}

}  // namespace temirio
