/*
 * Builds a fresh QMessageBox for each call and blocks in its nested event loop until the user
 * answers.
 */
#include "QtMessageBoxes.h"

#include <QMessageBox>

namespace temirio {

MessageResult QtMessageBoxes::Show(QWidget* owner, const QString& text, const QString& caption,
                                   MessageButtons buttons, MessageIcon icon) {
  QMessageBox box(owner);
  box.setWindowTitle(caption);
  box.setText(text);
  switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  if (buttons == MessageButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  // Escape or closing the box counts as Cancel when that button is present; with Ok alone it gives
  // Ok.
  return box.exec() == QMessageBox::Cancel ? MessageResult::Cancel : MessageResult::Ok;
}

}  // namespace temirio
