#pragma once

#include <QString>

namespace temirio {

// Where the desktop portal's front end answers, and the interface of the Request objects whose
// Response signal carries each call's result.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kPortalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

}  // namespace temirio
