#include "ErrorDisplay.h"
#include "FakeServices.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

const QString kNoWindowPlaces = QStringLiteral("ウィンドウの位置がわかりません");
const QString kNoKeys = QStringLiteral("キー設定で割り当ててください");

// A desktop that cannot do some capture kinds: the main window is made once the fakes say so,
// as the program makes it once its back end is chosen.
class RefusedCaptureTest : public ::testing::Test {
 protected:
  TCaptMain& Start(const char* hotKeys) {
    WriteFile(dir.filePath(QStringLiteral("temirio.ini")), QByteArray("[HotKey]\r\n") + hotKeys);
    main = std::make_unique<TCaptMain>(fakes.Services(), dir.filePath(QStringLiteral("temirio.ini")));
    main->CaptureSettings.SavePath = dir.path();
    main->LoadSettings();
    main->CaptureSettings.SavePath = dir.path();
    main->CaptureSettings.SaveFileName = QStringLiteral("shot");
    return *main;
  }
  QStringList Captures() const {
    return QDir(dir.path()).entryList({QStringLiteral("shot*")}, QDir::Files, QDir::Name);
  }
  void Capture(int index) {
    RunGuarded(fakes.messages, [&] { main->HookHotKey1HotKey(nullptr, index); });
  }

  QTemporaryDir dir;
  FakeServices fakes;
  std::unique_ptr<TCaptMain> main;
};

// No whole-screen file for a window key: with no window in front the whole screen would stand
// in, but a kind the desktop cannot do is refused before anything is grabbed.
TEST_F(RefusedCaptureTest, ARefusedKindIsNeitherGrabbedNorStoodInFor) {
  fakes.screen.refusals[TCaptureKind::WindowFrame] = kNoWindowPlaces;
  fakes.screen.refusals[TCaptureKind::ClientArea] = kNoWindowPlaces;
  TCaptMain& started = Start("DeskCapt=Ctrl+Alt+A\r\nActiveWindow=Ctrl+Alt+W\r\n");
  EXPECT_EQ(started.HookHotKey1.RegisterResult(1), TGrabResult::Grabbed);
  EXPECT_EQ(started.HookHotKey1.RegisterResult(2), TGrabResult::NotPossibleHere);
  EXPECT_EQ(started.HookHotKey1.NotPossibleReason(2), kNoWindowPlaces);
  ASSERT_EQ(fakes.keys.grabs.size(), 1u);
  EXPECT_EQ(fakes.keys.grabs[0].combination, (TKeyCombination{'A', false, true, true}));

  for (const int index : {2, 3}) Capture(index);
  EXPECT_TRUE(fakes.screen.grabs.empty());
  EXPECT_TRUE(Captures().isEmpty());
  ASSERT_EQ(fakes.messages.boxes.size(), 2u);
  EXPECT_EQ(fakes.messages.boxes[0].text, kNoWindowPlaces + u'.');
  EXPECT_EQ(fakes.messages.boxes[0].icon, MessageIcon::Error);

  Capture(1);
  EXPECT_EQ(Captures(), QStringList{QStringLiteral("shot1.bmp")});
}

// Without the whole screen, the timers' keys are refused too: they capture the whole screen.
TEST_F(RefusedCaptureTest, WithoutTheWholeScreenNothingCapturesAndTheTimersAreRefused) {
  for (const TCaptureKind kind :
       {TCaptureKind::WholeScreen, TCaptureKind::WindowFrame, TCaptureKind::ClientArea}) {
    fakes.screen.refusals[kind] = QStringLiteral("画面を取り込めません");
  }
  TCaptMain& started = Start("DeskCapt=Ctrl+Alt+A\r\nDelay=Ctrl+Alt+D\r\nSequence=Ctrl+Alt+S\r\n");
  for (const int index : {1, 4, 5}) {
    EXPECT_EQ(started.HookHotKey1.RegisterResult(index), TGrabResult::NotPossibleHere) << index;
  }
  EXPECT_TRUE(fakes.keys.grabs.empty());
  for (const int index : {1, 2, 3}) Capture(index);
  EXPECT_TRUE(fakes.screen.grabs.empty());
  EXPECT_TRUE(Captures().isEmpty());
  EXPECT_EQ(fakes.messages.boxes.size(), 3u);
}

TEST_F(RefusedCaptureTest, TheStartLinesNameTheStoredHotKeysByReason) {
  fakes.keys.notPossibleReason = kNoKeys;
  fakes.screen.refusals[TCaptureKind::WindowFrame] = kNoWindowPlaces;
  fakes.screen.refusals[TCaptureKind::ClientArea] = kNoWindowPlaces;
  // Delay is not stored: it asks for nothing and is not named.
  TCaptMain& started = Start(
      "DeskCapt=Ctrl+Alt+A\r\nActiveWindow=Ctrl+Alt+W\r\nActiveClientWindow=Ctrl+Alt+C\r\n"
      "Sequence=Ctrl+Alt+S\r\n");
  EXPECT_EQ(started.NotPossibleHotKeyLines(),
            QStringList({QStringLiteral("ホットキー「デスクトップ」「連続キャプチャ」を登録できません: ") + kNoKeys,
                         QStringLiteral("ホットキー「アクティブウィンドウ」「アクティブウィンドウのクライアント"
                                        "領域」を登録できません: ") +
                             kNoWindowPlaces}));
}

// A desktop that serves every kind prints nothing, even for a key another program holds: that
// one is the dialog's to show.
TEST_F(RefusedCaptureTest, NoStartLineWhereTheDesktopServesEveryKind) {
  fakes.keys.heldElsewhere.push_back({'A', false, true, true});
  TCaptMain& started = Start("DeskCapt=Ctrl+Alt+A\r\nActiveWindow=Ctrl+Alt+W\r\n");
  EXPECT_EQ(started.HookHotKey1.RegisterResult(1), TGrabResult::HeldByOtherProgram);
  EXPECT_TRUE(started.NotPossibleHotKeyLines().isEmpty());
}

}  // namespace
}  // namespace temirio
