/*
 * Moves the user's settings between a TCaptureSettings and an ini file, driven by the table kKeys.
 * Each row pairs a section and key name with a rule, a variant whose type decides how text becomes
 * a field in ReadKey and how the field becomes text again in WrittenValue. The hotkey functions
 * reach their rows by position, while ReadOptions looks its rows up by key name in an order of its
 * own. Nothing is kept between calls: file and settings both belong to the caller.
 */
#include "CaptureSettings.h"

#include "IniFile.h"

#include <QFileInfo>
#include <array>
#include <variant>

namespace temirio {
namespace {

// One key of the settings file: where it lives, which field it fills and how it is read and
// written. The table is in the order the keys are written.
struct Boolean {
  bool TCaptureSettings::*field;
  bool missing;
};
struct Integer {
  std::int32_t TCaptureSettings::*field;
  std::int32_t missing;
};
struct Text {
  QString TCaptureSettings::*field;
};
// Names no field, since a single key uses it: ReadKey and WrittenValue go to SaveType directly.
struct SaveTypeRule {};
using Rule = std::variant<Text, SaveTypeRule, Integer, Boolean>;

struct Key {
  const char* section;
  const char* name;
  Rule rule;
};

// The five hotkey rows must stay first and keep Text rules, because hotkey index 1 to 5 is turned
// into a row by subtracting one.
const std::array<Key, 14> kKeys{{
    {"HotKey", "DeskCapt", Text{&TCaptureSettings::DeskCapt}},
    {"HotKey", "ActiveWindow", Text{&TCaptureSettings::ActiveWindow}},
    {"HotKey", "ActiveClientWindow", Text{&TCaptureSettings::ActiveClientWindow}},
    {"HotKey", "Delay", Text{&TCaptureSettings::Delay}},
    {"HotKey", "Sequence", Text{&TCaptureSettings::Sequence}},
    {"Prop", "SaveType", SaveTypeRule{}},
    {"Prop", "SaveFileName", Text{&TCaptureSettings::SaveFileName}},
    {"Prop", "SavePath", Text{&TCaptureSettings::SavePath}},
    {"Prop", "WaveFile", Text{&TCaptureSettings::WaveFile}},
    {"Prop", "DelayTime", Integer{&TCaptureSettings::DelayTime, 0}},
    {"Prop", "Print", Boolean{&TCaptureSettings::Print, true}},
    {"Prop", "ICON", Boolean{&TCaptureSettings::ICON, true}},
    {"Prop", "Color", Integer{&TCaptureSettings::Color, 4}},
    {"Operate", "Mouse", Boolean{&TCaptureSettings::Mouse, true}},
}};

// The options are read in another order than they are written.
constexpr std::array<const char*, 9> kOptionReadOrder{
    "SaveFileName", "SaveType", "WaveFile", "DelayTime", "Color",
    "SavePath",     "Print",    "ICON",     "Mouse"};

// Compares the key name alone, not the section, so names must be unique across the table. A name
// without a row reaches Q_UNREACHABLE, which is undefined behaviour in a release build; each entry
// of kOptionReadOrder therefore needs its row in kKeys.
const Key& FindKey(const char* name) {
  for (const Key& key : kKeys) {
    if (qstrcmp(key.name, name) == 0) return key;
  }
  Q_UNREACHABLE();
}

// Joins several lambdas into one callable, so that std::visit picks the handler by the rule's
// type. A new rule type that no handler accepts fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// C++20 deduces an aggregate's arguments itself, but clang before 17 does not.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

void ReadKey(const TIniFile& file, TCaptureSettings& settings, const Key& key) {
  const std::optional<QString> value =
      file.ReadString(QString::fromLatin1(key.section), QString::fromLatin1(key.name));
  std::visit(Overloaded{
                 [&](const Text& rule) { settings.*rule.field = value.value_or(QString()); },
                 // Compared byte for byte, case included: every other text is JPG.
                 [&](SaveTypeRule) {
                   // An absent key gives BMP, but a key that is present with "bmp" or with no text
                   // gives JPG.
                   settings.SaveType = value.value_or(QStringLiteral("BMP")) == u"BMP"
                                           ? TSaveType::BMP
                                           : TSaveType::JPG;
                 },
                 [&](const Integer& rule) {
                   // An absent key is parsed as empty text, and the rule's default applies
                   // whenever the parse yields no number.
                   settings.*rule.field = ParseProfileInteger(value.value_or(QString()))
                                              .value_or(rule.missing);
                 },
                 [&](const Boolean& rule) {
                   // Any number but 0 is true: 2 reads as true and is written back as "1".
                   settings.*rule.field = ParseProfileInteger(value.value_or(QString()))
                                              .value_or(rule.missing ? 1 : 0) != 0;
                 },
             },
             key.rule);
}

QString WrittenValue(const TCaptureSettings& settings, const Key& key) {
  // std::visit needs one return type from all handlers; the Text handler returns a copy of the
  // field, not a reference.
  return std::visit(
      Overloaded{
          [&](const Text& rule) { return settings.*rule.field; },
          [&](SaveTypeRule) {
            return settings.SaveType == TSaveType::BMP ? QStringLiteral("BMP")
                                                       : QStringLiteral("JPG");
          },
          [&](const Integer& rule) { return QString::number(settings.*rule.field); },
          [&](const Boolean& rule) {
            return settings.*rule.field ? QStringLiteral("1") : QStringLiteral("0");
          },
      },
      key.rule);
}

}  // namespace

// The reference points into `settings`, so an assignment through it changes the field, and it must
// not outlive the object. Index 0 makes at() throw; 6 lands on the SaveType row, where std::get
// throws.
QString& HotKeyText(TCaptureSettings& settings, int index) {
  return settings.*std::get<Text>(kKeys.at(static_cast<std::size_t>(index - 1)).rule).field;
}

const QString& HotKeyText(const TCaptureSettings& settings, int index) {
  return settings.*std::get<Text>(kKeys.at(static_cast<std::size_t>(index - 1)).rule).field;
}

QString HotKeyTitle(int index) {
  // In the order of the hotkey rows of kKeys; the two must change together.
  static const std::array<QString, kHotKeyCount> titles{
      QStringLiteral("デスクトップ"), QStringLiteral("アクティブウィンドウ"),
      QStringLiteral("アクティブウィンドウのクライアント領域"), QStringLiteral("遅延キャプチャ"),
      QStringLiteral("連続キャプチャ")};
  return titles.at(static_cast<std::size_t>(index - 1));
}

const char* HotKeyName(int index) { return kKeys.at(static_cast<std::size_t>(index - 1)).name; }

void ReadHotKeyText(const TIniFile& file, TCaptureSettings& settings, int index) {
  ReadKey(file, settings, kKeys.at(static_cast<std::size_t>(index - 1)));
}

void ReadOptions(const TIniFile& file, TCaptureSettings& settings) {
  for (const char* name : kOptionReadOrder) ReadKey(file, settings, FindKey(name));
}

void WriteSettings(TIniFile& file, const TCaptureSettings& settings) {
  for (const Key& key : kKeys) {
    file.WriteString(QString::fromLatin1(key.section), QString::fromLatin1(key.name),
                     WrittenValue(settings, key));
  }
}

// A dot counts only after the last slash: "/opt/a.b/temirio" has its dot at 6 and its slash at 8,
// so ".ini" is appended. "temirio.exe" has no slash (-1) and becomes "temirio.ini".
QString SettingsFileName(const QString& executablePath) {
  const qsizetype slash = executablePath.lastIndexOf('/');
  const qsizetype dot = executablePath.lastIndexOf('.');
  if (dot > slash) return executablePath.left(dot) + QStringLiteral(".ini");
  return executablePath + QStringLiteral(".ini");
}

}  // namespace temirio
