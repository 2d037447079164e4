#include "HotKey.h"

#include <QFocusEvent>

namespace temirio {

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

TShortCut THotKey::HotKey() const { return value_; }

void THotKey::SetHotKey(TShortCut value) {
  value_ = value;
  setText(FormatShortCut(value));
}

void THotKey::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Coming back to the window with the focus already here is not entering the edit.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
    emit Entered();
}

void THotKey::SetRefusal(const QString& reason) { setToolTip(reason); }

}  // namespace temirio
