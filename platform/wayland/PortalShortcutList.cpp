/*
 * Teaches QtDBus to carry lists of portal shortcuts and reads such a list back out of a variant.
 * The stream operators are what the registered metatypes marshal with, so the registration must
 * run before a list is sent or a slot that takes one is connected.
 */
#include "PortalShortcutList.h"

#include <QDBusMetaType>

namespace temirio {

QDBusArgument& operator<<(QDBusArgument& argument, const TPortalShortcutEntry& entry) {
  argument.beginStructure();
  argument << entry.id << entry.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TPortalShortcutEntry& entry) {
  argument.beginStructure();
  argument >> entry.id >> entry.properties;
  argument.endStructure();
  return argument;
}

void RegisterPortalShortcutList() {
  qDBusRegisterMetaType<TPortalShortcutEntry>();
  qDBusRegisterMetaType<TPortalShortcutList>();
  // The names a slot's parameter may be written with, which QtDBus looks the type up by.
  qRegisterMetaType<TPortalShortcutList>("TPortalShortcutList");
  qRegisterMetaType<TPortalShortcutList>("temirio::TPortalShortcutList");
}

TPortalShortcutList PortalShortcutListOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<TPortalShortcutList>()) {
    return value.value<TPortalShortcutList>();
  }
  if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
  const auto argument = value.value<QDBusArgument>();
  // Demarshalling expects this shape, so an argument of another signature gives an empty list,
  // just as one with no entries does.
  if (argument.currentSignature() != u"a(sa{sv})") return {};
  return qdbus_cast<TPortalShortcutList>(argument);
}

}  // namespace temirio
