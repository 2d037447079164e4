#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace temirio {

class IMessageBoxes;

inline constexpr const char* kApplicationTitle = "Temirio";

// The text of the application's error box: a "." is appended when the text is not empty and its
// last byte sorts after "." (every Japanese text does, in UTF-8 too).
QString ErrorBoxText(const QString& message);

// The application's default error display: a modal box with the error icon, one OK button and
// the caption "Temirio".
void ShowError(IMessageBoxes& boxes, const QString& message);

// Runs the handler and gives the text of what it threw, in the words the error box would use
// (before ErrorBoxText), or nothing when it ran through.
std::optional<QString> CaughtError(const std::function<void()>& handler);

// The guard of every event dispatcher (hotkey, timer, menu, tray click): runs the handler and
// shows whatever it throws, so that no exception crosses Qt's event loop.
void RunGuarded(IMessageBoxes& boxes, const std::function<void()>& handler);

}  // namespace temirio
