#pragma once

#include "MessageBoxes.h"

namespace temirio {

// Shows every box through another one and writes its text to standard error as well, for a
// screen on which the boxes cannot be read.
class TStderrMessageBoxes : public IMessageBoxes {
 public:
  explicit TStderrMessageBoxes(IMessageBoxes& boxes) : boxes_(boxes) {}
  MessageResult Show(QWidget* owner, const QString& text, const QString& caption,
                     MessageButtons buttons, MessageIcon icon) override;
  void CloseAll() override { boxes_.CloseAll(); }

 private:
  IMessageBoxes& boxes_;
};

}  // namespace temirio
