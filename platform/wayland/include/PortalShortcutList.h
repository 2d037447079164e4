#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace temirio {

// The portal's a(sa{sv}): each shortcut's id with its properties ("description",
// "preferred_trigger", and from the desktop "trigger_description").
struct TPortalShortcutEntry {
  QString id;
  QVariantMap properties;
};
using TPortalShortcutList = QList<TPortalShortcutEntry>;

QDBusArgument& operator<<(QDBusArgument& argument, const TPortalShortcutEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, TPortalShortcutEntry& entry);
// Makes the list known to QtDBus, once per process.
void RegisterPortalShortcutList();
// The list out of a message's argument or a results' value; empty for anything else.
TPortalShortcutList PortalShortcutListOf(const QVariant& value);

}  // namespace temirio

Q_DECLARE_METATYPE(temirio::TPortalShortcutEntry)
Q_DECLARE_METATYPE(temirio::TPortalShortcutList)
