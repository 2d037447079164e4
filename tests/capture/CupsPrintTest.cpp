// A capture printed through a real CUPS scheduler onto the cups-pdf printer, and the page it
// produces, rendered back to pixels.
#include "DesktopTools.h"
#include "Bitmap.h"
#include "ErrorDisplay.h"
#include "FakeAudioOutput.h"
#include "FakeKeyGrabber.h"
#include "FakeProcessMemory.h"
#include "FakeMessageBoxes.h"
#include "FakeTrayIcon.h"
#include "PrintLayout.h"
#include "PrivateCups.h"
#include "QtPrinter.h"
#include "ScreenGrabber.h"
#include "main.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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

TEST(CupsPrintTest, PrintsEachCaptureOnALandscapePageOfTheDefaultPrinter) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "starting a CUPS scheduler needs root: printing through a real CUPS is not "
                    "tested in this run";
  }
  PrivateCups cups;
  ASSERT_EQ(cups.Start(), QString());
  qputenv("CUPS_SERVER", QFile::encodeName(cups.Server()));

  // cups-pdf writes each job into the user's ~/PDF, named after the title and the job.
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const QString outputPath = QFile::decodeName(user->pw_dir) + QStringLiteral("/PDF");
  const bool hadOutputFolder = QFileInfo::exists(outputPath);

  QTemporaryDir folder;
  FakeMessageBoxes messages;
  PatternScreen screen;
  QtPrinter printer;
  FakeTrayIcon tray;
  FakeDesktop desktop;
  FakeAudioOutput audio;
  FakeKeyGrabber keys;
  FakeProcessMemory memory;
  TCaptMain window({messages, screen, tray, desktop, printer, audio, keys, memory},
                   folder.filePath(QStringLiteral("t.ini")));
  const QString stem = QStringLiteral("cupsprint%1_").arg(getpid());
  window.CaptureSettings.SavePath = folder.path();
  window.CaptureSettings.SaveFileName = stem;
  window.CaptureSettings.Color = 5;
  window.CaptureSettings.Print = true;
  const auto capture = [&] {
    RunGuarded(messages, [&] { window.HookHotKey1HotKey(nullptr, 1); });
  };

  // No printer at all: the capture is saved, then the error box tells why nothing printed.
  capture();
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(stem + QStringLiteral("1.bmp"))));
  EXPECT_EQ(messages.Texts(), std::vector<QString>{QStringLiteral("デフォルト プリンタが存在しません.")});

  // A printer installed meanwhile is found by the same printer object.
  ASSERT_EQ(cups.AddPdfQueue(QStringLiteral("TemirioPDF")), QString());
  messages.boxes.clear();
  capture();
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(stem + QStringLiteral("2.bmp"))));
  EXPECT_TRUE(messages.boxes.empty());

  const QString title = QStringLiteral("Temirio(") + stem + QStringLiteral("2)");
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

  QDir output(outputPath);
  const QStringList found = output.entryList(
      {QStringLiteral("Temirio_%1*-job_%2.pdf").arg(stem).arg(job->id)}, QDir::Files);
  ASSERT_EQ(found.size(), 1) << output.path().toStdString();
  const QString pdf = output.filePath(found[0]);
  const QString prefix = folder.filePath(QStringLiteral("page"));
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kRenderDpi),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                       prefix},
          60000);
  QFile::remove(pdf);
  if (!hadOutputFolder) QDir().rmdir(outputPath);
  const QImage page(prefix + QStringLiteral(".png"));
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

}  // namespace
}  // namespace temirio
