/*
 * Checks the translation between the program's key combinations and sway's bindings, on literal
 * texts and with no sway running. One way, a combination becomes sway's key names and the commands
 * that bind and unbind them. The other way, key texts and a whole configuration are read back.
 * Both ways meet in TSwayCombination, so what is read can be compared with what is made.
 */
#include "SwayBindings.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace temirio {

void PrintTo(const TSwayCombination& c, std::ostream* out) {
  *out << SwayKeysText(c).toStdString() << " (" << c.modifiers << ", " << c.keySym << ")";
}

namespace {

// Keeps the order of SwayCombinationsOf, which the expected lists depend on.
QStringList KeysTexts(const TKeyCombination& combination) {
  QStringList texts;
  for (const TSwayCombination& key : SwayCombinationsOf(combination)) texts << SwayKeysText(key);
  return texts;
}

TEST(SwayBindingsTest, EachKeyOfACodeIsBoundWithShiftCtrlAltInSwaysNames) {
  struct Case {
    TKeyCombination combination;
    QStringList keys;
  };
  // Modifiers come out as Shift, Ctrl, Mod1 whatever the key, with Mod1 for Alt. An empty list
  // means that the code has no key to bind.
  const Case cases[] = {
      {{'A', false, true, true}, {"Ctrl+Mod1+a"}},
      {{0x7B, true, false, false}, {"Shift+F12"}},
      {{'7', true, true, true}, {"Shift+Ctrl+Mod1+7"}},
      {{0x21, false, true, false}, {"Ctrl+Prior"}},
      {{0x2C, false, false, false}, {"Print"}},
      // One code, two keys: both Enter keys take the hotkey.
      {{0x0D, false, true, false}, {"Ctrl+Return", "Ctrl+KP_Enter"}},
      {{0xFF, false, true, false}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysTexts(c.combination), c.keys) << c.combination.keyCode;
  }
}

TEST(SwayBindingsTest, KeysAreReadAsSwayReadsThem) {
  const TSwayCombination ctrlAltA = SwayCombinationsOf({'A', false, true, true}).front();
  // Neither letter case nor the order of modifiers counts, and alt and Control are other names for
  // Mod1 and Ctrl.
  for (const char* text : {"Ctrl+Mod1+a", "ctrl+alt+A", "Mod1+Control+a", "CTRL+ALT+a"}) {
    EXPECT_EQ(ParseSwayKeys(QString::fromLatin1(text)), ctrlAltA) << text;
  }
  EXPECT_EQ(ParseSwayKeys(QStringLiteral("Mod4+Return")), (TSwayCombination{64, 0xFF0D}));
  // Refused in turn: two keys, no key after the modifiers, a mouse button, an unknown name and an
  // empty text.
  for (const char* text : {"Ctrl+a+b", "Ctrl+", "Mod4+button1", "Ctrl+nosuchkey", ""}) {
    EXPECT_EQ(ParseSwayKeys(QString::fromLatin1(text)), std::nullopt) << text;
  }
}

TEST(SwayBindingsTest, EachHotKeyCallsTheRunningProgramsCaptureOfItsIndex) {
  const TSwayCombination key = SwayCombinationsOf({'A', false, true, true}).front();
  const QString call = QStringLiteral(
      "bindsym Ctrl+Mod1+a exec dbus-send --session --type=method_call "
      "--dest=io.github.temirio.Temirio /io/github/temirio/Temirio "
      "io.github.temirio.Temirio.Capture int32:");
  for (int hotKey = 1; hotKey <= 5; ++hotKey) {
    EXPECT_EQ(SwayBindCommand(key, hotKey), call + QString::number(hotKey)) << hotKey;
  }
  EXPECT_EQ(SwayUnbindCommand(key), QStringLiteral("unbindsym Ctrl+Mod1+a"));
}

TEST(SwayBindingsTest, TheFirstFailedCommandsErrorOrNone) {
  // The reply is an array with one result for each command; success gives an empty text.
  EXPECT_EQ(SwayCommandError(R"([{"success":true},{"success":true}])"), QString());
  EXPECT_EQ(SwayCommandError(R"([{"success":true},{"success":false,"error":"Unknown key 'x'"}])"),
            QStringLiteral("Unknown key 'x'"));
  // A reply that can't be read must give some text, or it would pass for success.
  EXPECT_FALSE(SwayCommandError("not json").isEmpty());
}

QByteArray ConfigReply(const char* text) {
  return QJsonDocument(QJsonObject{{QStringLiteral("config"), QString::fromUtf8(text)}}).toJson();
}

TEST(SwayBindingsTest, TheDefaultModesKeyBindingsOfTheConfiguration) {
  // Variables resolve through each other: $super is $mod, which is Mod4, so $super+Ctrl+x is read
  // as Mod4+Ctrl+x. Lines joined by a backslash and entries of a bindsym block count as well. Left
  // out are the comment, the binding inside the mode, those with --release or --input-device, and
  // the mouse button.
  const QByteArray reply = ConfigReply(R"(# bindsym Ctrl+Mod1+z exec commented
set $mod Mod4
set $super $mod
bindsym $mod+Return exec foot
  bindsym --no-warn --to-code Ctrl+Shift+q kill
bindsym $super+Ctrl+x \
    exec long
bindsym {
    Ctrl+Mod1+p exec one
    --locked Ctrl+Mod1+o exec two
}
mode "resize" {
    bindsym Ctrl+Mod1+r resize shrink width 10px
}
bindsym --release Ctrl+Mod1+w exec on-release
bindsym --input-device=1:1:keyboard Ctrl+Mod1+d exec one-device
bindsym --whole-window Mod4+button4 workspace next
input * {
    xkb_layout us
}
bindsym Ctrl+Mod1+h exec after-the-blocks
)");
  // In the order of the configuration. The last one shows that reading goes on after the mode and
  // input blocks have closed.
  const std::vector<TSwayCombination> expected{
      *ParseSwayKeys(QStringLiteral("Mod4+Return")), *ParseSwayKeys(QStringLiteral("Ctrl+Shift+q")),
      *ParseSwayKeys(QStringLiteral("Mod4+Ctrl+x")), *ParseSwayKeys(QStringLiteral("Ctrl+Mod1+p")),
      *ParseSwayKeys(QStringLiteral("Ctrl+Mod1+o")), *ParseSwayKeys(QStringLiteral("Ctrl+Mod1+h"))};
  EXPECT_EQ(SwayConfigBindings(reply), expected);
  EXPECT_TRUE(SwayConfigBindings("{}").empty());
}

}  // namespace
}  // namespace temirio
