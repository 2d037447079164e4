#pragma once

#include <QString>

class QWidget;

namespace temirio {

enum class MessageIcon { None, Error, Question };
enum class MessageButtons { Ok, OkCancel };
enum class MessageResult { Ok, Cancel };

// Every box the program shows goes through here, so that tests record them instead of blocking.
class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // owner null: a box without owner window, as the main window's boxes are.
  virtual MessageResult Show(QWidget* owner, const QString& text, const QString& caption,
                             MessageButtons buttons, MessageIcon icon) = 0;
  // Closes every box that is open, as its close button would (Cancel where it has one): each
  // waiting Show returns. For a program that must end now.
  virtual void CloseAll() = 0;
};

}  // namespace temirio
