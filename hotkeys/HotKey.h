#pragma once

#include "ShortCut.h"

#include <QLineEdit>

namespace temirio {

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

 signals:
  // The focus moved into the edit from elsewhere in its window (a click, Tab, the window's first
  // focus); not raised when the window is merely activated again.
  void Entered();
  void HotKeyChanged(temirio::TShortCut value);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  TShortCut value_ = 0;
};

}  // namespace temirio
