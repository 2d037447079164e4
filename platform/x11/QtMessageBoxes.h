#pragma once

#include "MessageBoxes.h"

#include <QMessageBox>
#include <vector>

namespace temirio {

// The desktop's message boxes, as QMessageBox shows them.
class QtMessageBoxes : public IMessageBoxes {
 public:
  MessageResult Show(QWidget* owner, const QString& text, const QString& caption,
                     MessageButtons buttons, MessageIcon icon) override;
  void CloseAll() override;

 private:
  // The boxes open now, the latest last; a box nested in another's loop comes after it.
  std::vector<QMessageBox*> open_;
};

}  // namespace temirio
