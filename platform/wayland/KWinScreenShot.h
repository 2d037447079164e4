#pragma once

#include <QImage>
#include <optional>

class QDBusConnection;

namespace temirio {

// KWin's screenshot interface, org.kde.KWin.ScreenShot2 at /org/kde/KWin/ScreenShot2 on the
// session bus. KWin answers only a program whose installed desktop entry lists the interface
// in X-KDE-DBUS-Restricted-Interfaces, found through the entry's Exec path.

// Whether KWin offers the interface at a version that has CaptureWorkspace (3).
bool KWinScreenShotOffered(const QDBusConnection& bus);

// Every screen, as one image in QImage::Format_RGB32 (BGRX in memory).
QImage KWinCaptureWorkspace(const QDBusConnection& bus);
// The active window with its title bar and borders, or its client area alone; nullopt when no
// window is active.
std::optional<QImage> KWinCaptureActiveWindow(const QDBusConnection& bus, bool withDecoration);

}  // namespace temirio
