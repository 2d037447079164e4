#pragma once

#include "TrayIcon.h"
#include "XEmbedIconWindow.h"

#include <QSystemTrayIcon>

namespace temirio {

// The icon in the desktop's notification area, through QSystemTrayIcon. Qt shows it either as
// a window embedded in an XEmbed tray, where the program sees every button and decides itself
// what each does (no context menu is set), or through a StatusNotifier host over D-Bus, which
// draws the menu itself on the right button and reports the left and middle ones.
class QtTrayIcon : public ITrayIcon {
 public:
  QtTrayIcon();

  void Add(TTrayPicture picture, const QString& tip) override;
  void Modify(TTrayPicture picture, const QString& tip) override;
  void Remove() override;
  void SetContextMenu(QMenu& menu) override;

  static QIcon Picture(TTrayPicture picture);

 private:
  // Qt chooses between the two once, when the first tray icon is made, by the same question:
  // a StatusNotifier host registered on the session bus then means D-Bus for good. It is asked
  // here just before Qt asks it for icon_.
  const bool statusNotifier_;
  QSystemTrayIcon icon_;
  // Gives every XEmbed icon window Qt shows the default colormap.
  XEmbedIconWindow iconWindow_;
};

}  // namespace temirio
