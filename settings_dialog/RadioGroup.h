#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace temirio {

// A captioned box of radio buttons laid out in columns, read and set by the index of the chosen
// item (-1 for none).
class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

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
  int columns_;
};

}  // namespace temirio
