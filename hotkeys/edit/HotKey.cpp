#include "HotKey.h"

#include "KeyGrabber.h"
#include "VirtualKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <optional>

namespace temirio {

namespace {

constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12;
constexpr std::uint16_t VK_DELETE = 0x2E;

constexpr Qt::KeyboardModifiers kShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The modifier a modifier key changes; none for any other key.
std::optional<Qt::KeyboardModifier> ModifierOfKey(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT: return Qt::ShiftModifier;
    case VK_CONTROL: return Qt::ControlModifier;
    case VK_MENU: return Qt::AltModifier;
    default: return std::nullopt;
  }
}

// The shortcut's modifier bits of the keyboard modifiers held.
TShortCut FlagsOf(Qt::KeyboardModifiers modifiers) {
  TShortCut flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= scShift;
  if (modifiers & Qt::ControlModifier) flags |= scCtrl;
  if (modifiers & Qt::AltModifier) flags |= scAlt;
  return flags;
}

}  // namespace

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // Keys are combinations here, not text: an input method must not take them first.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setContextMenuPolicy(Qt::NoContextMenu);
}

TShortCut THotKey::HotKey() const { return value_; }

// A key code of one byte and the three modifiers: the other bits are no part of a shortcut.
void THotKey::SetHotKey(TShortCut value) { Store(value & (0xFF | scShift | scCtrl | scAlt)); }

void THotKey::Store(TShortCut value) {
  value_ = value;
  ShowValue();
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

void THotKey::SetDesktopChoice(const QString& text) {
  SetRefusal({});
  setToolTip(text);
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
    setText(ShortCutPrefix(FlagsOf(held)));
  }
}

void THotKey::keyPressEvent(QKeyEvent* event) {
  // Every key stops here, refused ones too: Enter presses no default button, Escape closes
  // nothing.
  event->accept();
  const std::uint16_t typed = KeySymToVirtualKey(event->nativeVirtualKey());
  if (const auto modifier = ModifierOfKey(typed)) return ModifierKey(event, *modifier, true);
  const Qt::KeyboardModifiers modifiers = event->modifiers() & kShortCutModifiers;
  if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
    // A key alone or with Shift alone is no combination; Backspace or Delete alone removes the
    // hotkey, by what the key types: the keypad's Delete too, which a grab takes as its decimal
    // point.
    if (modifiers == Qt::NoModifier && (typed == VK_BACK || typed == VK_DELETE)) Store(0);
    return;
  }
  const std::uint16_t key = GrabbedKey(*event, typed);
  // A key with no name could not be stored: the settings file holds shortcuts by name.
  if (key == 0 || key > 0xFF || FormatShortCut(key).isEmpty()) return;
  keyTakenWhileHeld_ = true;
  Store(static_cast<TShortCut>(key | FlagsOf(modifiers)));
}

void THotKey::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (event->isAutoRepeat()) return;
  if (const auto modifier = ModifierOfKey(KeySymToVirtualKey(event->nativeVirtualKey()))) {
    ModifierKey(event, *modifier, false);
  }
}

void THotKey::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A dialog being shown sends its focus widget a focus-in of its own, as from Tab, also while
  // the focus is elsewhere: QLineEdit then selects the text, which would look like the focus.
  if (!hasFocus()) deselect();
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
