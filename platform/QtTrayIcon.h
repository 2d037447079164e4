#pragma once

#include "TrayIcon.h"

#include <QSystemTrayIcon>

namespace temirio {

// The icon in the desktop's notification area, through QSystemTrayIcon. No context menu is set:
// the program decides itself what each button does.
class QtTrayIcon : public ITrayIcon {
 public:
  QtTrayIcon();

  void Add(TTrayPicture picture, const QString& tip) override;
  void Modify(TTrayPicture picture, const QString& tip) override;
  void Remove() override;

  static QIcon Picture(TTrayPicture picture);

 private:
  QSystemTrayIcon icon_;
};

}  // namespace temirio
