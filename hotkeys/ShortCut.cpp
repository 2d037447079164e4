#include "ShortCut.h"

namespace temirio {

namespace {

struct TKeyName {
  std::uint8_t key;
  const char* name;
};

// What Windows calls the keys that have no built-in name on a Japanese system, whose keyboard
// (106 keys) codes the punctuation keys by what they type there: ":" is the US ";" key's code.
// Each key is named after its own scan code, the extended bit included: with the bit cleared,
// the keypad's "/" would be called "/" and Num Lock "Pause", and a stored shortcut would come
// back as a different key. Codes that share a name (the generic and left modifier keys, the ¥
// and ろ keys, both "\", the two codes of 半角/全角) read back as the lower one.
constexpr TKeyName kSystemKeyNames[] = {
    {0x0C, "Num 5"},  // Clear: keypad 5 without Num Lock
    {0x10, "Shift"},
    {0x11, "Ctrl"},
    {0x12, "Alt"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x1C, "変換"},
    {0x1D, "無変換"},
    {0x2C, "Prnt Scrn"},
    {0x5B, "Left Windows"},
    {0x5C, "Right Windows"},
    {0x5D, "Application"},
    {0x6A, "Num *"},
    {0x6B, "Num +"},
    {0x6D, "Num -"},
    {0x6E, "Num Del"},
    {0x6F, "Num /"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0xA0, "Shift"},
    {0xA1, "Right Shift"},
    {0xA2, "Ctrl"},
    {0xA3, "Right Ctrl"},
    {0xA4, "Alt"},
    {0xA5, "Right Alt"},
    {0xBA, ":"},
    {0xBB, ";"},
    {0xBC, ","},
    {0xBD, "-"},
    {0xBE, "."},
    {0xBF, "/"},
    {0xC0, "@"},
    {0xDB, "["},
    {0xDC, "\\"},  // ¥
    {0xDD, "]"},
    {0xDE, "^"},
    // The extra key of 102-key keyboards, which types "\\" as the ¥ key does: Windows names
    // both "\\", and a shortcut of this key would then read back as the ¥ key.
    {0xE2, "ろ"},
    {0xF0, "英数"},
    {0xF2, "ひらがな"},
    {0xF3, "半角/全角"},
    {0xF4, "半角/全角"},
};

// The names a US system gives the keys whose Japanese name is another, still read so that a
// shortcut stored by a US system comes back; ";" is the Japanese keyboard's own.
constexpr TKeyName kUsKeyNames[] = {
    {0xBB, "="},
    {0xC0, "`"},
    {0xDE, "'"},
};

QString KeyName(std::uint8_t key) {
  if (key == 0x08) return QString::fromLatin1(ShortCutKeyNames[0]);
  if (key == 0x09) return QString::fromLatin1(ShortCutKeyNames[1]);
  if (key == 0x0D) return QString::fromLatin1(ShortCutKeyNames[3]);
  if (key == 0x1B) return QString::fromLatin1(ShortCutKeyNames[2]);
  if (key >= 0x20 && key <= 0x28) return QString::fromLatin1(ShortCutKeyNames[4 + key - 0x20]);
  if (key == 0x2D || key == 0x2E) return QString::fromLatin1(ShortCutKeyNames[13 + key - 0x2D]);
  if ((key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A)) return QChar(key);
  if (key >= 0x60 && key <= 0x69) return QChar(u'0' + (key - 0x60));
  if (key >= 0x70 && key <= 0x87) return QStringLiteral("F%1").arg(key - 0x6F);
  return SystemKeyName(key);
}

// Removes `prefix` from the start of `text` when it is there, in any letter case.
bool TakePrefix(QStringView& text, const char* prefix) {
  const QLatin1StringView wanted(prefix);
  if (!text.startsWith(wanted, Qt::CaseInsensitive)) return false;
  text = text.mid(wanted.size());
  return true;
}

}  // namespace

QString SystemKeyName(std::uint8_t Key) {
  for (const TKeyName& entry : kSystemKeyNames) {
    if (entry.key == Key) return QString::fromUtf8(entry.name);
  }
  return {};
}

QString ShortCutPrefix(TShortCut ShortCut) {
  QString text;
  if (ShortCut & scShift) text += QLatin1StringView(ShortCutKeyNames[15]);
  if (ShortCut & scCtrl) text += QLatin1StringView(ShortCutKeyNames[16]);
  if (ShortCut & scAlt) text += QLatin1StringView(ShortCutKeyNames[17]);
  return text;
}

QString FormatShortCut(TShortCut ShortCut) {
  const QString name = KeyName(static_cast<std::uint8_t>(ShortCut & 0xFF));
  if (name.isEmpty()) return {};
  return ShortCutPrefix(ShortCut) + name;
}

TShortCut ParseShortCut(const QString& Text) {
  QStringView rest(Text);
  TShortCut modifiers = 0;
  for (;;) {
    if (TakePrefix(rest, ShortCutKeyNames[15])) {
      modifiers |= scShift;
    } else if ((rest.size() > 1 && TakePrefix(rest, "^")) ||
               TakePrefix(rest, ShortCutKeyNames[16])) {
      // A "^" with nothing after it is the key of that name, not Ctrl.
      modifiers |= scCtrl;
    } else if (TakePrefix(rest, ShortCutKeyNames[17])) {
      modifiers |= scAlt;
    } else {
      break;
    }
  }
  if (rest.isEmpty()) return 0;
  for (int key = 8; key <= 0xFF; ++key) {
    const QString name = KeyName(static_cast<std::uint8_t>(key));
    if (!name.isEmpty() && rest.compare(name, Qt::CaseInsensitive) == 0) {
      return static_cast<TShortCut>(key | modifiers);
    }
  }
  for (const TKeyName& entry : kUsKeyNames) {
    if (rest == QLatin1StringView(entry.name)) return static_cast<TShortCut>(entry.key | modifiers);
  }
  return 0;
}

TSplitShortCut SplitShortCut(TShortCut ShortCut) {
  TShiftState shift = 0;
  if (ShortCut & scShift) shift |= ssShift;
  if (ShortCut & scCtrl) shift |= ssCtrl;
  if (ShortCut & scAlt) shift |= ssAlt;
  return {static_cast<std::uint16_t>(ShortCut & 0x1FFF), shift};
}

}  // namespace temirio
