#include "HotKey.h"

#include "KeyGrabber.h"
#include "VirtualKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>

namespace temirio {

namespace {

// The flags byte of the system's hotkey control.
constexpr std::uint8_t HOTKEYF_SHIFT = 0x01;
constexpr std::uint8_t HOTKEYF_CONTROL = 0x02;
constexpr std::uint8_t HOTKEYF_ALT = 0x04;
constexpr std::uint8_t HOTKEYF_EXT = 0x08;

constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12;
constexpr std::uint16_t VK_DELETE = 0x2E;

constexpr Qt::KeyboardModifiers kShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

std::uint8_t FlagsOf(Qt::KeyboardModifiers modifiers) {
  std::uint8_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= HOTKEYF_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= HOTKEYF_CONTROL;
  if (modifiers & Qt::AltModifier) flags |= HOTKEYF_ALT;
  return flags;
}

// The keys that Windows reports with the extended-key flag: the separate navigation block, and
// the keypad's Enter and divide keys.
bool IsExtendedKey(const QKeyEvent& event) {
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  switch (event.key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      return !keypad;
    case Qt::Key_Enter:
    case Qt::Key_Slash:
      return keypad;
    default:
      return false;
  }
}

QString ModifierPrefix(Qt::KeyboardModifiers modifiers) {
  QString text;
  if (modifiers & Qt::ShiftModifier) text += QLatin1StringView(ShortCutKeyNames[15]);
  if (modifiers & Qt::ControlModifier) text += QLatin1StringView(ShortCutKeyNames[16]);
  if (modifiers & Qt::AltModifier) text += QLatin1StringView(ShortCutKeyNames[17]);
  return text;
}

}  // namespace

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // Keys are combinations here, not text: an input method must not take them first.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setContextMenuPolicy(Qt::NoContextMenu);
}

TShortCut THotKey::HotKey() const {
  TShortCut value = key_;
  if (flags_ & HOTKEYF_SHIFT) value |= scShift;
  if (flags_ & HOTKEYF_CONTROL) value |= scCtrl;
  if (flags_ & HOTKEYF_ALT) value |= scAlt;
  return value;  // the extended-key flag is not part of a shortcut
}

void THotKey::SetHotKey(TShortCut value) {
  std::uint8_t flags = 0;
  if (value & scShift) flags |= HOTKEYF_SHIFT;
  if (value & scCtrl) flags |= HOTKEYF_CONTROL;
  if (value & scAlt) flags |= HOTKEYF_ALT;
  Store(static_cast<std::uint8_t>(value & 0xFF), flags);
}

void THotKey::Store(std::uint8_t key, std::uint8_t flags) {
  const TShortCut before = HotKey();
  key_ = key;
  flags_ = flags;
  ShowValue();
  if (HotKey() != before) emit HotKeyChanged(HotKey());
}

void THotKey::ShowValue() { setText(FormatShortCut(HotKey())); }

void THotKey::SetKeyTranslator(const IKeyGrabber* keys) { keyTranslator_ = keys; }

// Qt hands over the keysym after Shift and the keyboard's group have chosen it, while the
// grab goes by the key itself.
std::uint16_t THotKey::GrabbedKey(const QKeyEvent& event, std::uint16_t typed) const {
  const std::uint16_t grabbed =
      keyTranslator_ ? keyTranslator_->VirtualKeyOfKeyCode(event.nativeScanCode()) : 0;
  return grabbed != 0 ? grabbed : typed;
}

void THotKey::SetRefusal(const QString& reason) {
  setToolTip(reason);
  if (reason.isEmpty()) {
    setPalette(QPalette());  // back to the palette every other edit has
    return;
  }
  QPalette refused = palette();
  refused.setColor(QPalette::Text, Qt::red);
  setPalette(refused);
}

bool THotKey::event(QEvent* event) {
  // With the focus here every key is the edit's: Alt+C becomes its value instead of pressing the
  // button whose mnemonic it is.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void THotKey::ModifierKey(QKeyEvent* event, Qt::KeyboardModifier modifier, bool down) {
  // Set by hand rather than read from the event: with Shift held the Alt key reads as Meta, and
  // Qt then counts the wrong modifier as the one this key changes.
  Qt::KeyboardModifiers held = event->modifiers() & kShortCutModifiers;
  held.setFlag(modifier, down);
  if (!held) {
    keyTakenWhileHeld_ = false;
    ShowValue();
  } else if (!keyTakenWhileHeld_) {
    setText(ModifierPrefix(held));
  }
}

void THotKey::keyPressEvent(QKeyEvent* event) {
  // Every key stops here, refused ones too: Enter presses no default button, Escape closes
  // nothing.
  event->accept();
  const std::uint16_t typed = KeySymToVirtualKey(event->nativeVirtualKey());
  switch (typed) {
    case VK_SHIFT:
      return ModifierKey(event, Qt::ShiftModifier, true);
    case VK_CONTROL:
      return ModifierKey(event, Qt::ControlModifier, true);
    case VK_MENU:
      return ModifierKey(event, Qt::AltModifier, true);
    default:
      break;
  }
  const Qt::KeyboardModifiers modifiers = event->modifiers() & kShortCutModifiers;
  if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
    // A key alone or with Shift alone is no combination; Backspace or Delete alone removes the
    // hotkey, by what the key types: the keypad's Delete too, which a grab takes as its decimal
    // point.
    if (modifiers == Qt::NoModifier && (typed == VK_BACK || typed == VK_DELETE)) Store(0, 0);
    return;
  }
  const std::uint16_t key = GrabbedKey(*event, typed);
  // A key with no name could not be stored: the settings file holds shortcuts by name.
  if (key == 0 || key > 0xFF || FormatShortCut(key).isEmpty()) return;
  keyTakenWhileHeld_ = true;
  Store(static_cast<std::uint8_t>(key),
        static_cast<std::uint8_t>(FlagsOf(modifiers) | (IsExtendedKey(*event) ? HOTKEYF_EXT : 0)));
}

void THotKey::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (event->isAutoRepeat()) return;
  switch (KeySymToVirtualKey(event->nativeVirtualKey())) {
    case VK_SHIFT:
      return ModifierKey(event, Qt::ShiftModifier, false);
    case VK_CONTROL:
      return ModifierKey(event, Qt::ControlModifier, false);
    case VK_MENU:
      return ModifierKey(event, Qt::AltModifier, false);
    default:
      return;
  }
}

void THotKey::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // The window coming back with the focus still here is not entering the edit; its first focus
  // when it is shown is.
  const bool windowBack = focusLeftWithWindow_ && event->reason() == Qt::ActiveWindowFocusReason;
  focusLeftWithWindow_ = false;
  if (!windowBack && event->reason() != Qt::PopupFocusReason) emit Entered();
}

void THotKey::focusOutEvent(QFocusEvent* event) {
  focusLeftWithWindow_ = event->reason() == Qt::ActiveWindowFocusReason;
  // Modifiers still held as the focus leaves (Alt+Tab) are not shown when it comes back.
  keyTakenWhileHeld_ = false;
  ShowValue();
  QLineEdit::focusOutEvent(event);
}

}  // namespace temirio
