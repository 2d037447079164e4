#include "HotKey.h"

namespace temirio {

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

TShortCut THotKey::HotKey() const { return value_; }

void THotKey::SetHotKey(TShortCut value) {
  value_ = value;
  setText(FormatShortCut(value));
}

void THotKey::SetRefusal(const QString& reason) { setToolTip(reason); }

}  // namespace temirio
