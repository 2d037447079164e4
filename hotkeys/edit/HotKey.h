#pragma once

#include "ShortCut.h"

#include <QLineEdit>
#include <cstdint>

namespace temirio {

class IKeyGrabber;

// The hotkey edit of the settings dialog: keeps one shortcut (a key code with Shift, Ctrl and
// Alt), shows it in its text form and takes the combination the user presses while it has the
// focus. A key alone or with Shift alone is refused; Backspace or Delete alone empties it.
class THotKey : public QLineEdit {
  Q_OBJECT

 public:
  explicit THotKey(QWidget* parent = nullptr);

  // The value as a shortcut: the key code with Shift 0x2000, Ctrl 0x4000 and Alt 0x8000; 0 when
  // empty. A value written and read back is unchanged.
  TShortCut HotKey() const;
  void SetHotKey(TShortCut value);

  // Marks the edit as refused by the system, with `reason` as its tooltip; an empty reason takes
  // the mark away.
  void SetRefusal(const QString& reason);
  // Marks the edit as one whose key the desktop chooses: `text` (what it chose) is the tooltip,
  // and there is no refusal mark.
  void SetDesktopChoice(const QString& text);

  // Takes each key as `keys` grabs it, by its native key code: Shift+1 then reads as 1, and the
  // A key as A on a Cyrillic layout too. Without one, or for a key it does not know, the key is
  // read from the keysym it types. `keys` must outlive the edit.
  void SetKeyTranslator(const IKeyGrabber* keys);

 signals:
  // The focus moved into the edit from elsewhere in its window (a click, Tab, the window's first
  // focus); not raised when the window is merely activated again.
  void Entered();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Takes the value and shows it.
  void Store(TShortCut value);
  // A modifier key went down or up: shows the modifiers held while no key has been taken.
  void ModifierKey(QKeyEvent* event, Qt::KeyboardModifier modifier, bool down);
  void ShowValue();
  // The key code to store for a press whose keysym reads as `typed`.
  std::uint16_t GrabbedKey(const QKeyEvent& event, std::uint16_t typed) const;

  const IKeyGrabber* keyTranslator_ = nullptr;
  TShortCut value_ = 0;
  bool keyTakenWhileHeld_ = false;   // a key came with the modifiers held now
  bool focusLeftWithWindow_ = false;  // the window lost activation with the focus here
};

}  // namespace temirio
