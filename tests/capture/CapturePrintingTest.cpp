/*
 * Checks the way from a captured bitmap to a finished print job: the job title, the conversion to
 * a QImage, the order of the printer calls and the capture handler with printing switched on. The
 * first tests call PrintJobTitle, PrintableImage and PrintBitmap directly, with a FakePrinter that
 * records calls and jobs. The fixture tests press capture keys on a TCaptMain built over fake
 * services and a temporary folder, so that saved files, print jobs and message boxes can be
 * compared with each other. There, errors thrown on the way end up as message boxes.
 */
#include "CapturePrinting.h"

#include "Bitmap.h"
#include "ErrorDisplay.h"
#include "Exception.h"
#include "FakeServices.h"
#include "main.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

TEST(PrintJobTitleTest, IsTheFileStemAndNumberInParentheses) {
  EXPECT_EQ(PrintJobTitle(QStringLiteral("shot"), 5), QStringLiteral("Temirio(shot5)"));
  EXPECT_EQ(PrintJobTitle(QString(), 5), QStringLiteral("Temirio(5)"));
  EXPECT_EQ(PrintJobTitle(QStringLiteral("画面"), 12), QStringLiteral("Temirio(画面12)"));
}

// A 3 x 2 bitmap whose rows are given as bytes, with an optional colour table.
TBitmap MakeBitmap(TPixelFormat format, std::vector<std::vector<std::uint8_t>> rows,
                   std::vector<TRGBQuad> table = {}) {
  TBitmap bitmap(3, 2, format);
  // Both rows must be given, and neither may be longer than a scan line. A shorter row leaves the
  // rest of its line as the constructor made it, and the cases expect that rest to be zero: the
  // 16-bit row {0xFF, 0xFF} is one white pixel followed by two black ones.
  for (int y = 0; y < 2; ++y) std::copy(rows[y].begin(), rows[y].end(), bitmap.ScanLine(y));
  bitmap.SetColorTable(std::move(table));
  return bitmap;
}

struct ImageCase {
  const char* what;
  TBitmap bitmap;
  std::vector<QRgb> pixels;  // row by row
};

TEST(PrintableImageTest, KeepsEveryPixelsColourAtEachDepth) {
  // TRGBQuad lists blue, green, red, so {0, 0, 255, 0} is red, while qRgb below takes red first.
  const TRGBQuad black{0, 0, 0, 0}, white{255, 255, 255, 0};
  const TRGBQuad red{0, 0, 255, 0}, navy{128, 0, 0, 0}, lime{0, 255, 0, 0};
  // Entries that are not set stay zero and so are black, which the pixels with index 0 rely on.
  std::vector<TRGBQuad> sixteen(16);
  sixteen[1] = red;
  sixteen[4] = navy;
  sixteen[15] = white;
  std::vector<TRGBQuad> palette(256);
  palette[7] = red;
  palette[200] = lime;
  const QRgb R = qRgb(255, 0, 0), N = qRgb(0, 0, 128), L = qRgb(0, 255, 0);
  const QRgb W = qRgb(255, 255, 255), K = qRgb(0, 0, 0);

  const std::vector<ImageCase> cases{
      {"1 bit, first pixel in the high bit",
       MakeBitmap(TPixelFormat::pf1bit, {{0b10100000}, {0b01000000}}, {black, white}),
       {W, K, W, K, W, K}},
      {"4 bits, first pixel in the high nibble",
       MakeBitmap(TPixelFormat::pf4bit, {{0x14, 0xF0}, {0x0F, 0x10}}, sixteen),
       {R, N, W, K, W, R}},
      {"8 bits", MakeBitmap(TPixelFormat::pf8bit, {{7, 200, 0}, {200, 0, 7}}, palette),
       {R, L, K, L, K, R}},
      {"16 bits, 5-6-5 little-endian",
       MakeBitmap(TPixelFormat::pf16bit, {{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, {0xFF, 0xFF}}),
       {R, L, qRgb(0, 0, 255), W, K, K}},
      {"24 bits, blue green red",
       MakeBitmap(TPixelFormat::pf24bit, {{0, 0, 255, 0, 255, 0, 128, 0, 0}, {255, 255, 255}}),
       {R, L, N, W, K, K}},
      {"32 bits, fourth byte ignored",
       MakeBitmap(TPixelFormat::pf32bit, {{0, 0, 255, 0, 0, 255, 0, 0x55, 128, 0, 0, 0xFF}, {}}),
       {R, L, N, K, K, K}},
  };
  for (const ImageCase& c : cases) {
    const QImage image = PrintableImage(c.bitmap);
    ASSERT_EQ(image.size(), QSize(3, 2)) << c.what;
    for (int i = 0; i < 6; ++i) {
      // The index runs row by row: i = 4 is x = 1, y = 1. The mask drops the alpha byte, which
      // qRgb sets to 255, so only the colour counts.
      EXPECT_EQ(image.pixel(i % 3, i / 3) & 0xFFFFFF, c.pixels[i] & 0xFFFFFF)
          << c.what << ", pixel " << i;
    }
  }
}

TEST(PrintBitmapTest, PrintsOneLandscapeJobInOrder) {
  FakePrinter printer;
  PrintBitmap(printer, TBitmap(1024, 768), QStringLiteral("Temirio(shot5)"));

  const std::vector<std::string> calls(printer.calls.begin(), printer.calls.end());
  // Landscape before the page is measured, so that the factor is that of the landscape page.
  EXPECT_EQ(calls, (std::vector<std::string>{"SelectPrinter", "SetLandscape", "SetTitle", "Caps",
                                             "BeginDoc", "StretchDraw", "EndDoc"}));
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].title, QStringLiteral("Temirio(shot5)"));
  EXPECT_TRUE(printer.jobs[0].landscape);
  // Both sides grow by the same whole factor, 1024 x 5 = 5120 and 768 x 5 = 3840, so the picture
  // keeps its proportions.
  EXPECT_EQ(printer.jobs[0].rect, (TPrintRect{0, 0, 5120, 3840}));
  EXPECT_EQ(printer.jobs[0].image.size(), QSize(1024, 768));
  // The job has to be closed as well: a printer still marked as printing would turn down the next
  // capture.
  EXPECT_FALSE(printer.Printing());
}

TEST(PrintBitmapTest, ReportsWhyNoJobCanRun) {
  struct Case {
    const char* text;
    std::function<void(FakePrinter&)> setUp;
  };
  const std::vector<Case> cases{
      {"デフォルト プリンタが存在しません", [](FakePrinter& p) { p.installed = false; }},
      {"現在印刷中です", [](FakePrinter& p) { p.printing = true; }},
      {"選択したプリンタは有効ではありません", [](FakePrinter& p) { p.startsJobs = false; }},
  };
  for (const Case& c : cases) {
    FakePrinter printer;
    // Each case starts from a fresh printer and spoils one thing only, so the message can come
    // from no other cause.
    c.setUp(printer);
    try {
      PrintBitmap(printer, TBitmap(16, 16), QStringLiteral("Temirio(1)"));
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Exception& error) {
      // The text has no full stop at this level; the message box shows it with one added, as the
      // fixture tests below expect.
      EXPECT_EQ(error.Message(), QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(printer.jobs.empty()) << c.text;
  }
}

// Qt refuses an image whose lines pass 2^31 bits, as the 32-bit printable copy of this 4-bit
// bitmap would; the bitmap's own pixels are never touched, so they cost no memory.
TEST(PrintBitmapTest, AnImageThatCannotBeMadeIsReportedNotPrintedBlank) {
  // The width is 2^28 pixels. At 4 bits a line takes 2^30 bits and is still within the limit, but
  // at 32 bits it would take 2^33.
  const TBitmap huge(268435456, 1, TPixelFormat::pf4bit, TBitmap::Uninitialized{});
  FakePrinter printer;
  try {
    PrintBitmap(printer, huge, QStringLiteral("Temirio(1)"));
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("システム リソースが足りません"));
  }
  const std::vector<std::string> calls(printer.calls.begin(), printer.calls.end());
  // The list ends before BeginDoc: the image is made while no job is open yet, so its failure
  // leaves nothing to abort and no blank page.
  EXPECT_EQ(calls, (std::vector<std::string>{"SelectPrinter", "SetLandscape", "SetTitle", "Caps"}));
  EXPECT_TRUE(printer.jobs.empty());
}

// The capture handler with printing on, against fake services and a real folder.
class CapturePrintTest : public ::testing::Test {
 protected:
  // The window takes the services and a path in the folder, so it is declared after both; members
  // are built in the order of their declaration.
  CapturePrintTest() : window(services.Services(), folder.filePath(QStringLiteral("t.ini"))) {
    window.CaptureSettings.SavePath = folder.path();
    window.CaptureSettings.SaveFileName = QStringLiteral("shot");
    window.CaptureSettings.Color = 5;
    window.CaptureSettings.Print = true;
  }
  void Capture(int index) {
    // The error is caught here and shown in a fake box, so a test goes on after a failed print and
    // can look at the saved file.
    RunGuarded(services.messages, [&] { window.HookHotKey1HotKey(nullptr, index); });
  }
  bool Saved(const char* name) const { return QFileInfo::exists(folder.filePath(name)); }

  QTemporaryDir folder;
  FakeServices services;
  TCaptMain window;
};

TEST_F(CapturePrintTest, PrintsEveryCaptureUnderItsNumber) {
  for (int index : {1, 2, 3, 4, 5}) Capture(index);
  // Five keys give three jobs, since 4 and 5 are timer keys that capture nothing and use up no
  // number.
  ASSERT_EQ(services.printer.jobs.size(), 3u);
  EXPECT_EQ(services.printer.jobs[0].title, QStringLiteral("Temirio(shot1)"));
  EXPECT_EQ(services.printer.jobs[2].title, QStringLiteral("Temirio(shot3)"));
  // The 64 x 48 screen at 600 dpi on 280 x 190 mm: factor 95.
  EXPECT_EQ(services.printer.jobs[0].rect, (TPrintRect{0, 0, 6080, 4560}));
  EXPECT_TRUE(services.messages.boxes.empty());
}

TEST_F(CapturePrintTest, PrintsNothingWithPrintingOff) {
  window.CaptureSettings.Print = false;
  Capture(1);
  EXPECT_TRUE(Saved("shot1.bmp"));
  // With printing off the printer is not even selected, so a machine without one gives no error.
  EXPECT_TRUE(services.printer.calls.empty());
}

TEST_F(CapturePrintTest, SavesTheFileBeforeReportingAMissingPrinter) {
  services.printer.installed = false;
  Capture(1);
  EXPECT_TRUE(Saved("shot1.bmp"));
  ASSERT_EQ(services.messages.boxes.size(), 1u);
  EXPECT_EQ(services.messages.boxes[0].text, QStringLiteral("デフォルト プリンタが存在しません."));
  EXPECT_EQ(services.messages.boxes[0].icon, MessageIcon::Error);
}

TEST_F(CapturePrintTest, ACaptureDuringAPrintoutIsSavedButNotPrinted) {
  bool nested = false;
  services.printer.whileDrawing = [&] {
    // The flag stops the hook from nesting without end: if the inner capture were printed by
    // mistake, its drawing would run the hook again.
    if (nested) return;
    nested = true;
    // This capture runs inside the drawing of the first one. It takes number 2, is saved, and then
    // meets a busy printer; its own RunGuarded catches that error, so it does not unwind through
    // the outer job, which finishes as shot1.
    Capture(1);
  };
  Capture(1);
  EXPECT_TRUE(Saved("shot1.bmp"));
  EXPECT_TRUE(Saved("shot2.bmp"));
  EXPECT_EQ(services.messages.Texts(), std::vector<QString>{QStringLiteral("現在印刷中です.")});
  ASSERT_EQ(services.printer.jobs.size(), 1u);
  EXPECT_EQ(services.printer.jobs[0].title, QStringLiteral("Temirio(shot1)"));
}

}  // namespace
}  // namespace temirio
