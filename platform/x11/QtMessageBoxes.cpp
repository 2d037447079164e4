/*
 * Runs each message box modally and lists it while its loop runs, so that CloseAll, called from
 * inside that loop, can make Show return.
 */
#include "QtMessageBoxes.h"

#include <QScopeGuard>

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
  open_.push_back(&box);
  // Declared after the box, so it runs before the box is destroyed and no dangling pointer stays
  // listed.
  const auto closed = qScopeGuard([this, &box] { std::erase(open_, &box); });
  return box.exec() == QMessageBox::Cancel ? MessageResult::Cancel : MessageResult::Ok;
}

void QtMessageBoxes::CloseAll() {
  // Ending a box leaves its entry here until its Show unwinds, after this loop has finished.
  for (QMessageBox* box : open_) {
    box->done(box->standardButtons().testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok);
  }
}

}  // namespace temirio
