/*
 * Keeps radio buttons in an exclusive button group whose ids are the items' positions, so choosing
 * an item by index is a lookup by id. Replacing the items, changing the column count or resizing
 * the box lays all buttons out again. A new choice, by the user or by code, comes out as Click.
 */
#include "RadioGroup.h"

#include <QFontMetrics>
#include <QRadioButton>

namespace temirio {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  // A changed choice toggles two buttons, one off and one on; reacting only to the latter gives
  // one Click, and none when the choice is cleared.
  connect(&buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) emit Click();
  });
}

QStringList TRadioGroup::Items() const {
  QStringList items;
  for (const QAbstractButton* item : buttons_.buttons()) items << item->text();
  return items;
}

void TRadioGroup::SetItems(const QStringList& items) {
  for (QAbstractButton* item : buttons_.buttons()) {
    buttons_.removeButton(item);
    delete item;
  }
  for (int index = 0; index < items.size(); ++index) {
    auto* item = new QRadioButton(items[index], this);
    buttons_.addButton(item, index);
    // Made after the box was shown, it would stay hidden.
    if (isVisible()) item->show();
  }
  Arrange();
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = std::max(columns, 1);
  Arrange();
}

void TRadioGroup::SetItemIndex(int index) {
  // An index without a button, such as -1, falls through and clears the choice.
  if (QAbstractButton* item = buttons_.button(index)) {
    item->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; none is chosen only with exclusivity off.
  if (QAbstractButton* checked = buttons_.checkedButton()) {
    buttons_.setExclusive(false);
    checked->setChecked(false);
    buttons_.setExclusive(true);
  }
}

QRadioButton* TRadioGroup::Item(int index) const {
  return static_cast<QRadioButton*>(buttons_.button(index));
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

// The items share the space below the caption evenly, row by row, column after column.
void TRadioGroup::Arrange() {
  const QList<QAbstractButton*> items = buttons_.buttons();
  if (items.isEmpty()) return;
  // Rounded up, so the last column may be short: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3
  // rows, and index 4 lands in column 1, row 1.
  const int rows = (static_cast<int>(items.size()) + columns_ - 1) / columns_;
  const int top = QFontMetrics(font()).height();
  const int columnWidth = (width() - 16) / columns_;
  const int rowHeight = std::max((height() - top - 4) / rows, 1);
  const int itemHeight = std::min(rowHeight, 17);
  for (int index = 0; index < items.size(); ++index) {
    const int column = index / rows;
    const int row = index % rows;
    items[index]->setGeometry(8 + column * columnWidth, top + row * rowHeight + (rowHeight - itemHeight) / 2,
                              columnWidth, itemHeight);
  }
}

}  // namespace temirio
