#pragma once

namespace temirio {

// The running program's control service on the session bus: one name, one object, one interface.
inline constexpr const char* kControlBusName = "io.github.temirio.Temirio";
inline constexpr const char* kControlObjectPath = "/io/github/temirio/Temirio";
inline constexpr const char* kControlInterface = "io.github.temirio.Temirio";
inline constexpr const char* kControlPausedError = "io.github.temirio.Temirio.Error.Paused";
inline constexpr const char* kControlFailedError = "io.github.temirio.Temirio.Error.Failed";
inline constexpr const char* kControlNotPossibleError = "io.github.temirio.Temirio.Error.NotPossible";

}  // namespace temirio
