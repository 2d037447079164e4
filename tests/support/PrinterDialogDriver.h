#pragma once

// Qt's printer dialog, driven as a user drives it: a queue or the file output picked in its list,
// a file name typed, then its own accept or cancel button pressed.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QString>
#include <QTimer>

namespace temirio {

struct PrinterDialogChoice {
  QString queue;     // the queue to pick; empty for the file output
  QString fileName;  // typed for the file output
  bool confirm = true;
  bool asOpened = false;  // nothing picked or typed: the dialog is confirmed as it opened
};

// What the dialog showed, filled in once it was driven.
struct PrinterDialogSeen {
  bool opened = false;
  QString offered;         // the list's entries, each followed by a space
  QString current;         // the entry chosen when it opened
  QString fileName;        // the file name shown when it opened
  bool fileEdit = false;   // the file name could be typed once the choice was picked
  QString asked;           // the questions it asked on its accept button, answered with yes
  QString refusal;         // the box it refused the input with, if any
};

namespace printer_dialog_driver {

// Answers the boxes the printer dialog opens over itself on its accept button: a question (an
// existing file to overwrite) with yes, as the user who chose that file would; a refusal of the
// input by closing it and the dialog with it.
inline void WhenBoxOpens(QPrintDialog* dialog, PrinterDialogSeen& seen) {
  auto* poll = new QTimer;
  QObject::connect(dialog, &QObject::destroyed, poll, &QObject::deleteLater);
  QObject::connect(dialog, &QDialog::finished, poll, &QObject::deleteLater);
  QObject::connect(poll, &QTimer::timeout, [poll, dialog, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
      seen.asked += box->text();
      yes->click();
      return;
    }
    poll->stop();
    poll->deleteLater();
    seen.refusal = box->text();
    box->reject();
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
  });
  poll->start(20);
}

}  // namespace printer_dialog_driver

// Makes the choice in the next printer dialog once it is open. `seen` must outlive the dialog.
inline void WhenPrinterDialogOpens(const PrinterDialogChoice& choice, PrinterDialogSeen& seen) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, choice, &seen] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    seen.opened = true;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (printers) {
      for (int i = 0; i < printers->count(); ++i) seen.offered += printers->itemText(i) + u' ';
      seen.current = printers->currentText();
    }
    if (fileName) seen.fileName = fileName->text();
    if (printers && !choice.asOpened) {
      // The file output is the list's last entry, after the queues.
      printers->setCurrentIndex(choice.queue.isEmpty() ? printers->count() - 1
                                                       : printers->findText(choice.queue));
    }
    if (fileName && fileName->isEnabled() && choice.queue.isEmpty()) {
      seen.fileEdit = true;
      if (!choice.asOpened) fileName->setText(choice.fileName);
    }
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    const QDialogButtonBox::ButtonRole role =
        choice.confirm ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
    if (buttons) {
      for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == role) {
          printer_dialog_driver::WhenBoxOpens(dialog, seen);
          button->click();
          return;
        }
      }
    }
    // Not a dialog this driver knows: closed, so that the test goes on and fails.
    dialog->reject();
  });
  poll->start(20);
}

}  // namespace temirio
