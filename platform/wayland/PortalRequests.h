#pragma once

#include <QString>

class QDBusConnection;

namespace temirio {

// A new handle token for a portal call, never the same twice in this process: the portal names
// each call's Request object after the caller and the token, and every client of the portal in
// this program shares the one count, so that one never hears the Response meant for another.
QString NextPortalToken();

// The Request object the portal makes for our token: the sender's unique name without its
// colon, dots made underscores. Subscribing to it before the call catches a Response that comes
// before the call's own answer.
QString PortalRequestPath(const QDBusConnection& bus, const QString& token);

// Whether the portal answers for `interface` (its version property) within `timeoutMs`.
bool PortalOffers(const QDBusConnection& bus, const QString& interface, int timeoutMs);

}  // namespace temirio
