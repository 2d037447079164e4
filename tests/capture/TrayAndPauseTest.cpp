/*
 * Runs the main window against fake tray, screen, printer, desktop and message boxes, and checks
 * what the tray icon shows and what a pause, a close and the help command do. Clicks go in through
 * the fake tray's Press and hotkeys straight into the handler, while the fakes record the
 * resulting calls in order. Hooks such as onShow, onGrab and whileDrawing run test code in the
 * middle of an operation, which shows the order of its steps. The tests of the capturing picture
 * need real time to pass in the event loop.
 */
#include "ErrorDisplay.h"
#include "Exception.h"
#include "FakeServices.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

using Call = FakeTrayIcon::Call;

class TrayAndPauseTest : public ::testing::Test {
 protected:
  QString Path() const { return dir.filePath(QStringLiteral("temirio.ini")); }
  void Write(const QByteArray& bytes) { WriteFile(Path(), bytes); }
  QByteArray Contents() const { return ReadFile(Path()); }

  // dir comes first because Path() reads it while main is being built, and main comes last so that
  // it is destroyed before the fakes it uses.
  QTemporaryDir dir;
  FakeServices fakes;
  TCaptMain main{fakes.Services(), Path()};
};

TEST_F(TrayAndPauseTest, AFirstStartWelcomesBeforeTheIconAppears) {
  // 99 cannot be mistaken for the expected 0, so the check also fails if the box never opens.
  std::size_t iconCallsDuringTheBox = 99;
  fakes.messages.onShow = [&] { iconCallsDuringTheBox = fakes.tray.calls.size(); };
  main.FormCreate();
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(iconCallsDuringTheBox, 0u);
  EXPECT_EQ(fakes.tray.calls,
            (std::vector<Call>{{Call::Add, TTrayPicture::Running, QStringLiteral("Temirio(実行中)")}}));
}

TEST_F(TrayAndPauseTest, TheMouseSettingDecidesWhichButtonPausesAndWhichOpensTheMenu) {
  for (const bool mouse : {true, false}) {
    // main was built on the same fakes, so the checks also show that the tray answers to the
    // window built last. With Mouse set the left button pauses and the right opens the menu;
    // without it they swap.
    TCaptMain window(fakes.Services(), Path());
    window.CaptureSettings.Mouse = mouse;
    fakes.desktop.popups.clear();
    fakes.tray.Press(mouse ? TTrayButton::Right : TTrayButton::Left);
    ASSERT_EQ(fakes.desktop.popups.size(), 1u);
    EXPECT_EQ(fakes.desktop.popups[0].first, &window.PopupMenu1);
    EXPECT_EQ(fakes.desktop.popups[0].second, fakes.desktop.cursor);
    EXPECT_FALSE(window.Paused);
    fakes.tray.Press(mouse ? TTrayButton::Left : TTrayButton::Right);
    EXPECT_TRUE(window.Paused) << mouse;
  }
}

TEST_F(TrayAndPauseTest, PausingWritesTheFileAndResumingReadsItBack) {
  Write("[HotKey]\nDeskCapt=Ctrl+Alt+A\nDelay=Shift+F12\n");
  main.LoadSettings();
  EXPECT_EQ(fakes.keys.grabs.size(), 2u);
  main.CaptureSettings.SaveFileName = QStringLiteral("before");
  main.TogglePause();
  EXPECT_TRUE(main.Paused);
  EXPECT_TRUE(fakes.keys.grabs.empty());
  EXPECT_TRUE(Contents().contains("SaveFileName=before"));
  EXPECT_EQ(fakes.tray.calls.back(),
            (Call{Call::Modify, TTrayPicture::Paused, QStringLiteral("Temirio(停止中)")}));

  // Changed in memory only: the file written by the pause still says "before", and resuming loads
  // that over this value and grabs both keys again.
  main.CaptureSettings.SaveFileName = QStringLiteral("applied while paused");
  main.TogglePause();
  EXPECT_FALSE(main.Paused);
  EXPECT_EQ(main.CaptureSettings.SaveFileName, QStringLiteral("before"));
  EXPECT_EQ(fakes.keys.grabs.size(), 2u);
  EXPECT_EQ(fakes.tray.calls.back(),
            (Call{Call::Modify, TTrayPicture::Running, QStringLiteral("Temirio(実行中)")}));
}

TEST_F(TrayAndPauseTest, APauseWhoseSaveFailsLeavesCaptureRunning) {
  // A file where the folder would be: no folder can be made there.
  WriteFile(dir.filePath(QStringLiteral("gone")), "not a folder");
  TCaptMain window(fakes.Services(), dir.filePath(QStringLiteral("gone/temirio.ini")));
  window.CaptureSettings.Mouse = true;
  // Leaves only the calls the press makes: none may come, because the save has to succeed before
  // the window counts as paused.
  fakes.tray.calls.clear();
  fakes.tray.Press(TTrayButton::Left);
  EXPECT_FALSE(window.Paused);
  EXPECT_TRUE(fakes.tray.calls.empty());
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_TRUE(fakes.messages.boxes[0].text.endsWith(QStringLiteral(" に書き込めません.")));
}

TEST_F(TrayAndPauseTest, WhileTheSettingsDialogIsOpenAClickOnlyBringsTheProgramForward) {
  QDialog dialog;
  // A plain dialog shown under this object name is enough to put the window into this state.
  dialog.setObjectName(QStringLiteral("TCaptProp"));
  dialog.show();
  main.CaptureSettings.Mouse = true;
  fakes.tray.Press(TTrayButton::Left);
  fakes.tray.Press(TTrayButton::Right);
  EXPECT_FALSE(main.Paused);
  EXPECT_TRUE(fakes.desktop.popups.empty());
  EXPECT_EQ(fakes.desktop.raised, (std::vector<QWidget*>{&main, &main}));
}

// Lets the event loop run, timers included, for about this long.
void RunEventsFor(int ms) {
  // processEvents returns early once nothing is pending, so the loop keeps polling until the time
  // is up; one long event can make it overrun.
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST_F(TrayAndPauseTest, TheCapturingPictureShowsOnlyWithIconOnAndKeepsTheTip) {
  main.CaptureSettings.SavePath = dir.path();
  // Index 4 only starts the delay timer, whose first tick is 1000 ms away, so 400 ms pass without
  // a capture.
  main.HookHotKey1HotKey(nullptr, 4);
  RunEventsFor(400);
  EXPECT_TRUE(fakes.tray.calls.empty());

  main.CaptureSettings.ICON = true;
  // Set directly, since TogglePause would add a tray call of its own. The tip follows Paused while
  // the picture follows the capture, so both later calls carry the paused tip.
  main.Paused = true;
  std::size_t callsAtTheGrab = 99;
  fakes.screen.onGrab = [&] { callsAtTheGrab = fakes.tray.calls.size(); };
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(callsAtTheGrab, 0u) << "the capturing picture would be in the capture";
  const QString paused = QStringLiteral("Temirio(停止中)");
  EXPECT_EQ(fakes.tray.calls, (std::vector<Call>{{Call::Modify, TTrayPicture::Capturing, paused}}));
  RunEventsFor(600);
  EXPECT_EQ(fakes.tray.calls, (std::vector<Call>{{Call::Modify, TTrayPicture::Capturing, paused},
                                                 {Call::Modify, TTrayPicture::Running, paused}}));

  // A capture that fails still brings the running picture back.
  fakes.tray.calls.clear();
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  EXPECT_THROW(main.HookHotKey1HotKey(nullptr, 1), Exception);
  RunEventsFor(600);
  ASSERT_EQ(fakes.tray.calls.size(), 2u);
  EXPECT_EQ(fakes.tray.calls[1].picture, TTrayPicture::Running);
}

TEST_F(TrayAndPauseTest, TheCapturingPictureStaysAWhileAndIsDownForEveryGrab) {
  main.CaptureSettings.SavePath = dir.path();
  main.CaptureSettings.ICON = true;
  // Reduces the recorded calls to their pictures, so that the comparisons leave kind and tip
  // aside.
  const auto pictures = [&] {
    std::vector<TTrayPicture> shown;
    for (const Call& call : fakes.tray.calls) shown.push_back(call.picture);
    return shown;
  };
  using enum TTrayPicture;
  std::vector<std::vector<TTrayPicture>> atTheGrabs;
  fakes.screen.onGrab = [&] { atTheGrabs.push_back(pictures()); };

  main.HookHotKey1HotKey(nullptr, 1);
  RunEventsFor(150);
  EXPECT_EQ(pictures(), (std::vector{Capturing})) << "gone before it could be seen";
  // Another capture while it is up takes it down for its grab and puts it up again after.
  main.HookHotKey1HotKey(nullptr, 1);
  // The first grab saw no tray call at all; before the second the picture had gone up and been
  // taken down again.
  EXPECT_EQ(atTheGrabs, (std::vector<std::vector<TTrayPicture>>{{}, {Capturing, Running}}));
  RunEventsFor(200);  // past the first capture's time, within the second's
  // About 350 ms after the first capture and 200 ms after the second: the newer capture has
  // restarted the picture's time, so the end of the first one's must not take it down.
  EXPECT_EQ(pictures(), (std::vector{Capturing, Running, Capturing}));
  RunEventsFor(400);
  EXPECT_EQ(pictures(), (std::vector{Capturing, Running, Capturing, Running}));

  // A key that only acts on a timer grabs nothing and leaves the picture up.
  fakes.tray.calls.clear();
  main.HookHotKey1HotKey(nullptr, 1);
  main.HookHotKey1HotKey(nullptr, 4);
  // The second Capturing comes from index 4, which puts the picture up anew; a grab would have
  // left a Running between the two.
  EXPECT_EQ(pictures(), (std::vector{Capturing, Capturing}));
  RunEventsFor(500);

  // A pause puts its own picture up, which the running one does not replace afterwards.
  fakes.tray.calls.clear();
  main.HookHotKey1HotKey(nullptr, 1);
  main.TogglePause();
  RunEventsFor(500);
  EXPECT_EQ(pictures(), (std::vector{Capturing, Paused}));
}

TEST_F(TrayAndPauseTest, ACaptureDuringAPrintoutGrabsWithoutTheOuterCapturesPicture) {
  main.CaptureSettings.SavePath = dir.path();
  main.CaptureSettings.ICON = true;
  main.CaptureSettings.Print = true;
  std::vector<TTrayPicture> atTheGrabs;
  fakes.screen.onGrab = [&] {
    atTheGrabs.push_back(fakes.tray.calls.empty() ? TTrayPicture::Running
                                                  : fakes.tray.calls.back().picture);
  };
  bool nested = false;
  fakes.printer.whileDrawing = [&] {
    // Keeps the nested capture from starting a third one should it reach the drawing as well.
    if (nested) return;
    nested = true;
    // Its printout fails, as the outer job is open; the hotkey's guard shows that.
    RunGuarded(fakes.messages, [&] { main.HookHotKey1HotKey(nullptr, 1); });
  };
  // The outer capture grabs first and then prints; the hook starts the second capture during that
  // printout, so there are two grabs.
  main.HookHotKey1HotKey(nullptr, 1);
  using enum TTrayPicture;
  EXPECT_EQ(atTheGrabs, (std::vector{Running, Running}));
  // The outer capture still runs when the nested one ends: the picture stays up until both have.
  ASSERT_FALSE(fakes.tray.calls.empty());
  EXPECT_EQ(fakes.tray.calls.back().picture, Capturing);
  RunEventsFor(600);
  EXPECT_EQ(fakes.tray.calls.back().picture, Running);
}

TEST_F(TrayAndPauseTest, ClosingRemovesTheIconAndWritesTheFileAlsoWhilePaused) {
  Write("[Prop]\nColor=2\n");
  main.FormCreate();
  main.CaptureSettings.Mouse = true;
  main.TogglePause();
  // The pause has already written the file, so Color=5 can only get there by the write at the
  // close.
  main.CaptureSettings.Color = 5;
  main.Exit1Click();
  EXPECT_EQ(fakes.tray.calls.back().kind, Call::Remove);
  EXPECT_TRUE(Contents().contains("Color=5"));
}

TEST_F(TrayAndPauseTest, AFailedSaveAtTheCloseIsShownAndTheProgramEndsAllTheSame) {
  // A file where the folder would be: no folder can be made there.
  WriteFile(dir.filePath(QStringLiteral("gone")), "not a folder");
  TCaptMain window(fakes.Services(), dir.filePath(QStringLiteral("gone/temirio.ini")));
  window.CloseProgram();
  window.CloseProgram();  // a second request (a signal after the menu) changes nothing
  // One box and one Remove for two calls show that the second neither saves nor touches the tray
  // again.
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(fakes.tray.calls, (std::vector<Call>{{Call::Remove, {}, {}}}));
}

TEST_F(TrayAndPauseTest, ClosingWhileTheWelcomeBoxIsOpenWritesTheFileAndAddsNoIcon) {
  // Closes from inside FormCreate, which goes on after the box is dismissed and must then notice
  // that it may not add the icon.
  fakes.messages.onShow = [&] { main.CloseProgram(); };
  main.FormCreate();
  EXPECT_TRUE(main.Closed());
  EXPECT_EQ(fakes.tray.calls, (std::vector<Call>{{Call::Remove, {}, {}}}));
  EXPECT_TRUE(Contents().contains("Mouse=0"));
}

TEST_F(TrayAndPauseTest, TheMenuOffersItsItemsInOrder) {
  QStringList texts;
  for (const QAction* action : main.PopupMenu1.actions()) {
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  EXPECT_EQ(texts, QStringList({"設定", "終了", "-", "ヘルプ"}));
  // for notification areas that draw the menu themselves
  EXPECT_EQ(fakes.tray.contextMenu, &main.PopupMenu1);
}

TEST_F(TrayAndPauseTest, HelpOpensThePageShippedWithTheProgramOrSaysWhereItLooked) {
  // The program sits in <tmp>/bin, so that its share folder is <tmp>/share, inside the test's own
  // folder.
  const QString programDir = dir.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
  // No page exists yet, so the list is led by the place beside the program. Once the share folder
  // holds the page, even as an empty file, that path leads.
  const QStringList candidates = HelpFileCandidates(programDir);
  EXPECT_EQ(candidates.front(), dir.filePath(QStringLiteral("bin/temirio.html")));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("share/temirio")));
  QFile page(dir.filePath(QStringLiteral("share/temirio/temirio.html")));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.close();
  EXPECT_EQ(HelpFileCandidates(programDir).front(), page.fileName());
}

TEST_F(TrayAndPauseTest, AHelpPageWithoutAViewerIsAnErrorThatNamesThePage) {
  const QString page = dir.filePath(QStringLiteral("temirio.html"));
  WriteFile(page, "<html></html>");
  main.OpenHelpFile({page});
  ASSERT_EQ(fakes.desktop.opened, std::vector<QString>{page});
  EXPECT_TRUE(fakes.messages.boxes.empty());
  // Opening only hands the page over; a failure arrives later through this callback, which the
  // test calls itself.
  fakes.desktop.openFailed(QStringLiteral("ブラウザーが見つかりません"));
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(fakes.messages.boxes[0].text,
            QStringLiteral("ヘルプ ページ %1 を開けません: ブラウザーが見つかりません.").arg(page));
  EXPECT_EQ(fakes.messages.boxes[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace temirio
