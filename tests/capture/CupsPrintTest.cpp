// A capture printed through a real CUPS scheduler onto the cups-pdf printer, or into the file
// chosen in the printer setup, and the page it produces, rendered back to pixels.
#include "DesktopTools.h"
#include "Bitmap.h"
#include "ErrorDisplay.h"
#include "FakeAudioOutput.h"
#include "FakeKeyGrabber.h"
#include "FakeProcessMemory.h"
#include "FakeMessageBoxes.h"
#include "FakeTrayIcon.h"
#include "PrintLayout.h"
#include "PrinterDialogDriver.h"
#include "PrivateCups.h"
#include "QtPrinter.h"
#include "ScreenGrabber.h"
#include "Unit2.h"
#include "WorkerPool.h"
#include "main.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace temirio {
namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 528;
constexpr int kMarker = 16;  // a yellow square in the capture's top-left corner
constexpr int kRenderDpi = 50;

// A red screen with the marker, so that the page shows where the capture's corner went.
class PatternScreen : public IScreenGrabber {
 public:
  TRect PrimaryScreen() override { return {0, 0, kWidth, kHeight}; }
  std::optional<TRect> ForegroundWindowFrame() override { return std::nullopt; }
  std::optional<TRect> ForegroundClientArea() override { return std::nullopt; }
  void Grab(const TRect& /*area*/, TBitmap& into) override {
    for (int y = 0; y < into.Height(); ++y) {
      for (int x = 0; x < into.Width(); ++x) {
        std::uint8_t* pixel = into.ScanLine(y) + 4 * x;
        const bool marker = x < kMarker && y < kMarker;
        pixel[0] = 0;  // blue
        pixel[1] = marker ? 255 : 0;  // green
        pixel[2] = 255;  // red
        pixel[3] = 0;
      }
    }
  }
};

QRect Bounds(const QImage& page, bool (*inside)(QRgb)) {
  QRect bounds;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (inside(page.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

bool Inked(QRgb c) { return qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240; }
bool Yellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }

// Dots of the printer as pixels of the rendered page.
int Rendered(int dots, int dpi) { return dots * kRenderDpi / dpi; }

// The first page of a PDF file as pixels.
QImage RenderedPage(const QString& pdf) {
  const QTemporaryDir folder;
  const QString prefix = folder.filePath(QStringLiteral("page"));
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kRenderDpi),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                       prefix},
          60000);
  return QImage(prefix + QStringLiteral(".png"));
}

// A resident program with a real printer object and a private CUPS scheduler that has no
// printer yet; every capture is also printed.
class CupsPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "starting a CUPS scheduler needs root: printing through a real CUPS is not "
                      "tested in this run";
    }
    ASSERT_EQ(cups.Start(), QString());
    // cups-pdf writes each job into the user's ~/PDF, named after the title and the job.
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    cupsPdfOutput = QDir(QFile::decodeName(user->pw_dir) + QStringLiteral("/PDF"));
    hadCupsPdfOutput = cupsPdfOutput->exists();
    window.CaptureSettings.SavePath = folder.path();
    window.CaptureSettings.SaveFileName = stem;
    window.CaptureSettings.Color = 5;
    window.CaptureSettings.Print = true;
  }
  void TearDown() override {
    if (!cupsPdfOutput) return;
    for (const QString& name : cupsPdfOutput->entryList({QStringLiteral("Temirio_%1*").arg(stem)})) {
      cupsPdfOutput->remove(name);
    }
    if (!hadCupsPdfOutput) QDir().rmdir(cupsPdfOutput->path());
  }

  void Capture() {
    RunGuarded(messages, [&] { window.HookHotKey1HotKey(nullptr, 1); });
  }
  QString Title(int number) const {
    return QStringLiteral("Temirio(%1%2)").arg(stem).arg(number);
  }
  // Presses "プリンタ設定" in the settings dialog and makes the choice in the printer dialog.
  PrinterDialogSeen ChooseInPrinterSetup(const PrinterDialogChoice& choice) {
    TCaptProp dialog(window);
    CaptProp = &dialog;
    const auto forget = qScopeGuard([] { CaptProp = nullptr; });
    dialog.show();
    PrinterDialogSeen seen;
    WhenPrinterDialogOpens(choice, seen);
    dialog.Button5->click();
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.refusal, QString());
    if (choice.queue.isEmpty() && !choice.asOpened) {
      EXPECT_TRUE(seen.fileEdit) << seen.offered.toStdString();
    }
    return seen;
  }

  // The file holds the capture's printout under `title`: one landscape page that Qt wrote itself,
  // the capture enlarged in its top-left corner.
  void ExpectFilePrintout(const QString& pdf, const QString& title) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf}, 60000);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Title: +") +
                                                 QRegularExpression::escape(title) + u'$',
                                                 QRegularExpression::MultilineOption)))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Pages: +1$"),
                                                 QRegularExpression::MultilineOption)))
        << info.toStdString();
    const QImage page = RenderedPage(pdf);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    const TPrinterCaps caps = printer.Caps();
    const int k = PrintRectangle(kWidth, kHeight, caps).right / kWidth;
    ASSERT_GE(k, 2);
    const QRect image = Bounds(page, Inked);
    const QRect marker = Bounds(page, Yellow);
    EXPECT_NEAR(image.width(), Rendered(kWidth * k, caps.dpiX), 2);
    EXPECT_NEAR(image.height(), Rendered(kHeight * k, caps.dpiY), 2);
    EXPECT_NEAR(marker.width(), Rendered(kMarker * k, caps.dpiX), 2);
    EXPECT_NEAR(marker.height(), Rendered(kMarker * k, caps.dpiY), 2);
    EXPECT_NEAR(marker.left(), image.left(), 1);
    EXPECT_NEAR(marker.top(), image.top(), 1);
    EXPECT_LE(image.left(), Rendered(caps.dpiX * 10 / 25, caps.dpiX));
    EXPECT_LE(image.top(), Rendered(caps.dpiY * 10 / 25, caps.dpiY));
  }

  PrivateCups cups;
  QTemporaryDir folder;
  FakeMessageBoxes messages;
  PatternScreen screen;
  QtPrinter printer;
  FakeTrayIcon tray;
  FakeDesktop desktop;
  FakeAudioOutput audio;
  FakeKeyGrabber keys;
  FakeProcessMemory memory;
  TWorkerPool workers{1};
  TCaptMain window{{messages, screen, tray, desktop, printer, audio, keys, memory, workers},
                   folder.filePath(QStringLiteral("t.ini"))};
  const QString stem = QStringLiteral("cupsprint%1_").arg(getpid());
  std::optional<QDir> cupsPdfOutput;
  bool hadCupsPdfOutput = false;
};

TEST_F(CupsPrintTest, PrintsEachCaptureOnALandscapePageOfTheDefaultPrinter) {
  // No printer at all: the capture is saved, then the error box tells why nothing printed.
  Capture();
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(stem + QStringLiteral("1.bmp"))));
  EXPECT_EQ(messages.Texts(), std::vector<QString>{QStringLiteral("デフォルト プリンタが存在しません.")});

  // A printer installed meanwhile is found by the same printer object.
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioPDF")), QString());
  messages.boxes.clear();
  Capture();
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(stem + QStringLiteral("2.bmp"))));
  EXPECT_TRUE(messages.boxes.empty());

  const QString title = Title(2);
  const auto job = cups.WaitForJob(QStringLiteral("TemirioPDF"), title, 120);
  if (!job) {
    std::string ended;
    for (const auto& other : cups.CompletedJobs(QStringLiteral("TemirioPDF"))) {
      ended += " " + other.name.toStdString() + " (" + other.state.toStdString() + ")";
    }
    FAIL() << "no finished job " << title.toStdString() << "; ended:" << ended << "\n"
           << cups.ErrorLog().toStdString();
  }
  EXPECT_EQ(job->state, QStringLiteral("completed")) << cups.ErrorLog().toStdString();
  // Qt hands the scheduler a landscape page: A4 lying on its side.
  EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {cups.SpoolFile(job->id)}, 60000)
                  .contains(QStringLiteral("842 x 595")));

  // The factor the printer's landscape page gives, and a sanity check of it: enlarged, and
  // inside the printable area, so that the whole capture shows on the page.
  const TPrinterCaps caps = printer.Caps();
  const TPrintRect rect = PrintRectangle(kWidth, kHeight, caps);
  const int k = rect.right / kWidth;
  ASSERT_GE(k, 2);
  ASSERT_EQ(rect, (TPrintRect{0, 0, kWidth * k, kHeight * k}));
  ASSERT_LE(rect.right * 254, caps.mmWidth * caps.dpiX * 10);
  ASSERT_LE(rect.bottom * 254, caps.mmHeight * caps.dpiY * 10);

  const QStringList found = cupsPdfOutput->entryList(
      {QStringLiteral("Temirio_%1*-job_%2.pdf").arg(stem).arg(job->id)}, QDir::Files);
  ASSERT_EQ(found.size(), 1) << cupsPdfOutput->path().toStdString();
  const QImage page = RenderedPage(cupsPdfOutput->filePath(found[0]));
  ASSERT_FALSE(page.isNull());

  // cups-pdf puts the landscape page on portrait paper, turned: the capture's top-left corner
  // lies at the sheet's bottom-left, its rows run up the sheet.
  EXPECT_GT(page.height(), page.width());
  const QRect image = Bounds(page, Inked);
  const QRect marker = Bounds(page, Yellow);
  EXPECT_NEAR(image.width(), Rendered(kHeight * k, caps.dpiY), 2);
  EXPECT_NEAR(image.height(), Rendered(kWidth * k, caps.dpiX), 2);
  EXPECT_NEAR(marker.width(), Rendered(kMarker * k, caps.dpiY), 2);
  EXPECT_NEAR(marker.height(), Rendered(kMarker * k, caps.dpiX), 2);
  EXPECT_NEAR(marker.left(), image.left(), 1);
  EXPECT_NEAR(marker.bottom(), image.bottom(), 1);
  // Only the printer's margin lies between the capture and the corner of the sheet.
  EXPECT_LE(image.left(), Rendered(caps.dpiY * 10 / 25, caps.dpiY));
  EXPECT_LE(page.height() - 1 - image.bottom(), Rendered(caps.dpiX * 10 / 25, caps.dpiX));
}

// The file output chosen in the printer setup, with no printer installed and beside a default
// printer: every later printout writes that file, and no queue gets a job.
class FileOutputTest : public CupsPrintTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileOutputTest, EveryLaterPrintoutWritesTheFileChosenInPrinterSetup) {
  const bool besideADefaultPrinter = GetParam();
  if (besideADefaultPrinter) {
    ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioDefault")), QString());
  }
  const QString pdf = folder.filePath(QStringLiteral("印刷 出力.pdf"));
  ChooseInPrinterSetup({{}, pdf, true});
  for (int number = 1; number <= 2; ++number) {
    SCOPED_TRACE(number);
    Capture();
    EXPECT_EQ(messages.Texts(), std::vector<QString>{});
    ExpectFilePrintout(pdf, Title(number));
  }
  // Opened again, the setup shows the file output, and confirming it as it is keeps it.
  const PrinterDialogSeen seen = ChooseInPrinterSetup({{}, {}, true, true});
  EXPECT_TRUE(seen.fileEdit) << seen.current.toStdString();
  EXPECT_EQ(seen.fileName, pdf);
  Capture();
  EXPECT_EQ(messages.Texts(), std::vector<QString>{});
  ExpectFilePrintout(pdf, Title(3));
  // A job is handed to the scheduler before the printout returns: one would be listed by now.
  if (besideADefaultPrinter) {
    EXPECT_TRUE(cups.AllJobs(QStringLiteral("TemirioDefault")).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(, FileOutputTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "BesideADefaultPrinter" : "WithNoPrinter";
                         });

TEST_F(CupsPrintTest, TheChoiceOfPrinterSetupHoldsForEveryPrintoutUntilTheNextChoice) {
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioChosen")), QString());
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioDefault")), QString());
  const QString chosen = QStringLiteral("TemirioChosen");
  const QString pdf = folder.filePath(QStringLiteral("chosen.pdf"));
  const auto printedOn = [&](const QString& queue, int number) {
    const auto job = cups.WaitForJob(queue, Title(number), 120);
    return job && job->state == u"completed";
  };

  // A queue other than the default; opened again, the setup shows it.
  ChooseInPrinterSetup({chosen, {}, true});
  EXPECT_EQ(ChooseInPrinterSetup({{}, {}, true, true}).current, chosen);
  Capture();
  EXPECT_TRUE(printedOn(chosen, 1)) << cups.ErrorLog().toStdString();

  // Then the file output instead.
  ChooseInPrinterSetup({{}, pdf, true});
  Capture();
  ExpectFilePrintout(pdf, Title(2));

  // A queue picked in the list but cancelled leaves the file output.
  ChooseInPrinterSetup({QStringLiteral("TemirioDefault"), {}, false});
  Capture();
  ExpectFilePrintout(pdf, Title(3));

  // And back to the queue: the file is left as it was.
  const auto contents = [&] {
    QFile file(pdf);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray third = contents();
  ChooseInPrinterSetup({chosen, {}, true});
  Capture();
  EXPECT_TRUE(printedOn(chosen, 4)) << cups.ErrorLog().toStdString();
  EXPECT_FALSE(third.isEmpty());
  EXPECT_EQ(contents(), third);

  EXPECT_EQ(messages.Texts(), std::vector<QString>{});
  EXPECT_EQ(cups.AllJobs(chosen).size(), 2u);
  EXPECT_TRUE(cups.AllJobs(QStringLiteral("TemirioDefault")).empty());
}

}  // namespace
}  // namespace temirio
