#include "ErrorDisplay.h"
#include "Exception.h"
#include "FakeServices.h"
#include "FakeSettingsDialog.h"
#include "DesktopTools.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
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

// The settings dialog as the main window sees it, shown or not.
TEST_F(TrayAndPauseTest, WhileTheSettingsDialogIsOpenAClickOnlyBringsTheProgramForward) {
  FakeSettingsDialog dialog;
  CaptProp = &dialog;
  const auto forget = qScopeGuard([] { CaptProp = nullptr; });
  main.CaptureSettings.Mouse = true;
  fakes.tray.Press(TTrayButton::Left);
  fakes.tray.Press(TTrayButton::Right);
  EXPECT_FALSE(main.Paused);
  EXPECT_TRUE(fakes.desktop.popups.empty());
  EXPECT_EQ(fakes.desktop.raised, (std::vector<QWidget*>{&main, &main}));

  // Closed but not yet released: the clicks act again.
  dialog.visible = false;
  fakes.tray.Press(TTrayButton::Right);
  EXPECT_EQ(fakes.desktop.popups.size(), 1u);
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
  main.HookHotKey1HotKey(nullptr, 4);
  RunEventsFor(400);
  EXPECT_TRUE(fakes.tray.calls.empty());

  main.CaptureSettings.ICON = true;
  main.Paused = true;
  std::size_t callsAtTheGrab = 99;
  fakes.screen.onGrab = [&] { callsAtTheGrab = fakes.tray.calls.size(); };
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(callsAtTheGrab, 0u) << "the capturing picture would be in the capture";
  const QString paused = QStringLiteral("Temirio(停止中)");
  EXPECT_EQ(fakes.tray.calls, (std::vector<Call>{{Call::Modify, TTrayPicture::Capturing, paused}}));
  ASSERT_TRUE(WaitFor([&] { return fakes.tray.calls.size() == 2; }));
  EXPECT_EQ(fakes.tray.calls, (std::vector<Call>{{Call::Modify, TTrayPicture::Capturing, paused},
                                                 {Call::Modify, TTrayPicture::Running, paused}}));

  // A capture that fails still brings the running picture back.
  fakes.tray.calls.clear();
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  EXPECT_THROW(main.HookHotKey1HotKey(nullptr, 1), Exception);
  ASSERT_TRUE(WaitFor([&] { return fakes.tray.calls.size() == 2; }));
  EXPECT_EQ(fakes.tray.calls[1].picture, TTrayPicture::Running);
}

TEST_F(TrayAndPauseTest, TheCapturingPictureStaysAWhileAndIsDownForEveryGrab) {
  main.CaptureSettings.SavePath = dir.path();
  main.CaptureSettings.ICON = true;
  const auto pictures = [&] {
    std::vector<TTrayPicture> shown;
    for (const Call& call : fakes.tray.calls) shown.push_back(call.picture);
    return shown;
  };
  using enum TTrayPicture;
  std::vector<std::vector<TTrayPicture>> atTheGrabs;
  fakes.screen.onGrab = [&] { atTheGrabs.push_back(pictures()); };

  // The picture stays up for 300 ms from the capture's start; Qt's coarse timers may fire 5% early.
  const auto upLongEnough = [](const QElapsedTimer& since) { return since.elapsed() >= 285; };
  QElapsedTimer sinceCapture;
  sinceCapture.start();
  main.HookHotKey1HotKey(nullptr, 1);
  ASSERT_TRUE(WaitFor([&] { return pictures().size() == 2; }));
  EXPECT_EQ(pictures(), (std::vector{Capturing, Running}));
  EXPECT_TRUE(upLongEnough(sinceCapture)) << "gone after " << sinceCapture.elapsed() << " ms";

  // Another capture while it is up takes it down for its grab and puts it up again after; the
  // first capture's time no longer counts.
  fakes.tray.calls.clear();
  atTheGrabs.clear();
  main.HookHotKey1HotKey(nullptr, 1);
  sinceCapture.start();
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(atTheGrabs, (std::vector<std::vector<TTrayPicture>>{{}, {Capturing, Running}}));
  EXPECT_EQ(pictures(), (std::vector{Capturing, Running, Capturing}));
  ASSERT_TRUE(WaitFor([&] { return pictures().size() == 4; }));
  EXPECT_EQ(pictures(), (std::vector{Capturing, Running, Capturing, Running}));
  EXPECT_TRUE(upLongEnough(sinceCapture)) << "gone after " << sinceCapture.elapsed() << " ms";

  // A key that only acts on a timer grabs nothing and leaves the picture up.
  fakes.tray.calls.clear();
  main.HookHotKey1HotKey(nullptr, 1);
  main.HookHotKey1HotKey(nullptr, 4);
  EXPECT_EQ(pictures(), (std::vector{Capturing, Capturing}));
  ASSERT_TRUE(WaitFor([&] { return pictures().back() == Running; }));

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
    if (nested) return;
    nested = true;
    // Its printout fails, as the outer job is open; the hotkey's guard shows that.
    RunGuarded(fakes.messages, [&] { main.HookHotKey1HotKey(nullptr, 1); });
  };
  main.HookHotKey1HotKey(nullptr, 1);
  using enum TTrayPicture;
  EXPECT_EQ(atTheGrabs, (std::vector{Running, Running}));
  // The outer capture still runs when the nested one ends: the picture stays up until both have.
  ASSERT_FALSE(fakes.tray.calls.empty());
  EXPECT_EQ(fakes.tray.calls.back().picture, Capturing);
  EXPECT_TRUE(WaitFor([&] { return fakes.tray.calls.back().picture == Running; }));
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

// An earlier CloseProgram called QCoreApplication::exit with no exec running, which makes every
// later loop return at once; one turn of exec clears that.
void ForgetEarlierExits() {
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// A box that waits as a real one does: its loop runs until CloseAll, or for ten seconds.
struct WaitingBox {
  explicit WaitingBox(FakeMessageBoxes& boxes) {
    ForgetEarlierExits();
    boxes.onCloseAll = [this] { loop.quit(); };
    boxes.onShow = [this] {
      if (whileOpen) QTimer::singleShot(0, &loop, whileOpen);
      QTimer::singleShot(10000, &loop, &QEventLoop::quit);
      open.start();
      loop.exec();
      openMs = open.elapsed();
    };
  }
  QEventLoop loop;
  QElapsedTimer open;
  qint64 openMs = -1;
  std::function<void()> whileOpen;
};

class FailedCloseTest : public TrayAndPauseTest {
 protected:
  // A file where the folder would be: no folder can be made there, so no save succeeds.
  FailedCloseTest() { WriteFile(dir.filePath(QStringLiteral("gone")), "not a folder"); }
  TCaptMain window{fakes.Services(), dir.filePath(QStringLiteral("gone/temirio.ini"))};
  WaitingBox box{fakes.messages};
};

TEST_F(FailedCloseTest, EndedFromOutsideItSaysWhyOnStandardErrorAndTheBoxGoesByItself) {
  window.OutsideEndBoxMs = 200;
  testing::internal::CaptureStderr();
  window.CloseProgram(TCaptMain::TEndRequest::Outside);
  const std::string stderrText = testing::internal::GetCapturedStderr();
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(fakes.messages.closeAllCalls, 1);
  EXPECT_LT(box.openMs, 5000) << "the box waited for its OK";
  EXPECT_EQ(stderrText, "temirio: " + fakes.messages.boxes[0].text.toStdString() + "\n");
  EXPECT_EQ(window.ExitStatus(), 1);
}

TEST_F(FailedCloseTest, ASecondRequestFromOutsideWhileTheBoxIsOpenEndsAtOnce) {
  for (const auto first : {TCaptMain::TEndRequest::User, TCaptMain::TEndRequest::Outside}) {
    TCaptMain ending(fakes.Services(), dir.filePath(QStringLiteral("gone/temirio.ini")));
    ForgetEarlierExits();
    fakes.messages.closeAllCalls = 0;
    box.whileOpen = [&] {
      // The menu's 終了 again changes nothing; a signal ends the box.
      ending.CloseProgram(TCaptMain::TEndRequest::User);
      EXPECT_EQ(fakes.messages.closeAllCalls, 0);
      ending.CloseProgram(TCaptMain::TEndRequest::Outside);
    };
    testing::internal::CaptureStderr();
    ending.CloseProgram(first);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fakes.messages.closeAllCalls, 1);
    EXPECT_LT(box.openMs, 5000);
    EXPECT_EQ(ending.ExitStatus(), 1);
    // The user who chose 終了 reads the box.
    EXPECT_EQ(stderrText.empty(), first == TCaptMain::TEndRequest::User);
  }
}

TEST_F(FailedCloseTest, TheUsersEndWaitsForTheBoxAndASaveThatWorksEndsWithStatusZero) {
  window.OutsideEndBoxMs = 50;
  box.whileOpen = [&] { QTimer::singleShot(500, &box.loop, &QEventLoop::quit); };
  window.CloseProgram(TCaptMain::TEndRequest::User);
  EXPECT_EQ(fakes.messages.closeAllCalls, 0);
  EXPECT_GE(box.openMs, 400) << "the user's box did not wait for OK";
  EXPECT_EQ(window.ExitStatus(), 1);

  TCaptMain saved(fakes.Services(), Path());
  ForgetEarlierExits();
  saved.CloseProgram(TCaptMain::TEndRequest::Outside);
  EXPECT_EQ(saved.ExitStatus(), 0);
  EXPECT_EQ(fakes.messages.boxes.size(), 1u);
}

// Continuous capture into a folder that is gone, on real timer ticks: its error box waits while
// the ticks go on failing under it without a second box, and a click on the icon pauses.
TEST_F(TrayAndPauseTest, UnderTheErrorBoxOfContinuousCaptureTicksGoOnAndAClickPauses) {
  main.CaptureSettings.Mouse = true;
  main.CaptureSettings.DelayTime = 1;
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  WaitingBox box(fakes.messages);
  std::size_t grabsUnderTheBox = 0;
  box.whileOpen = [&] {
    fakes.tray.Press(TTrayButton::Left);
    EXPECT_TRUE(main.Paused);
    const std::size_t before = fakes.screen.grabs.size();
    QTimer* poll = new QTimer(&box.loop);
    QObject::connect(poll, &QTimer::timeout, &box.loop, [&, before] {
      grabsUnderTheBox = fakes.screen.grabs.size() - before;
      if (grabsUnderTheBox >= 2) box.loop.quit();
    });
    poll->start(20);
  };
  main.HookHotKey1HotKey(nullptr, 5);
  QElapsedTimer waited;
  waited.start();
  while (fakes.messages.boxes.empty() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_GE(grabsUnderTheBox, 2u) << "continuous capture stopped under its box";
  EXPECT_EQ(fakes.messages.boxes.size(), 1u);
  main.HookHotKey1HotKey(nullptr, 5);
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
