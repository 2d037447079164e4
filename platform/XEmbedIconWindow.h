#pragma once

#include <QObject>

namespace temirio {

// The window Qt makes for the icon in an XEmbed notification area. Qt paints it only at the next
// turn of the event loop and gives it a colormap of its own, which sends other clients (xwd,
// screenshot tools) down their slow paths for windows with several colormaps. While an object
// of this class lives, every such window Qt shows takes the display's default colormap instead,
// where it has the default visual (a tray's own visual, one with alpha, needs a colormap of its
// kind).
class XEmbedIconWindow : public QObject {
 public:
  XEmbedIconWindow();

  // Paints the icon window now and waits until the X server has the pixels, so that a new
  // picture is seen while the program is busy, and is on the screen for the next grab.
  static void PaintNow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace temirio
