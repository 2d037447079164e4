#pragma once

#include "StatusNotifierHost.h"
#include "TrayIcon.h"
#include "XEmbedIconWindow.h"
#include "XEmbedTray.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

namespace temirio {

// The icon in the desktop's notification area, through QSystemTrayIcon. Qt shows it either as
// a window embedded in an XEmbed tray, where the program sees every button and decides itself
// what each does (no context menu is set), or through a StatusNotifier host over D-Bus, which
// draws the menu itself on the right button and reports the left and middle ones.
class QtTrayIcon : public ITrayIcon {
 public:
  QtTrayIcon();
  ~QtTrayIcon() override;

  void Add(TTrayPicture picture, const QString& tip) override;
  void Modify(TTrayPicture picture, const QString& tip) override;
  void Remove() override;
  void SetContextMenu(QMenu& menu) override;

  static QIcon Picture(TTrayPicture picture);

 private:
  // Qt chooses between the two kinds once for the whole process, when the first tray icon is
  // made: a StatusNotifier host registered on the session bus then means D-Bus for good, and no
  // host means XEmbed for good, where a host that comes later would never see the icon. So the
  // icon is made only once a notification area of either kind is there; until then both are
  // watched for.
  void MakeIconOnceTrayIsThere();
  void MakeIcon();

  // What the icon shows and holds, kept while there is none yet.
  std::optional<TTrayPicture> picture_;
  QString tip_;
  bool shown_ = false;
  QPointer<QMenu> menu_;

  bool statusNotifier_ = false;
  std::unique_ptr<QSystemTrayIcon> icon_;
  // Receives the watches' calls, which make the icon from the event loop.
  QObject context_;
  std::unique_ptr<TStatusNotifierHostWatch> hostWatch_;
  std::unique_ptr<TXEmbedTrayWatch> trayWatch_;
  // Gives every XEmbed icon window Qt shows the default colormap, and passes on the presses
  // that a modal window keeps from it.
  XEmbedIconWindow iconWindow_;
};

}  // namespace temirio
