#include "SwayTree.h"

#include "Exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace temirio {

namespace {

TRect RectOf(const QJsonValue& value) {
  const QJsonObject rect = value.toObject();
  return {rect.value(u"x").toInt(), rect.value(u"y").toInt(), rect.value(u"width").toInt(),
          rect.value(u"height").toInt()};
}

// Depth first, tiled children before floating ones; sway marks exactly one node focused.
bool FindFocused(const QJsonObject& node, QJsonObject& found) {
  if (node.value(u"focused").toBool()) {
    found = node;
    return true;
  }
  for (const char16_t* children : {u"nodes", u"floating_nodes"}) {
    const QJsonArray nodes = node.value(QStringView(children)).toArray();
    for (const QJsonValue child : nodes) {
      if (FindFocused(child.toObject(), found)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<TSwayWindow> FocusedWindowOfTree(const QByteArray& reply) {
  QJsonParseError error{};
  const QJsonDocument tree = QJsonDocument::fromJson(reply, &error);
  if (error.error != QJsonParseError::NoError || !tree.isObject()) {
    throw Exception(QStringLiteral("sway のウィンドウの一覧を読めません (%1)").arg(error.errorString()));
  }
  QJsonObject node;
  if (!FindFocused(tree.object(), node)) return std::nullopt;
  const QString type = node.value(u"type").toString();
  if (type != u"con" && type != u"floating_con") return std::nullopt;
  if (!node.value(u"nodes").toArray().isEmpty() || !node.contains(u"window_rect")) {
    return std::nullopt;
  }
  // sway reports `rect` below the title bar, as i3 does, and the title bar as `deco_rect`
  // (relative to the parent); borders lie inside `rect`, and `window_rect` is relative to it.
  const TRect rect = RectOf(node.value(u"rect"));
  const TRect title = RectOf(node.value(u"deco_rect"));
  const TRect window = RectOf(node.value(u"window_rect"));
  TSwayWindow found;
  found.frame = {rect.left, rect.top - title.height, rect.width, rect.height + title.height};
  found.client = {rect.left + window.left, rect.top + window.top, window.width, window.height};
  return found;
}

}  // namespace temirio
