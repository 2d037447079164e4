#include "CaptureNumbering.h"
#include "ErrorDisplay.h"
#include "ImageFile.h"
#include "Exception.h"
#include "FakeServices.h"
#include "ImageDecoders.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>

#include <unistd.h>

namespace temirio {
namespace {

class CapturePipelineTest : public ::testing::Test {
 protected:
  CapturePipelineTest() {
    main.CaptureSettings.SavePath = dir.path();
    main.CaptureSettings.SaveFileName = QStringLiteral("shot");
    main.CaptureSettings.Color = 4;
  }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
  // Every entry, links that lead nowhere included.
  QStringList Entries(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
  }
  void Touch(const QString& name) { WriteFile(dir.filePath(name), {}); }
  // Runs a capture as the hotkey component does, its error going to the error box.
  void Capture() { RunGuarded(fakes.messages, [&] { main.HookHotKey1HotKey(nullptr, 1); }); }

  QTemporaryDir dir;
  FakeServices fakes;
  TCaptMain main{fakes.Services(), dir.filePath(QStringLiteral("temirio.ini"))};
};

TEST_F(CapturePipelineTest, NumbersCapturesAcrossKindsAndFormats) {
  main.HookHotKey1HotKey(nullptr, 1);
  main.HookHotKey1HotKey(nullptr, 2);
  main.HookHotKey1HotKey(nullptr, 3);
  EXPECT_EQ(Files(), QStringList({"shot1.bmp", "shot2.bmp", "shot3.bmp"}));
  EXPECT_EQ(main.CaptureCount, 3);
}

// Numbers go on after the highest one in use, so that a newer capture never sorts before an
// older one and no capture of an earlier run is replaced.
TEST_F(CapturePipelineTest, GoesOnAfterTheHighestNumberInUse) {
  Touch(QStringLiteral("shot1.bmp"));
  Touch(QStringLiteral("shot3.jpg"));
  Touch(QStringLiteral("shot10.txt"));
  Touch(QStringLiteral("other7.bmp"));
  main.HookHotKey1HotKey(nullptr, 1);
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(main.CaptureCount, 5);
  EXPECT_EQ(Files(), QStringList({"other7.bmp", "shot1.bmp", "shot10.txt", "shot3.jpg",
                                  "shot4.bmp", "shot5.bmp"}));
}

// A link, dangling or not, and a folder hold their numbers like files: a capture never follows
// a link out of its folder. Entries that appear after the folder was listed count as well.
TEST_F(CapturePipelineTest, EveryDirectoryEntryHoldsItsNumber) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
  const QString target = dir.filePath(QStringLiteral("elsewhere/target.bmp"));
  ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("shot1.bmp"))));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shot2.jpg")));
  main.HookHotKey1HotKey(nullptr, 1);
  ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("shot4.bmp"))));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shot5.jpg")));
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(Files(), QStringList({"shot3.bmp", "shot6.bmp"}));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("shot4.bmp"))).isSymLink());
}

// A numbering that saw nothing stands in for a file made between numbering and creation.
TEST_F(CapturePipelineTest, ANameTakenMeanwhileMovesOnToTheNextNumber) {
  WriteFile(dir.filePath(QStringLiteral("shot1.bmp")), "theirs");
  main.Numbering = TCaptureNumbering({[](const QString&) { return QStringList(); },
                                      [](const QString&) { return false; }});
  Capture();
  EXPECT_TRUE(fakes.messages.boxes.empty());
  EXPECT_EQ(main.CaptureCount, 2);
  EXPECT_EQ(Files(), QStringList({"shot1.bmp", "shot2.bmp"}));
  EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("shot1.bmp"))), "theirs");
}

// Another program takes the name while the capture is written: the capture moves on to the next
// number when it is linked, and their file is kept.
TEST_F(CapturePipelineTest, ANameTakenWhileTheFileIsWrittenMovesOnToTheNextNumber) {
  static QString takenName;
  takenName = dir.filePath(QStringLiteral("shot1.bmp"));
  imageFileTestHooks.step = [](const char* what) {
    if (std::strcmp(what, "wrote") == 0 && !QFileInfo::exists(takenName)) {
      WriteFile(takenName, "theirs");
    }
  };
  Capture();
  imageFileTestHooks.step = nullptr;
  EXPECT_TRUE(fakes.messages.boxes.empty()) << fakes.messages.Texts().front().toStdString();
  EXPECT_EQ(main.CaptureCount, 2);
  EXPECT_EQ(Entries(dir.path()), QStringList({"shot1.bmp", "shot2.bmp"}));
  EXPECT_EQ(ReadFile(takenName), "theirs");
  EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("shot2.bmp"))).size(), 54 + 64 * 48 * 3);
}

// The folder is listed when a base is first used or changes, never again for each capture.
TEST_F(CapturePipelineTest, AFolderOfThousandsOfCapturesIsListedOnce) {
  for (int number = 1; number <= 2000; ++number) {
    Touch(QStringLiteral("shot%1.%2").arg(number).arg(number % 3 == 0 ? "jpg" : "bmp"));
  }
  int listings = 0;
  const TNumberingFileSystem real = RealNumberingFileSystem();
  main.Numbering = TCaptureNumbering({[&](const QString& folder) {
                                        ++listings;
                                        return real.listFolder(folder);
                                      },
                                      real.entryExists});
  for (int i = 0; i < 1000; ++i) main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(listings, 1);
  EXPECT_EQ(main.CaptureCount, 3000);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("shot2001.bmp"))));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("shot3000.bmp"))));
  EXPECT_EQ(Files().size(), 3000);

  main.CaptureSettings.SaveFileName = QStringLiteral("other");
  main.HookHotKey1HotKey(nullptr, 1);
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(listings, 2);
  main.CaptureSettings.SaveFileName = QStringLiteral("shot");
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(listings, 3);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("shot3003.bmp"))));
}

// A NUL would cut the name short and send every capture to one file; the name is refused whole.
TEST_F(CapturePipelineTest, ANameWithANulIsRefusedWhole) {
  const QString nul(QChar(u'\0'));
  struct Case {
    QString savePath, saveFileName;
  };
  for (const Case& c : {Case{dir.path(), QStringLiteral("sh") + nul + QStringLiteral("ot")},
                        Case{dir.path() + nul + QStringLiteral("x"), QStringLiteral("shot")}}) {
    fakes.messages.boxes.clear();
    main.CaptureSettings.SavePath = c.savePath;
    main.CaptureSettings.SaveFileName = c.saveFileName;
    Capture();
    Capture();
    const QString base = CaptureFileBase(c.savePath, c.saveFileName).replace(nul, QChar(u'\u2400'));
    EXPECT_EQ(fakes.messages.Texts(),
              (std::vector<QString>{
                  QStringLiteral("ファイル %1%2.bmp を作成できません.").arg(base).arg(main.CaptureCount - 1),
                  QStringLiteral("ファイル %1%2.bmp を作成できません.").arg(base).arg(main.CaptureCount)}));
    EXPECT_TRUE(Entries(dir.path()).isEmpty()) << Entries(dir.path()).join(' ').toStdString();
  }
}

// On a full disk a capture is cut off, or left empty, under its name: neither stays to pass
// for a picture. The numbers stay used, and the error is shown each time.
TEST_F(CapturePipelineTest, AFullDiskLeavesNoCutOffCapture) {
  const QString disk = dir.filePath(QStringLiteral("disk"));
  const SmallDisk smallDisk(disk);
  SKIP_WITHOUT_A_SMALL_DISK(smallDisk);
  main.CaptureSettings.SavePath = disk;

  // Two pages left: the 9270 bytes of a 64 x 48 24-bit BMP are cut off at 8192.
  const QString filler = disk + QStringLiteral("/filler");
  const qint64 size = SmallDisk::FillUp(filler);
  ASSERT_GT(size, 8192);
  ASSERT_EQ(::truncate(QFile::encodeName(filler).constData(), size - 8192), 0);
  Capture();
  // Nothing left at all: the JPEG file is made, and not one byte of it can be written.
  ASSERT_GT(SmallDisk::FillUp(filler), 0);
  main.CaptureSettings.SaveType = TSaveType::JPG;
  Capture();
  EXPECT_EQ(Entries(disk), QStringList({"filler"}));
  EXPECT_EQ(fakes.messages.Texts(),
            (std::vector<QString>(
                2, QStringLiteral("ストリームへの書き込みエラー. (ディスクに十分な空き領域がありません)"))));

  ASSERT_TRUE(QFile::remove(filler));
  Capture();
  EXPECT_EQ(Entries(disk), QStringList({"shot3.jpg"}));
  EXPECT_EQ(fakes.messages.boxes.size(), 2u);
}

// A stem of 90 kanji is 270 bytes, over the 255 a name may have: the box says so.
TEST_F(CapturePipelineTest, ANameTooLongForTheSystemSaysWhy) {
  main.CaptureSettings.SaveFileName = QString(90, QChar(u'漢'));
  Capture();
  EXPECT_EQ(fakes.messages.Texts(),
            std::vector<QString>{QStringLiteral("ファイル %1/%2%3.bmp を作成できません. (名前が長すぎます)")
                                     .arg(dir.path(), main.CaptureSettings.SaveFileName)
                                     .arg(main.CaptureCount)});
  EXPECT_TRUE(Entries(dir.path()).isEmpty()) << Entries(dir.path()).join(' ').toStdString();
}

TEST_F(CapturePipelineTest, TheTimerKeysCaptureNothing) {
  main.HookHotKey1HotKey(nullptr, 4);
  main.HookHotKey1HotKey(nullptr, 5);
  main.HookHotKey1HotKey(nullptr, 0);
  main.HookHotKey1HotKey(nullptr, 6);
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_EQ(main.CaptureCount, 0);
  EXPECT_TRUE(fakes.screen.grabs.empty());
}

TEST_F(CapturePipelineTest, AFailedSaveLeavesAGapInTheNumbering) {
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  EXPECT_THROW(main.HookHotKey1HotKey(nullptr, 1), Exception);
  main.CaptureSettings.SavePath = dir.path();
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(Files(), QStringList({"shot2.bmp"}));
}

// The grab borrows the grabber's buffer; the conversion reads it there, and at a depth that
// converts nothing the image copies it before the save. Either way the file holds the screen.
TEST_F(CapturePipelineTest, ACaptureReadsItsGrabWhereTheGrabberLendsIt) {
  fakes.screen.pixel = 0x00123456;
  for (const int color : {4, 9}) {
    SCOPED_TRACE(color);
    main.CaptureSettings.Color = color;
    main.HookHotKey1HotKey(nullptr, 1);
    const std::vector<std::uint8_t> file =
        ReadFileBytes(dir.filePath(QStringLiteral("shot%1.bmp").arg(main.CaptureCount)));
    ASSERT_EQ(file.size(), 54u + 64u * 48u * (color == 4 ? 3u : 4u));
    // The first and the last pixel of the rows, blue first.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.begin() + 57),
              (std::vector<std::uint8_t>{0x56, 0x34, 0x12}));
    const std::size_t last = file.size() - (color == 4 ? 3 : 4);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + last, file.begin() + last + 3),
              (std::vector<std::uint8_t>{0x56, 0x34, 0x12}));
  }
}

// A JPEG capture at 24 or 32 bits is encoded from the borrowed grab itself; its printout is of
// the image at the chosen depth, with pixels of its own, so that a grab while it prints (a
// nested capture overwrites the lent buffer) changes neither the file nor the printout.
TEST_F(CapturePipelineTest, AJpegAtTwentyFourOrThirtyTwoBitsIsEncodedFromTheGrabItself) {
  fakes.screen.pixel = 0x00203040;
  main.CaptureSettings.SaveType = TSaveType::JPG;
  main.CaptureSettings.Print = true;
  fakes.printer.whileDrawing = [&] { fakes.screen.Scribble(); };
  for (const auto& [color, printed] : {std::pair{4, QImage::Format_BGR888},
                                       std::pair{5, QImage::Format_RGB32}}) {
    SCOPED_TRACE(color);
    main.CaptureSettings.Color = color;
    main.HookHotKey1HotKey(nullptr, 1);
    const TDecodedImage file =
        DecodeWithQt(dir.filePath(QStringLiteral("shot%1.jpg").arg(main.CaptureCount)));
    ASSERT_EQ(file.width, 64);
    for (std::size_t at = 0; at < file.rgb.size(); at += 3) {
      ASSERT_NEAR(file.rgb[at], 0x20, 2);
      ASSERT_NEAR(file.rgb[at + 1], 0x30, 2);
      ASSERT_NEAR(file.rgb[at + 2], 0x40, 2);
    }
    const QImage& image = fakes.printer.jobs.back().image;
    EXPECT_EQ(image.format(), printed);
    EXPECT_EQ(image.pixel(63, 47), qRgb(0x20, 0x30, 0x40));
  }
}

// The workers are woken by the press, before the grab, so that they are running when its pixels
// come; they sleep again once the last bands are done, before the file's bytes are written, and
// stay asleep for a printout and after a failed save.
TEST_F(CapturePipelineTest, ThePressWakesTheWorkersUntilTheLastBandsAreDone) {
  std::vector<bool> awakeAtTheGrabs;
  fakes.screen.onGrab = [&] { awakeAtTheGrabs.push_back(fakes.workers.Awake()); };
  static std::vector<bool> awakeAtTheWrites;
  static TWorkerPool* workers;
  workers = &fakes.workers;
  awakeAtTheWrites.clear();
  imageFileTestHooks.step = [](const char* what) {
    if (std::strcmp(what, "wrote") == 0) awakeAtTheWrites.push_back(workers->Awake());
  };
  const auto noHooks = qScopeGuard([] { imageFileTestHooks = {}; });
  std::vector<bool> awakeWhilePrinting;
  fakes.printer.whileDrawing = [&] { awakeWhilePrinting.push_back(fakes.workers.Awake()); };
  main.CaptureSettings.Print = true;
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_FALSE(fakes.workers.Awake());
  main.CaptureSettings.Print = false;
  main.CaptureSettings.SaveType = TSaveType::JPG;
  main.HookHotKey1HotKey(nullptr, 3);
  EXPECT_FALSE(fakes.workers.Awake());
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  EXPECT_THROW(main.HookHotKey1HotKey(nullptr, 2), Exception);
  EXPECT_FALSE(fakes.workers.Awake());
  main.HookHotKey1HotKey(nullptr, 4);  // the delay key grabs nothing and wakes nobody
  EXPECT_FALSE(fakes.workers.Awake());
  EXPECT_EQ(awakeAtTheGrabs, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(awakeAtTheWrites, (std::vector<bool>{false, false}));
  EXPECT_EQ(awakeWhilePrinting, (std::vector<bool>{false}));
}

// What keeps captures quick (the grabber's shared memory) and the memory the program no longer
// uses are given back a minute after the last capture, and every capture starts that minute anew.
TEST_F(CapturePipelineTest, AMinuteAfterTheLastCaptureTheGrabberRests) {
  EXPECT_EQ(main.IdleTimer.Interval(), 0);
  main.HookHotKey1HotKey(nullptr, 4);  // the delay key captures nothing
  EXPECT_EQ(main.IdleTimer.Interval(), 0);
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 60 * 1000);
  main.IdleTimer.OnTimer();
  EXPECT_EQ(fakes.screen.rests, 1);
  EXPECT_EQ(fakes.memory.givenBack, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 0);
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 60 * 1000);
}

// The modifier of a hotkey comes before its key: at the start and after a rest it has the grabber
// fill its buffer again and a worker take back the memory the capture will write (the converted
// image, or a JPEG's band buffers), once until the next rest, which comes a minute later. A
// press after a rest with no modifier seen takes the memory back beside the grab.
TEST_F(CapturePipelineTest, AModifierOfAHotKeyAfterARestTakesBackWhatTheCaptureNeeds) {
  using TTaken = std::vector<std::pair<std::size_t, std::size_t>>;
  const std::size_t bmp24 = 64 * 3 * 48, bmp8 = 64 * 48, jpeg = 64 * 48;
  fakes.keys.OnHotKeyMayFollow();
  fakes.keys.OnHotKeyMayFollow();
  EXPECT_EQ(fakes.screen.wakes, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 60 * 1000);
  main.HookHotKey1HotKey(nullptr, 1);
  main.IdleTimer.OnTimer();
  EXPECT_EQ(fakes.memory.takenBack, (TTaken{{bmp24, 0}}));

  main.CaptureSettings.Color = 2;
  main.HookHotKey1HotKey(nullptr, 1);  // no modifier seen first
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(fakes.screen.wakes, 1);
  EXPECT_EQ(fakes.memory.takenBack, (TTaken{{bmp24, 0}, {bmp8, 0}}));

  main.IdleTimer.OnTimer();
  main.CaptureSettings.SaveType = TSaveType::JPG;
  main.CaptureSettings.Color = 4;
  fakes.keys.OnHotKeyMayFollow();
  main.IdleTimer.OnTimer();  // no capture came
  EXPECT_EQ(fakes.screen.wakes, 2);
  EXPECT_EQ(fakes.memory.takenBack, (TTaken{{bmp24, 0}, {bmp8, 0}, {0, jpeg}}));
  EXPECT_EQ(fakes.screen.rests, 3);
  EXPECT_EQ(Files(), QStringList({"shot1.bmp", "shot2.bmp", "shot3.bmp"}));
}

// A program that is started and then left alone also gives back what only its start-up needed.
TEST_F(CapturePipelineTest, AMinuteAfterTheStartTheMemoryIsGivenBack) {
  WriteFile(dir.filePath(QStringLiteral("temirio.ini")), "[Prop]\nColor=2\n");
  main.FormCreate();
  EXPECT_EQ(main.IdleTimer.Interval(), 60 * 1000);
  main.IdleTimer.OnTimer();
  EXPECT_EQ(fakes.memory.givenBack, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 0);
}

TEST(CaptureFileBase, UsesTheNameUnchanged) {
  EXPECT_EQ(CaptureFileBase(QStringLiteral("/capt"), QStringLiteral("shot")), QStringLiteral("/capt/shot"));
  EXPECT_EQ(CaptureFileBase(QStringLiteral("/capt/"), QStringLiteral("shot")), QStringLiteral("/capt//shot"));
  EXPECT_EQ(CaptureFileBase(QString(), QStringLiteral("shot")), QStringLiteral("shot"));
  EXPECT_EQ(CaptureFileBase(QString(), QString()), QString());
}

TEST(HighestCaptureNumber, ReadsTheNumbersOfTheStemsCaptureNames) {
  const QStringList names{"shot1.bmp",    "shot12.jpg",  "shot30.png", "shotx.bmp",
                          "Shot40.bmp",   "shot.bmp",    "shot50.bmp.bak", "shot60.BMP",
                          "other99.bmp",  "shot2147483647.bmp", "shot99999999999.jpg",
                          "shot-70.bmp",  "shot 80.bmp", "7.jpg"};
  struct Case {
    const char* stem;
    int highest;
  };
  for (const Case& c : {Case{"shot", 12}, Case{"shot1", 2}, Case{"other", 99}, Case{"", 7},
                        Case{"none", 0}}) {
    EXPECT_EQ(HighestCaptureNumber(names, QString::fromUtf8(c.stem)), c.highest) << c.stem;
  }
  EXPECT_EQ(HighestCaptureNumber({}, QStringLiteral("shot")), 0);
}

TEST(NextCaptureNumber, MovesOnPastNumbersInUseWithEitherExtension) {
  const QStringList taken{"a1.bmp", "a2.jpg", "a3.bmp", "a5.jpg"};
  const auto exists = [&](const QString& name) { return taken.contains(name); };
  EXPECT_EQ(NextCaptureNumber(0, QStringLiteral("a"), exists), 4);
  EXPECT_EQ(NextCaptureNumber(4, QStringLiteral("a"), exists), 6);
  EXPECT_EQ(NextCaptureNumber(0, QStringLiteral("b"), exists), 1);
}

// The numbers end at the largest int, which stays the answer instead of running over.
TEST(NextCaptureNumber, StopsAtTheLastNumber) {
  const auto allTaken = [](const QString&) { return true; };
  EXPECT_EQ(NextCaptureNumber(INT_MAX - 2, QStringLiteral("a"), allTaken), INT_MAX);
  EXPECT_EQ(NextCaptureNumber(INT_MAX, QStringLiteral("a"), allTaken), INT_MAX);
}

TEST(GrabImage, TakesTheRequestedAreaAndTheScreenWhenNoWindowIsInFront) {
  FakeScreenGrabber screen;
  screen.screen = {0, 0, 40, 30};
  EXPECT_EQ(GrabImage(screen, 2)->Width(), 40);  // no window in front: the desktop
  screen.frame = TRect{5, 6, 20, 10};
  screen.client = TRect{7, 20, 16, 0};  // a window without client area
  const auto frame = GrabImage(screen, 2);
  EXPECT_EQ(frame->Width(), 20);
  EXPECT_EQ(frame->Height(), 10);
  EXPECT_EQ(frame->PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_TRUE(GrabImage(screen, 3)->Empty());
  EXPECT_TRUE(GrabImage(screen, 4)->Empty());
  EXPECT_EQ(screen.grabs, (std::vector<TRect>{{0, 0, 40, 30}, {5, 6, 20, 10}}));
}

}  // namespace
}  // namespace temirio
