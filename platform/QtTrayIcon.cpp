#include "QtTrayIcon.h"

#include "ExactPixmapIconEngine.h"
#include "StatusNotifierHost.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace temirio {

namespace {

// Long enough for a panel that starts with the session to be up.
constexpr int kTrayWaitMs = 5000;

// Under XEmbed both buttons arrive on their press, and every other activation (double click,
// middle button) is ignored. A StatusNotifier host keeps the right button for its menu and
// reports the left button as the primary activation and the middle one as the secondary;
// a host that cannot draw menus asks for the context menu instead.
std::optional<TTrayButton> ButtonFor(QSystemTrayIcon::ActivationReason reason, bool statusNotifier) {
  switch (reason) {
    case QSystemTrayIcon::Trigger: return TTrayButton::Left;
    case QSystemTrayIcon::Context: return TTrayButton::Right;
    case QSystemTrayIcon::MiddleClick:
      if (statusNotifier) return TTrayButton::Right;
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

QtTrayIcon::QtTrayIcon() : statusNotifier_(StatusNotifierHostRegistered()) {
  QObject::connect(&icon_, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     const std::optional<TTrayButton> button = ButtonFor(reason, statusNotifier_);
                     if (button && OnButtonDown) OnButtonDown(*button);
                   });
}

// The icon keeps Qt's pixmap cache, and with it the cache's timer, out of painting the tray and
// the window icons. The picture is read as an image: QPixmap's own file loading fills the cache
// as well.
QIcon QtTrayIcon::Picture(TTrayPicture picture) {
  const auto icon = [](const char* file) {
    return QIcon(new ExactPixmapIconEngine(QPixmap::fromImage(QImage(QString::fromLatin1(file)))));
  };
  switch (picture) {
    case TTrayPicture::Running: return icon(":/icons/running.xpm");
    case TTrayPicture::Paused: return icon(":/icons/paused.xpm");
    case TTrayPicture::Capturing: return icon(":/icons/capturing.xpm");
  }
  return {};
}

// Where no notification area is available yet, Qt embeds the icon once a tray host starts;
// until then the hotkeys are all there is, which the user learns on standard error.
void QtTrayIcon::Add(TTrayPicture picture, const QString& tip) {
  Modify(picture, tip);
  icon_.show();
  QTimer::singleShot(kTrayWaitMs, &icon_, [] {
    if (QSystemTrayIcon::isSystemTrayAvailable()) return;
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("temirio: 通知領域が見つかりません。通知領域が現れるまで、ホットキーだけで動作します。")
                     .toUtf8()
                     .constData());
  });
}

// A StatusNotifier host fetches the new picture over D-Bus, which is answered at the next turn
// of the event loop; an XEmbed icon is painted here and now.
void QtTrayIcon::Modify(TTrayPicture picture, const QString& tip) {
  icon_.setIcon(Picture(picture));
  icon_.setToolTip(tip);
  if (!statusNotifier_) XEmbedIconWindow::PaintNow();
}

void QtTrayIcon::Remove() { icon_.hide(); }

// Under XEmbed, Qt would open a context menu itself on the right button, which with Mouse=0
// pauses instead.
void QtTrayIcon::SetContextMenu(QMenu& menu) {
  if (statusNotifier_) icon_.setContextMenu(&menu);
}

}  // namespace temirio
