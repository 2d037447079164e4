#pragma once

#include "MessageBoxes.h"

#include <QString>
#include <functional>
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
    if (onShow) onShow();
    return answer;
  }

  void CloseAll() override {
    ++closeAllCalls;
    if (onCloseAll) onCloseAll();
  }

  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<Box> boxes;
  // Runs while a box is "open", for tests of what happens before and after it.
  std::function<void()> onShow;
  MessageResult answer = MessageResult::Ok;
  int closeAllCalls = 0;
  // Runs at CloseAll, for a test whose onShow waits as a real box would.
  std::function<void()> onCloseAll;
};

}  // namespace temirio
