#pragma once

#include <QLineEdit>
#include <QSpinBox>

namespace temirio {

// A spin box whose value is changed by its arrows only: its text cannot be typed into.
class TSpinEdit : public QSpinBox {
 public:
  explicit TSpinEdit(QWidget* parent = nullptr) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

}  // namespace temirio
