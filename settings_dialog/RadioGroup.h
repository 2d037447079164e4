#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace temirio {

// A captioned box of radio buttons laid out in columns, read and set by the index of the chosen
// item (-1 for none). A form sets its items and columns as properties.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)

 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  // The items' texts; setting them makes a new button for each, none chosen.
  QStringList Items() const;
  void SetItems(const QStringList& items);
  int Columns() const { return columns_; }
  void SetColumns(int columns);

  int ItemIndex() const { return buttons_.checkedId(); }
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const;

 signals:
  // The chosen item changed, by the user or by SetItemIndex.
  void Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();

  QButtonGroup buttons_;
  int columns_ = 1;
};

}  // namespace temirio
