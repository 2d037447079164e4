#pragma once

#include <QString>
#include <functional>

namespace temirio {

// The three pictures of the notification-area icon.
enum class TTrayPicture { Running = 1, Paused = 2, Capturing = 3 };

// The mouse buttons whose press over the icon the program acts on.
enum class TTrayButton { Left, Right };

// The program's icon in the notification area.
class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;
  // Shows the icon; it stays until Remove().
  virtual void Add(TTrayPicture picture, const QString& tip) = 0;
  virtual void Modify(TTrayPicture picture, const QString& tip) = 0;
  virtual void Remove() = 0;
  // Called for a press of the left or right button over the icon.
  std::function<void(TTrayButton)> OnButtonDown;
};

}  // namespace temirio
