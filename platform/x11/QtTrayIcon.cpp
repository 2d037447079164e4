#include "QtTrayIcon.h"

#include "ExactPixmapIconEngine.h"
#include "StatusNotifierHost.h"

#include <QImage>
#include <QMenu>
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

QtTrayIcon::QtTrayIcon() = default;

QtTrayIcon::~QtTrayIcon() = default;

void QtTrayIcon::MakeIconOnceTrayIsThere() {
  if (icon_ || hostWatch_) return;
  if (StatusNotifierHostRegistered() || XEmbedTrayPresent()) return MakeIcon();
  const auto makeLater = [this] {
    QMetaObject::invokeMethod(&context_, [this] { MakeIcon(); }, Qt::QueuedConnection);
  };
  hostWatch_ = std::make_unique<TStatusNotifierHostWatch>(makeLater);
  trayWatch_ = std::make_unique<TXEmbedTrayWatch>(makeLater);
}

void QtTrayIcon::MakeIcon() {
  if (icon_) return;
  // Asked just before Qt asks the same for the icon.
  statusNotifier_ = StatusNotifierHostRegistered();
  icon_ = std::make_unique<QSystemTrayIcon>();
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     const std::optional<TTrayButton> button = ButtonFor(reason, statusNotifier_);
                     if (button && OnButtonDown) OnButtonDown(*button);
                   });
  // The presses that a modal window keeps from Qt's icon window, read as Qt reads the others.
  iconWindow_.OnBlockedPress = [this](Qt::MouseButton pressed) {
    const QSystemTrayIcon::ActivationReason reason = pressed == Qt::LeftButton    ? QSystemTrayIcon::Trigger
                                                     : pressed == Qt::RightButton ? QSystemTrayIcon::Context
                                                                                  : QSystemTrayIcon::MiddleClick;
    const std::optional<TTrayButton> button = ButtonFor(reason, statusNotifier_);
    if (button && OnButtonDown) OnButtonDown(*button);
  };
  if (statusNotifier_ && menu_) icon_->setContextMenu(menu_);
  if (picture_) Modify(*picture_, tip_);
  if (shown_) icon_->show();
}

// The icon keeps Qt's pixmap cache, and with it the cache's timer, out of painting the tray and
// the window icons. The picture is read as an image: QPixmap's own file loading fills the cache
// as well. Each picture is decoded once, at its first use; the icons are never destroyed, so none
// outlives the application's graphics.
QIcon QtTrayIcon::Picture(TTrayPicture picture) {
  const auto icon = [](const char* file) {
    return QIcon(new ExactPixmapIconEngine(QPixmap::fromImage(QImage(QString::fromLatin1(file)))));
  };
  static const QIcon* const running = new QIcon(icon(":/icons/running.xpm"));
  static const QIcon* const paused = new QIcon(icon(":/icons/paused.xpm"));
  static const QIcon* const capturing = new QIcon(icon(":/icons/capturing.xpm"));
  switch (picture) {
    case TTrayPicture::Running: return *running;
    case TTrayPicture::Paused: return *paused;
    case TTrayPicture::Capturing: return *capturing;
  }
  return {};
}

// Where no notification area is available yet, the icon appears once one starts; until then the
// hotkeys are all there is, which the user learns on standard error.
void QtTrayIcon::Add(TTrayPicture picture, const QString& tip) {
  shown_ = true;
  Modify(picture, tip);
  MakeIconOnceTrayIsThere();
  if (icon_) icon_->show();
  QTimer::singleShot(kTrayWaitMs, &context_, [this] {
    if (icon_) return;
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("temirio: 通知領域が見つかりません。通知領域が現れるまで、ホットキーだけで動作します。")
                     .toUtf8()
                     .constData());
  });
}

// A StatusNotifier host fetches the new picture over D-Bus, which is answered at the next turn
// of the event loop; an XEmbed icon is painted here and now.
void QtTrayIcon::Modify(TTrayPicture picture, const QString& tip) {
  picture_ = picture;
  tip_ = tip;
  if (!icon_) return;
  icon_->setIcon(Picture(picture));
  icon_->setToolTip(tip);
  if (!statusNotifier_) XEmbedIconWindow::PaintNow();
}

void QtTrayIcon::Remove() {
  shown_ = false;
  if (icon_) icon_->hide();
}

// Under XEmbed, Qt would open a context menu itself on the right button, which with Mouse=0
// pauses instead.
void QtTrayIcon::SetContextMenu(QMenu& menu) {
  menu_ = &menu;
  if (icon_ && statusNotifier_) icon_->setContextMenu(&menu);
}

}  // namespace temirio
