#include "SwayBindings.h"

#include "DBusControlNames.h"
#include "VirtualKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <map>
#include <xkbcommon/xkbcommon.h>

namespace temirio {

namespace {

// wlroots' modifier bits, which sway's bindings hold.
constexpr std::uint32_t kShift = 1;
constexpr std::uint32_t kCtrl = 4;
constexpr std::uint32_t kAlt = 8;

struct TModifierName {
  const char* name;
  std::uint32_t mask;
};
// The names sway reads, without regard to case; the first of each mask is the one we write.
constexpr std::array<TModifierName, 12> kModifierNames{{{"Shift", kShift},
                                                        {"Ctrl", kCtrl},
                                                        {"Mod1", kAlt},
                                                        {"Lock", 2},
                                                        {"Caps", 2},
                                                        {"Control", kCtrl},
                                                        {"Alt", kAlt},
                                                        {"Mod2", 16},
                                                        {"Mod3", 32},
                                                        {"Mod4", 64},
                                                        {"Super", 64},
                                                        {"Mod5", 128}}};

std::uint32_t ModifierOfName(const QString& name) {
  for (const TModifierName& modifier : kModifierNames) {
    if (name.compare(QLatin1String(modifier.name), Qt::CaseInsensitive) == 0) return modifier.mask;
  }
  return 0;
}

// Lines as sway reads them: a line ending in a backslash goes on in the next.
QStringList JoinedLines(const QString& text) {
  QStringList lines;
  QString pending;
  for (const QString& line : text.split(u'\n')) {
    if (line.endsWith(u'\\')) {
      pending += line.chopped(1);
      continue;
    }
    lines << pending + line;
    pending.clear();
  }
  if (!pending.isEmpty()) lines << pending;
  return lines;
}

QString ReplaceVariables(QString line, const std::map<QString, QString>& variables) {
  // Longest names first, so that $mod does not eat the start of $modifier.
  std::vector<std::pair<QString, QString>> byLength(variables.begin(), variables.end());
  std::sort(byLength.begin(), byLength.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [name, value] : byLength) line.replace(name, value);
  return line;
}

// The key combination of one binding: options, then the keys; nullopt for a binding that does
// not take the keyboard's keys for every device (a mouse binding, a release, one device's).
std::optional<TSwayCombination> BindingOfArguments(const QStringList& words) {
  for (const QString& word : words) {
    if (!word.startsWith(QLatin1String("--"))) return ParseSwayKeys(word);
    if (word == u"--release" || word == u"--whole-window" || word == u"--border" ||
        word == u"--exclude-titlebar") {
      return std::nullopt;
    }
    if (word.startsWith(QLatin1String("--input-device=")) && word != u"--input-device=*") {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<TSwayCombination> SwayCombinationsOf(const TKeyCombination& combination) {
  std::uint32_t modifiers = 0;
  if (combination.shift) modifiers |= kShift;
  if (combination.ctrl) modifiers |= kCtrl;
  if (combination.alt) modifiers |= kAlt;
  std::vector<TSwayCombination> combinations;
  for (const TKeySym keySym : VirtualKeyToKeySyms(combination.keyCode)) {
    combinations.push_back({modifiers, keySym});
  }
  return combinations;
}

QString SwayKeysText(const TSwayCombination& combination) {
  QString text;
  for (const std::uint32_t mask : {kShift, kCtrl, kAlt}) {
    if ((combination.modifiers & mask) == 0) continue;
    for (const TModifierName& modifier : kModifierNames) {
      if (modifier.mask == mask) {
        text += QLatin1String(modifier.name) + u'+';
        break;
      }
    }
  }
  std::array<char, 64> name{};
  if (xkb_keysym_get_name(combination.keySym, name.data(), name.size()) > 0) {
    text += QString::fromLatin1(name.data());
  }
  return text;
}

std::optional<TSwayCombination> ParseSwayKeys(const QString& keys) {
  TSwayCombination combination;
  for (const QString& part : keys.split(u'+')) {
    if (const std::uint32_t modifier = ModifierOfName(part)) {
      combination.modifiers |= modifier;
      continue;
    }
    if (combination.keySym != 0) return std::nullopt;
    const xkb_keysym_t keySym =
        xkb_keysym_from_name(part.toLatin1().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keySym == XKB_KEY_NoSymbol) return std::nullopt;
    combination.keySym = keySym;
  }
  if (combination.keySym == 0) return std::nullopt;
  return combination;
}

// dbus-send starts in a fraction of the time this program's command line takes; without
// --print-reply it leaves without waiting for the answer. The words hold nothing that sway's
// parser or the shell reads.
QString SwayBindCommand(const TSwayCombination& combination, int hotKey) {
  return QStringLiteral("bindsym %1 exec dbus-send --session --type=method_call --dest=%2 %3 "
                        "%4.Capture int32:%5")
      .arg(SwayKeysText(combination), QLatin1String(kControlBusName),
           QLatin1String(kControlObjectPath), QLatin1String(kControlInterface))
      .arg(hotKey);
}

QString SwayUnbindCommand(const TSwayCombination& combination) {
  return QStringLiteral("unbindsym %1").arg(SwayKeysText(combination));
}

QString SwayCommandError(const QByteArray& reply) {
  const QJsonDocument document = QJsonDocument::fromJson(reply);
  if (!document.isArray()) return QStringLiteral("sway の応答を読めません");
  for (const QJsonValue result : document.array()) {
    const QJsonObject object = result.toObject();
    if (!object.value(u"success").toBool()) {
      const QString error = object.value(u"error").toString();
      return error.isEmpty() ? QStringLiteral("sway がコマンドを受け付けません") : error;
    }
  }
  return {};
}

std::vector<TSwayCombination> SwayConfigBindings(const QByteArray& getConfigReply) {
  const QString text =
      QJsonDocument::fromJson(getConfigReply).object().value(u"config").toString();
  static const QRegularExpression blank(QStringLiteral("\\s+"));
  std::map<QString, QString> variables;
  std::vector<TSwayCombination> bindings;
  // The blocks open around the line: "bindsym" for a bindsym block, anything else for the rest.
  QStringList blocks;
  for (QString line : JoinedLines(text)) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line == u"}") {
      if (!blocks.isEmpty()) blocks.removeLast();
      continue;
    }
    QStringList words = line.split(blank, Qt::SkipEmptyParts);
    if (words.first() == u"set" && words.size() >= 3 && words.at(1).startsWith(u'$')) {
      variables[words.at(1)] = ReplaceVariables(words.mid(2).join(u' '), variables);
      continue;
    }
    words = ReplaceVariables(line, variables).split(blank, Qt::SkipEmptyParts);
    if (line.endsWith(u'{')) {
      blocks << (words.first() == u"bindsym" && words.size() == 2 ? words.first() : QString());
      continue;
    }
    std::optional<TSwayCombination> binding;
    if (blocks.isEmpty() && words.first() == u"bindsym") {
      binding = BindingOfArguments(words.mid(1));
    } else if (blocks == QStringList{QStringLiteral("bindsym")}) {
      binding = BindingOfArguments(words);
    }
    if (binding) bindings.push_back(*binding);
  }
  return bindings;
}

}  // namespace temirio
