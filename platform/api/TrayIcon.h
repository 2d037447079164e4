#pragma once

#include <QString>
#include <functional>

class QMenu;

namespace temirio {

// The three pictures of the notification-area icon.
enum class TTrayPicture { Running = 1, Paused = 2, Capturing = 3 };

// The mouse buttons whose press over the icon the program acts on. Where the notification area
// keeps the right button for the menu it draws itself (StatusNotifier hosts), the middle button
// stands in for the right one.
enum class TTrayButton { Left, Right };

// The program's icon in the notification area.
class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;
  // Shows the icon; it stays until Remove().
  virtual void Add(TTrayPicture picture, const QString& tip) = 0;
  // Where the program paints the icon itself (XEmbed), the new picture is on the screen when
  // this returns, also in the middle of a long-running handler.
  virtual void Modify(TTrayPicture picture, const QString& tip) = 0;
  virtual void Remove() = 0;
  // The tray menu, for notification areas that draw the icon's menu themselves on the right
  // button. Where the program gets the right button, it opens the menu itself and this menu is
  // not handed on.
  virtual void SetContextMenu(QMenu& menu) = 0;
  // Called for a press of the left or right button over the icon.
  std::function<void(TTrayButton)> OnButtonDown;
};

}  // namespace temirio
