#include "QtTrayIcon.h"

namespace temirio {

QtTrayIcon::QtTrayIcon() {
  // Both arrive on the press of the button, under XEmbed and StatusNotifier hosts alike; every
  // other activation (double click, middle button) is ignored.
  QObject::connect(&icon_, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (!OnButtonDown) return;
                     if (reason == QSystemTrayIcon::Trigger) OnButtonDown(TTrayButton::Left);
                     if (reason == QSystemTrayIcon::Context) OnButtonDown(TTrayButton::Right);
                   });
}

QIcon QtTrayIcon::Picture(TTrayPicture picture) {
  switch (picture) {
    case TTrayPicture::Running: return QIcon(QStringLiteral(":/icons/running.xpm"));
    case TTrayPicture::Paused: return QIcon(QStringLiteral(":/icons/paused.xpm"));
    case TTrayPicture::Capturing: return QIcon(QStringLiteral(":/icons/capturing.xpm"));
  }
  return {};
}

// Where no notification area is available yet, Qt embeds the icon once a tray host starts.
void QtTrayIcon::Add(TTrayPicture picture, const QString& tip) {
  Modify(picture, tip);
  icon_.show();
}

void QtTrayIcon::Modify(TTrayPicture picture, const QString& tip) {
  icon_.setIcon(Picture(picture));
  icon_.setToolTip(tip);
}

void QtTrayIcon::Remove() { icon_.hide(); }

}  // namespace temirio
