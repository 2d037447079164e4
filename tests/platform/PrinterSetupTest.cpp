// The printer dialog of "プリンタ設定" on the printer that printing uses, against a real CUPS
// scheduler with two queues: the queue chosen there is the one the next job goes to.
#include "PrivateCups.h"
#include "QtPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace temirio {
namespace {

// Chooses `queue` in the printer dialog once it is open, then confirms or cancels it.
void ChooseInTheDialog(const QString& queue, bool confirm, QString& offered) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [=, &offered] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    if (printers) {
      for (int i = 0; i < printers->count(); ++i) offered += printers->itemText(i) + u' ';
      printers->setCurrentIndex(printers->findText(queue));
    }
    QMetaObject::invokeMethod(dialog, confirm ? "accept" : "reject");
  });
  poll->start(20);
}

TEST(PrinterSetupTest, TheQueueChosenInTheDialogIsTheOneTheNextJobUses) {
  if (geteuid() != 0) GTEST_SKIP() << "starting a CUPS scheduler needs root";
  PrivateCups cups;
  ASSERT_EQ(cups.Start(), QString());
  qputenv("CUPS_SERVER", QFile::encodeName(cups.Server()));
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioChosen")), QString());
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioDefault")), QString());

  QtPrinter printer;
  ASSERT_TRUE(printer.SelectPrinter());
  EXPECT_EQ(printer.Device().printerName(), u"TemirioDefault");

  QString offered;
  ChooseInTheDialog(QStringLiteral("TemirioChosen"), false, offered);
  printer.ShowSetupDialog(nullptr);
  EXPECT_TRUE(offered.contains(u"TemirioChosen")) << offered.toStdString();
  EXPECT_EQ(printer.Device().printerName(), u"TemirioDefault");

  ChooseInTheDialog(QStringLiteral("TemirioChosen"), true, offered);
  printer.ShowSetupDialog(nullptr);
  EXPECT_EQ(printer.Device().printerName(), u"TemirioChosen");
  // The next printout keeps the choice rather than going back to the default.
  ASSERT_TRUE(printer.SelectPrinter());
  printer.SetTitle(QStringLiteral("TemirioSetupTest"));
  ASSERT_TRUE(printer.BeginDoc());
  printer.EndDoc();
  EXPECT_TRUE(cups.WaitForJob(QStringLiteral("TemirioChosen"), QStringLiteral("TemirioSetupTest"), 120))
      << cups.ErrorLog().toStdString();
}

}  // namespace
}  // namespace temirio
