#pragma once

#include <QImage>

class QDBusConnection;

namespace temirio {

// The desktop portal's Screenshot (org.freedesktop.portal.Screenshot on
// org.freedesktop.portal.Desktop), the way to the screen on GNOME and on desktops with no
// interface of their own. The portal saves the screen to a file and answers through a Request
// object's Response signal; GNOME asks the user once whether the program may take screenshots.

// Whether the portal offers Screenshot (starting the portal if it is not running yet).
bool ScreenshotPortalOffered(const QDBusConnection& bus);

// The whole screen, without asking the user (interactive false), in QImage::Format_RGB32. The
// portal's file is read and removed. Throws temirio::Exception when the user or the desktop
// refuses, or no answer comes.
QImage PortalScreenshot(const QDBusConnection& bus);

}  // namespace temirio
