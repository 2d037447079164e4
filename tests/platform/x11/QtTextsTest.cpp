// Qt's own texts in the program's language, and the printer-setup dialog's buttons.
#include "QStringPrinter.h"
#include "QtPrinter.h"
#include "QtTranslation.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

namespace temirio {
namespace {

// An entry's text may carry its shortcut after a tab, so only the part before it is kept:
// "&Undo\tCtrl+Z" gives "&Undo", with the mnemonic's ampersand still in it.
QStringList ActionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) texts << action->text().split(QLatin1Char('\t')).first();
  }
  return texts;
}

class QtTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    translator = InstallQtJapanese(*QCoreApplication::instance());
    // A failure here skips the test's body, but TearDown still runs, with a null translator to
    // remove and delete.
    ASSERT_NE(translator, nullptr) << "Qt's Japanese translation (qt6-translations-l10n) is missing";
  }
  void TearDown() override {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  QTranslator* translator = nullptr;
};

TEST_F(QtTextsTest, QtsStandardTextsAreJapanese) {
  const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));

  QLineEdit edit(QStringLiteral("text"));
  // The caller owns this menu; declared after the line edit, it is destroyed before it.
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  const QStringList texts = ActionTexts(*menu);
  // An empty list would pass every check below without showing anything.
  ASSERT_FALSE(texts.isEmpty());
  // Whole entries are compared, so each text needs its ampersand exactly where Qt's English source
  // has it.
  for (const char* english : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}) {
    EXPECT_FALSE(texts.contains(QString::fromLatin1(english)))
        << english << " in " << texts.join(", ").toStdString();
  }
}

// The dialog only chooses the printer: its accept button says OK, not print.
TEST_F(QtTextsTest, ThePrinterSetupDialogIsNamedSoAndItsAcceptButtonPrintsNothing) {
  QtPrinter printer;
  QString title;
  // Lists rather than single texts, so that a second OK or Cancel button, or none, fails the
  // comparison too.
  QStringList acceptTexts;
  QStringList cancelTexts;
  // ShowSetupDialog returns only once the dialog is closed, so the timer looks at it from within
  // the dialog's own event loop.
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Not open yet: the next tick, 50 ms later, looks again.
    if (dialog == nullptr) return;
    title = dialog->windowTitle();
    for (const QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
      if (const QPushButton* ok = box->button(QDialogButtonBox::Ok)) acceptTexts << ok->text();
      if (const QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancelTexts << cancel->text();
    }
    // Ends the dialog's loop without accepting; otherwise the call below would wait for a user.
    dialog->reject();
  });
  look.start();
  printer.ShowSetupDialog(nullptr);
  look.stop();
  EXPECT_EQ(title, QStringLiteral("プリンタの設定"));
  EXPECT_EQ(acceptTexts, QStringList({QStringLiteral("OK")}));
  EXPECT_EQ(cancelTexts, QStringList({QStringLiteral("キャンセル")}));
}

}  // namespace
}  // namespace temirio
