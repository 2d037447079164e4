// The printer dialog of "プリンタ設定" on the printer that printing uses, against a real CUPS
// scheduler with two queues: the queue chosen there is the one the next job goes to.
#include "PrinterDialogDriver.h"
#include "PrivateCups.h"
#include "QtPrinter.h"

#include <QPrinter>
#include <gtest/gtest.h>
#include <unistd.h>

namespace temirio {
namespace {

TEST(PrinterSetupTest, TheQueueChosenInTheDialogIsTheOneTheNextJobUses) {
  if (geteuid() != 0) GTEST_SKIP() << "starting a CUPS scheduler needs root";
  PrivateCups cups;
  ASSERT_EQ(cups.Start(), QString());
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioChosen")), QString());
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioDefault")), QString());

  QtPrinter printer;
  ASSERT_TRUE(printer.SelectPrinter());
  EXPECT_EQ(printer.Device().printerName(), u"TemirioDefault");

  PrinterDialogSeen seen;
  WhenPrinterDialogOpens({QStringLiteral("TemirioChosen"), {}, false}, seen);
  printer.ShowSetupDialog(nullptr);
  EXPECT_TRUE(seen.offered.contains(u"TemirioChosen")) << seen.offered.toStdString();
  EXPECT_EQ(printer.Device().printerName(), u"TemirioDefault");

  WhenPrinterDialogOpens({QStringLiteral("TemirioChosen"), {}, true}, seen);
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
