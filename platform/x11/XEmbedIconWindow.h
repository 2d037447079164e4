#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace temirio {

// The window Qt makes for the icon in an XEmbed notification area. Qt paints it only at the next
// turn of the event loop and gives it a colormap of its own, which sends other clients (xwd,
// screenshot tools) down their slow paths for windows with several colormaps. While an object
// of this class lives, every such window Qt shows takes the display's default colormap instead,
// where it has the default visual (a tray's own visual, one with alpha, needs a colormap of its
// kind).
//
// Qt also takes the icon window for one of the program's windows, which an application-modal
// window (a message box, the settings dialog) blocks: Qt drops every click on it then. The icon
// must answer all the same, so the presses Qt would drop are handed to OnBlockedPress.
class XEmbedIconWindow : public QObject, public QAbstractNativeEventFilter {
 public:
  XEmbedIconWindow();
  ~XEmbedIconWindow() override;

  // Paints the icon window now and waits until the X server has the pixels, so that a new
  // picture is seen while the program is busy, and is on the screen for the next grab.
  static void PaintNow();

  // A press of the left, middle or right button on an icon window while a modal window blocks
  // it; called from the event loop.
  std::function<void(Qt::MouseButton)> OnBlockedPress;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The icon windows that a modal window blocks now. A widget, not its X window: the window goes
  // with the widget, and its number may come back for another window.
  std::vector<QPointer<QWidget>> blocked_;
};

}  // namespace temirio
