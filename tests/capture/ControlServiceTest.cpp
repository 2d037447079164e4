/*
 * Drives TControlService, the remote side of the main window, on fake desktop services. A request
 * returns a TControlAnswer with a result, a text and possibly a "then" step; whatever would keep
 * the caller waiting, such as a message box, the modal dialog or the closing, is left to that
 * step, which the tests run by hand. Service and window share one state, so a pause or an open
 * dialog set on one side is seen on the other. The tests therefore look at the answer first, and
 * at the window, the files and the fakes afterwards.
 */
#include "ControlService.h"

#include "FakeServices.h"
#include "TestFiles.h"
#include "FakeSettingsDialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

class ControlServiceTest : public ::testing::Test {
 protected:
  ControlServiceTest() {
    main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("shots"));
    main.CaptureSettings.SaveFileName = QStringLiteral("shot");
    // Captures need an existing folder: with a missing one they fail, as the failed capture test
    // below relies on.
    QDir(dir.path()).mkdir(QStringLiteral("shots"));
    service.OnPausedChanged = [this](bool paused) { pauseReports.push_back(paused); };
  }
  // CaptProp is a global that tests point at dialogs on their own stack. Clearing it here also
  // covers a test that an ASSERT left early, so the next one does not start with a stale pointer.
  ~ControlServiceTest() override { CaptProp = nullptr; }
  QStringList Shots() const {
    return QDir(main.CaptureSettings.SavePath).entryList(QDir::Files, QDir::Name);
  }

  QTemporaryDir dir;
  FakeServices fakes;
  TCaptMain main{fakes.Services(), dir.filePath(QStringLiteral("temirio.ini"))};
  TControlService service{main};
  std::vector<bool> pauseReports;
};

// The answer comes after the file is written, and each kind does what its hotkey does.
TEST_F(ControlServiceTest, EachCaptureKindDoesWhatItsHotkeyDoes) {
  // Frame, client area and screen are different rectangles, so the recorded grabs tell which one
  // each kind took.
  fakes.screen.frame = TRect{4, 4, 20, 10};
  fakes.screen.client = TRect{6, 8, 16, 4};
  for (const int kind : {1, 2, 3}) {
    const TControlAnswer answer = service.Capture(kind);
    EXPECT_EQ(answer.result, TControlResult::Done) << kind;
    EXPECT_FALSE(answer.then) << kind;
  }
  EXPECT_EQ(Shots(), QStringList({"shot1.bmp", "shot2.bmp", "shot3.bmp"}));
  EXPECT_EQ(fakes.screen.grabs,
            (std::vector<TRect>{fakes.screen.screen, *fakes.screen.frame, *fakes.screen.client}));

  // Kind 4 only starts the delay timer, and kind 5 switches the sequence: the first call starts
  // it, the second stops it.
  EXPECT_EQ(service.Capture(4).result, TControlResult::Done);
  EXPECT_EQ(main.DelayTimer.Interval(), 1000);
  EXPECT_EQ(service.Capture(5).result, TControlResult::Done);
  EXPECT_TRUE(main.SequenceRunning);
  EXPECT_EQ(service.Capture(5).result, TControlResult::Done);
  EXPECT_FALSE(main.SequenceRunning);
  EXPECT_EQ(Shots().size(), 3u) << "the timers' kinds capture only when their time comes";
  EXPECT_TRUE(fakes.messages.boxes.empty());
}

TEST_F(ControlServiceTest, AKindOutOfRangeIsABadArgumentAndDoesNothing) {
  // The valid kinds are 1 to 5; 0 and 6 are the nearest values outside.
  for (const int kind : {0, 6, -1}) {
    const TControlAnswer answer = service.Capture(kind);
    EXPECT_EQ(answer.result, TControlResult::BadArgument) << kind;
    EXPECT_TRUE(answer.text.contains(QString::number(kind))) << answer.text.toStdString();
  }
  EXPECT_TRUE(fakes.screen.grabs.empty());
  EXPECT_TRUE(fakes.messages.boxes.empty());
}

// The caller reads the box's own text at once; the box comes after the answer, as the hotkey's.
TEST_F(ControlServiceTest, AFailedCaptureAnswersWithTheBoxTextAndShowsTheBoxAfterwards) {
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  const TControlAnswer answer = service.Capture(1);
  EXPECT_EQ(answer.result, TControlResult::Failed);
  EXPECT_TRUE(fakes.messages.boxes.empty()) << "the box would hold the caller waiting";
  // Stops the test here if there is no later step, since the next line calls it.
  ASSERT_TRUE(answer.then);
  answer.then();
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(fakes.messages.boxes[0].text, answer.text);
  EXPECT_EQ(fakes.messages.boxes[0].icon, MessageIcon::Error);
}

// A kind this desktop cannot capture is refused with its reason, paused or not, and nothing
// stands in for it: no grab, no file, no box. The timers' kinds need the whole screen.
TEST_F(ControlServiceTest, AKindTheDesktopCannotCaptureIsRefusedWithItsReason) {
  const QString noWindows = QStringLiteral("ウィンドウの位置がわかりません");
  const QString noScreen = QStringLiteral("画面を取り込めません");
  fakes.screen.refusals = {{TCaptureKind::WindowFrame, noWindows}, {TCaptureKind::ClientArea, noWindows}};
  // The unpaused round comes first and the toggle runs once, so the second round is paused. The
  // reason must stay the same: what the desktop cannot do is answered ahead of the pause.
  for (const bool paused : {false, true}) {
    if (paused) main.TogglePause();
    for (const int kind : {2, 3}) {
      const TControlAnswer answer = service.Capture(kind);
      EXPECT_EQ(answer.result, TControlResult::NotPossibleHere) << kind;
      EXPECT_EQ(answer.text, noWindows) << kind;
      EXPECT_FALSE(answer.then) << kind;
    }
  }
  // Ends the pause. The next file is shot1.bmp, which shows that the refused calls used up no
  // number.
  main.TogglePause();
  EXPECT_EQ(service.Capture(1).result, TControlResult::Done);
  EXPECT_EQ(Shots(), QStringList({"shot1.bmp"}));

  fakes.screen.refusals[TCaptureKind::WholeScreen] = noScreen;
  // Kinds 4 and 5 are refused when asked for, not when their time comes, so neither the timer nor
  // the sequence may start.
  for (const int kind : {1, 4, 5}) {
    const TControlAnswer answer = service.Capture(kind);
    EXPECT_EQ(answer.result, TControlResult::NotPossibleHere) << kind;
    EXPECT_EQ(answer.text, noScreen) << kind;
  }
  // The one grab is that of the successful Capture(1) above.
  EXPECT_EQ(fakes.screen.grabs.size(), 1u);
  EXPECT_EQ(main.DelayTimer.Interval(), 0);
  EXPECT_FALSE(main.SequenceRunning);
  EXPECT_TRUE(fakes.messages.boxes.empty());
}

TEST_F(ControlServiceTest, APausedProgramRefusesCapturesAndWritesNothing) {
  main.TogglePause();
  for (const int kind : {1, 2, 3, 4, 5}) {
    const TControlAnswer answer = service.Capture(kind);
    EXPECT_EQ(answer.result, TControlResult::Paused) << kind;
    EXPECT_FALSE(answer.then);
  }
  EXPECT_TRUE(Shots().isEmpty());
  EXPECT_TRUE(fakes.screen.grabs.empty());
  EXPECT_EQ(main.DelayTimer.Interval(), 0);
  EXPECT_FALSE(main.SequenceRunning);
}

// SetPaused takes the click's way (the settings are written on pause), only when the state
// changes; every change, the icon's too, is reported for PropertiesChanged.
TEST_F(ControlServiceTest, SetPausedTogglesOnlyWhenTheStateChangesAndReportsEveryChange) {
  // Not paused yet, so there is nothing to change: the answer is Done, with no report and no
  // settings file.
  EXPECT_EQ(service.SetPaused(false).result, TControlResult::Done);
  EXPECT_TRUE(pauseReports.empty());
  EXPECT_FALSE(NamesExistingFile(main.SettingsFileName()));

  EXPECT_EQ(service.SetPaused(true).result, TControlResult::Done);
  EXPECT_TRUE(service.Paused());
  EXPECT_TRUE(NamesExistingFile(main.SettingsFileName())) << "a pause writes the settings";
  EXPECT_EQ(service.SetPaused(true).result, TControlResult::Done);
  EXPECT_EQ(pauseReports, std::vector<bool>{true});

  // With Mouse set, a left press on the tray icon ends the pause. The change bypasses the service,
  // yet it must reach OnPausedChanged as well.
  main.CaptureSettings.Mouse = true;
  fakes.tray.Press(TTrayButton::Left);
  EXPECT_FALSE(service.Paused());
  EXPECT_EQ(pauseReports, (std::vector<bool>{true, false}));
}

TEST_F(ControlServiceTest, APauseWhoseSaveFailsAnswersWithTheBoxText) {
  // A plain file takes the place of the settings folder, so the save that belongs to a pause
  // cannot succeed.
  WriteFile(dir.filePath(QStringLiteral("gone")), "not a folder");
  TCaptMain window(fakes.Services(), dir.filePath(QStringLiteral("gone/temirio.ini")));
  TControlService control(window);
  const TControlAnswer answer = control.SetPaused(true);
  EXPECT_EQ(answer.result, TControlResult::Failed);
  EXPECT_FALSE(answer.text.isEmpty());
  // The program must not end up paused when the settings could not be written.
  EXPECT_FALSE(control.Paused());
  ASSERT_TRUE(answer.then);
  answer.then();
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(fakes.messages.boxes[0].text, answer.text);
}

// The dialog registers hotkeys, which a pause would have dropped: the icon's click does not
// pause then either.
TEST_F(ControlServiceTest, NoPauseOrResumeWhileTheSettingsDialogIsOpen) {
  FakeSettingsDialog dialog;
  CaptProp = &dialog;
  const TControlAnswer pause = service.SetPaused(true);
  EXPECT_EQ(pause.result, TControlResult::Failed);
  EXPECT_TRUE(pause.text.contains(QStringLiteral("設定画面"))) << pause.text.toStdString();
  EXPECT_FALSE(main.Paused);
  // The dialog is taken away for a moment because the toggle does nothing while one is open. Once
  // it is back, the refusal of a resume can be tested as well.
  CaptProp = nullptr;
  main.TogglePause();
  CaptProp = &dialog;
  EXPECT_EQ(service.SetPaused(false).result, TControlResult::Failed);
  EXPECT_TRUE(main.Paused);
}

// Two calls in a row, the second before the first one's dialog is up: one dialog, brought forward.
TEST_F(ControlServiceTest, ShowSettingsTwiceOpensOneDialogAndBringsItForward) {
  const TControlAnswer first = service.ShowSettings();
  const TControlAnswer second = service.ShowSettings();
  EXPECT_EQ(first.result, TControlResult::Done);
  EXPECT_EQ(CaptProp, nullptr) << "the modal dialog opens after the answer";
  ASSERT_TRUE(first.then && second.then);
  // The first call's dialog is up when the second call's work runs.
  FakeSettingsDialog dialog;
  int made = 0;
  main.NewSettingsDialog = [&](TCaptMain&) -> ISettingsDialog* {
    ++made;
    return &dialog;
  };
  // Runs the second request inside the first one's modal call, the moment when a dialog is already
  // up. It has to find that dialog through CaptProp and raise the main window instead of calling
  // the factory again.
  dialog.onShowModal = [&] { second.then(); };
  first.then();
  EXPECT_EQ(made, 1) << "a second dialog opened";
  EXPECT_EQ(fakes.desktop.raised, std::vector<QWidget*>{&main}) << "the open one was not brought forward";
  // The pointer is cleared when the modal call is over; otherwise later pauses would still be
  // refused.
  EXPECT_EQ(CaptProp, nullptr);
}

TEST_F(ControlServiceTest, QuitEndsAfterTheAnswerAndAClosedProgramRefusesWork) {
  const TControlAnswer answer = service.Quit();
  EXPECT_EQ(answer.result, TControlResult::Done);
  // The answer alone closes nothing; the window closes when the later step runs.
  EXPECT_FALSE(main.Closed());
  ASSERT_TRUE(answer.then);
  answer.then();
  EXPECT_TRUE(main.Closed());
  EXPECT_TRUE(NamesExistingFile(main.SettingsFileName())) << "終了 writes the settings";

  EXPECT_EQ(service.Capture(1).result, TControlResult::Failed);
  EXPECT_EQ(service.SetPaused(true).result, TControlResult::Failed);
  EXPECT_EQ(service.ShowSettings().result, TControlResult::Failed);
  // Quitting twice is no error, as the wanted state is already reached; the other requests fail
  // because they need a running program.
  EXPECT_EQ(service.Quit().result, TControlResult::Done);
  EXPECT_TRUE(fakes.screen.grabs.empty());
}

}  // namespace
}  // namespace temirio
