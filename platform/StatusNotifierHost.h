#pragma once

namespace temirio {

// Whether a StatusNotifier host (a notification area spoken to over D-Bus) is registered on the
// session bus. False without a session bus.
bool StatusNotifierHostRegistered();

}  // namespace temirio
