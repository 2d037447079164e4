#pragma once

#include "MessageBoxes.h"

namespace temirio {

// The desktop's message boxes, as QMessageBox shows them.
class QtMessageBoxes : public IMessageBoxes {
 public:
  MessageResult Show(QWidget* owner, const QString& text, const QString& caption,
                     MessageButtons buttons, MessageIcon icon) override;
};

}  // namespace temirio
