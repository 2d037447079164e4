#pragma once

#include "MessageBoxes.h"

#include <QString>
#include <vector>

namespace temirio {

// Records every box instead of showing it, and answers with a preset result.
class FakeMessageBoxes : public IMessageBoxes {
 public:
  struct Box {
    QWidget* owner;
    QString text;
    QString caption;
    MessageButtons buttons;
    MessageIcon icon;
  };

  MessageResult Show(QWidget* owner, const QString& text, const QString& caption,
                     MessageButtons buttons, MessageIcon icon) override {
    boxes.push_back({owner, text, caption, buttons, icon});
    return answer;
  }

  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<Box> boxes;
  MessageResult answer = MessageResult::Ok;
};

}  // namespace temirio
