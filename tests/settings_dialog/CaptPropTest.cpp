#include "FakeServices.h"
#include "FolderBrowser.h"
#include "QStringPrinter.h"
#include "TestFiles.h"
#include "Unit2.h"
#include "WavePlayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace temirio {
namespace {

// The virtual key code comes first, then the modifier flags. The same combination appears in three
// forms here: this one for the grabs, the text "Ctrl+Alt+A" in the settings and 0xC041 in the
// edit.
constexpr TKeyCombination kCtrlAltA{0x41, false, true, true};
constexpr TKeyCombination kCtrlAltB{0x42, false, true, true};
constexpr TKeyCombination kCtrlAltW{0x57, false, true, true};

// Runs `act` on the next modal window of type Window once it is open.
template <class Window>
void WhenModalOpens(std::function<void(Window&)> act) {
  // The caller is about to block in the modal window's own event loop, where this timer still
  // fires. It therefore has to be started before the click that opens the window. Whatever `act`
  // captures by reference must live until then.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    // No modal window yet, or one of another type: try again at the next tick. There is no time
    // limit.
    if (!window) return;
    // Stopped before `act` runs, since `act` may process events and would otherwise be entered a
    // second time. The timer is inside its own signal here, so it is deleted later, not at once.
    poll->stop();
    poll->deleteLater();
    act(*window);
  });
  poll->start(10);
}

class CaptPropTest : public ::testing::Test {
 protected:
  CaptPropTest() {
    main.CaptureSettings.DeskCapt = QStringLiteral("Ctrl+Alt+A");
    main.CaptureSettings.ActiveWindow = QStringLiteral("Ctrl+Alt+W");
    main.CaptureSettings.SaveFileName = QStringLiteral("stored");
    main.CaptureSettings.Color = 4;
    main.NewSettingsDialog = NewCaptProp;
    // A capture a test sets off with no folder set goes where the program's folder would be, not
    // into the folder the tests were started from.
    QDir::setCurrent(dir.path());
    startDirectory = QDir::currentPath();
  }
  ~CaptPropTest() override {
    CaptProp = nullptr;
    QDir::setCurrent(testsDirectory);
  }

  // Registers the stored hotkeys as the settings load does, then opens the dialog.
  TCaptProp& Open() {
    for (int index = 1; index <= kHotKeyCount; ++index) {
      const QString& text = HotKeyText(main.CaptureSettings, index);
      // Empty texts are skipped here, whereas the dialog registers them too when it updates or
      // closes. That is why an all-zero combination turns up in the grabs only after one of those.
      if (!text.isEmpty()) main.HookHotKey1.RegisterShortCut(index, ParseShortCut(text));
    }
    // On a repeated call the new dialog is built before the old one is destroyed, and the global
    // pointer moves to the new one afterwards.
    dialog = std::make_unique<TCaptProp>(main);
    CaptProp = dialog.get();
    return *dialog;
  }
  // Shows it on the offscreen desktop, active, so that focus moves as a user makes it move.
  TCaptProp& Show() {
    // A dialog that is already open is reused with whatever was entered in it. A test that wants a
    // fresh one must reset `dialog` first.
    TCaptProp& shown = dialog ? *dialog : Open();
    shown.show();
    shown.activateWindow();
    // Without an active window setFocus would not deliver the focus events on which the hotkey
    // edits release their grabs.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
    return shown;
  }
  // The combinations grabbed now, in the order of the grabs.
  std::vector<TKeyCombination> Grabs() const {
    std::vector<TKeyCombination> held;
    for (const auto& grab : fakes.keys.grabs) held.push_back(grab.combination);
    return held;
  }
  QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  const QString testsDirectory = QDir::currentPath();
  // The current directory as each test starts, which nothing in the dialog moves.
  QString startDirectory;
  QTemporaryDir dir;
  FakeServices fakes;
  TCaptMain main{fakes.Services(), dir.filePath(QStringLiteral("temirio.ini"))};
  std::unique_ptr<TCaptProp> dialog;
};

TEST_F(CaptPropTest, CreationFillsTheControlsFromTheSettings) {
  WriteFile(File("sound.wav"), "RIFF");
  // `otherFolder` also supplies the mouse, file type and icon settings, and its opposite the print
  // setting, so that two check boxes wired the wrong way round would show.
  struct Case {
    std::int32_t delayTime, shownDelay, color, shownColor;
    QString savePath;
    bool otherFolder;
    QString waveFile;
    bool playable;
  };
  // Out-of-range values are brought into range for display: a delay of 150 shows as 100 and -3 as
  // 0, while the colours 7 and -1 select nothing. In the last row the sound file is a folder,
  // which exists but must not count as playable.
  const Case cases[] = {
      {150, 100, 7, -1, QString(), false, File("sound.wav"), true},
      {-3, 0, -1, -1, QStringLiteral("/some/folder"), true, File("missing.wav"), false},
      {42, 42, 0, 0, QStringLiteral("rel"), true, dir.path(), false},
  };
  for (const Case& c : cases) {
    main.CaptureSettings.DelayTime = c.delayTime;
    main.CaptureSettings.Color = c.color;
    main.CaptureSettings.SavePath = c.savePath;
    main.CaptureSettings.WaveFile = c.waveFile;
    main.CaptureSettings.Mouse = c.otherFolder;
    main.CaptureSettings.SaveType = c.otherFolder ? TSaveType::JPG : TSaveType::BMP;
    main.CaptureSettings.ICON = c.otherFolder;
    main.CaptureSettings.Print = !c.otherFolder;
    const TCaptProp& shown = Open();
    SCOPED_TRACE(c.delayTime);
    EXPECT_EQ(shown.SpinEdit1->value(), c.shownDelay);
    EXPECT_EQ(shown.ComboBox1->currentIndex(), c.shownColor);
    EXPECT_EQ(shown.RadioButton1->isChecked(), !c.otherFolder);
    EXPECT_EQ(shown.RadioButton2->isChecked(), c.otherFolder);
    EXPECT_EQ(shown.Edit2->text(), c.savePath);
    EXPECT_EQ(shown.Edit2->isEnabled(), c.otherFolder);
    EXPECT_EQ(shown.Button6->isEnabled(), c.otherFolder);
    EXPECT_EQ(shown.Edit3->text(), c.waveFile);
    EXPECT_EQ(shown.SpeedButton2->isEnabled(), c.playable);
    EXPECT_EQ(shown.SpeedButton1->isEnabled(), c.playable);
    EXPECT_EQ(shown.RadioGroup1->ItemIndex(), c.otherFolder ? 1 : 0);
    EXPECT_EQ(shown.SaveItem->ItemIndex(), c.otherFolder ? 1 : 0);
    EXPECT_EQ(shown.Label8->text(), c.otherFolder ? u"jpg" : u"bmp");
    EXPECT_EQ(shown.CheckBox2->isChecked(), c.otherFolder);
    EXPECT_EQ(shown.CheckBox1->isChecked(), !c.otherFolder);
    EXPECT_EQ(shown.Edit1->text(), u"stored");
    // The edit holds the stored text as a number: "Ctrl+Alt+A" gives 0xC041, and a hotkey without
    // a text gives 0.
    EXPECT_EQ(shown.HotKey1->HotKey(), 0xC041);
    EXPECT_EQ(shown.HotKey2->HotKey(), 0xC057);
    EXPECT_EQ(shown.HotKey3->HotKey(), 0);
  }
  EXPECT_EQ(dialog->objectName(), u"TCaptProp");
  EXPECT_EQ(dialog->windowTitle(), u"設定");
  EXPECT_EQ(dialog->TreeView1->currentItem(), dialog->TreeView1->topLevelItem(0));
}

TEST_F(CaptPropTest, ThePageShownIsTheOneOfTheChosenNodesPlace) {
  TCaptProp& shown = Show();
  const std::vector<QWidget*> pages{shown.Panel5, shown.Panel1, shown.Panel6,
                                    shown.Panel3, shown.Panel2, shown.Panel4};
  const auto visiblePages = [&] {
    std::vector<QWidget*> visible;
    for (QWidget* page : pages) {
      if (page->isVisible()) visible.push_back(page);
      EXPECT_EQ(page->geometry(), QRect(200, 3, 249, 249));
    }
    return visible;
  };
  EXPECT_EQ(visiblePages(), std::vector<QWidget*>{shown.Panel5});
  for (int node = 5; node >= 0; --node) {
    shown.TreeView1->setCurrentItem(shown.TreeView1->topLevelItem(node));
    EXPECT_EQ(visiblePages(), std::vector<QWidget*>{pages[node]}) << node;
  }
  // The place decides, not the text: a node renamed keeps its page.
  QTreeWidgetItem* renamed = shown.TreeView1->topLevelItem(3);
  renamed->setText(0, QStringLiteral("キャプチャの設定 "));
  shown.TreeView1->setCurrentItem(renamed);
  EXPECT_EQ(visiblePages(), std::vector<QWidget*>{shown.Panel3});
  shown.TreeView1->setCurrentItem(nullptr);
  EXPECT_TRUE(visiblePages().empty());
}

// The form's texts that the program also says elsewhere, or whose blanks count.
TEST_F(CaptPropTest, TheFormsHotKeyTitlesAndColourItemsAreTheProgramsOwn) {
  const TCaptProp& shown = Open();
  for (int index = 1; index <= kHotKeyCount; ++index) {
    const auto* box = qobject_cast<const QGroupBox*>(shown.HotKeyEdit(index)->parentWidget());
    ASSERT_NE(box, nullptr) << index;
    EXPECT_EQ(box->title(), HotKeyTitle(index));
  }
  QStringList colours;
  for (int i = 0; i < shown.ComboBox1->count(); ++i) colours << shown.ComboBox1->itemText(i);
  EXPECT_EQ(colours, (QStringList{QStringLiteral(" 1bit"), QStringLiteral(" 4bit"), QStringLiteral(" 8bit"),
                                  QStringLiteral("16bit"), QStringLiteral("24bit"), QStringLiteral("32bit")}));
}

TEST_F(CaptPropTest, OkAndUpdateCheckTheirFieldsBeforeApplyingAnything) {
  const QString folder = File("folder");
  ASSERT_TRUE(QDir().mkdir(folder));
  WriteFile(File("sound.wav"), "RIFF");
  const QString message = QStringLiteral("指定された音楽ファイルは存在しません。");
  const QString question = QStringLiteral("指定されたフォルダは存在しません。作成しますか？");
  // `boxes` lists the message texts expected in order, and `applied` says whether the settings may
  // change at all.
  struct Case {
    const char* name;
    std::function<void(TCaptProp&)> enter;
    MessageResult answer;
    std::vector<QString> boxes;
    bool applied;
  };
  const auto otherFolder = [](const QString& path) {
    // The path is captured by value, since the returned function runs long after the argument is
    // gone.
    return [path](TCaptProp& d) {
      d.RadioButton2->click();
      d.Edit2->setText(path);
    };
  };
  const auto lineBreak = [](const char* field) {
    return QStringLiteral("%1に改行文字または NUL 文字が含まれているため、設定できません。").arg(QString::fromUtf8(field));
  };
  // The rows with OK as the answer to the folder question show both outcomes: a nested folder can
  // be made and the entries are applied, but an empty name cannot, so a second box follows and
  // nothing is applied.
  const Case cases[] = {
      {"a missing sound file", [&](TCaptProp& d) { d.Edit3->setText(File("missing.wav")); },
       MessageResult::Ok, {message}, false},
      {"a folder for the sound file", [&](TCaptProp& d) { d.Edit3->setText(folder); },
       MessageResult::Ok, {message}, false},
      {"an empty sound file", [](TCaptProp& d) { d.Edit3->clear(); }, MessageResult::Ok, {}, true},
      {"an existing folder", otherFolder(folder), MessageResult::Ok, {}, true},
      {"a missing folder, made on OK", otherFolder(File("new/deeper")), MessageResult::Ok, {question}, true},
      {"a missing folder, Cancel", otherFolder(File("not/made")), MessageResult::Cancel, {question}, false},
      {"an empty other folder", otherFolder(QString()), MessageResult::Ok,
       {question, QStringLiteral("ディレクトリを作成することができません.")}, false},
      {"a line break in the name", [](TCaptProp& d) { d.Edit1->setText(QStringLiteral("shot\n[HotKey]")); },
       MessageResult::Ok, {lineBreak("保存ファイル名")}, false},
      {"a CR in the folder", otherFolder(folder + QStringLiteral("\r")), MessageResult::Ok,
       {lineBreak("保存フォルダ名")}, false},
      {"a NUL in the sound file", [&](TCaptProp& d) { d.Edit3->setText(File("sound.wav") + QChar(u'\0')); },
       MessageResult::Ok, {lineBreak("音楽ファイル名")}, false},
      {"a line break in a folder not used", [&](TCaptProp& d) {
         d.Edit2->setText(QStringLiteral("a\nb"));
         // Switching back to the program's own folder takes the bad text out of use, so it must
         // not block the update.
         d.RadioButton1->click();
       }, MessageResult::Ok, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Button4 updates and Button1 is OK. Both must make the same checks and differ only in closing
    // the dialog.
    for (QPushButton* TCaptProp::*button : {&TCaptProp::Button4, &TCaptProp::Button1}) {
      // An accepted case overwrites this value, so it is put back before each run. Otherwise the
      // next refusal could not be told from a change.
      main.CaptureSettings.SaveFileName = QStringLiteral("stored");
      TCaptProp& shown = Show();
      // A change to a valid field beside the one under test: if it reached the settings although
      // another field was refused, the values were applied before all checks were done.
      shown.Edit1->setText(QStringLiteral("typed"));
      c.enter(shown);
      // Read back after `enter`, because one case replaces the name itself.
      const QString typedName = shown.Edit1->text();
      fakes.messages.boxes.clear();
      fakes.messages.answer = c.answer;
      (shown.*button)->click();
      EXPECT_EQ(fakes.messages.Texts(), c.boxes);
      if (std::string_view(c.name) == "a missing folder, made on OK") {
        EXPECT_TRUE(QFileInfo(File("new/deeper")).isDir());
        // Removed again so that the second button also meets a missing folder and has to ask.
        QDir(File("new")).removeRecursively();
      }
      EXPECT_EQ(main.CaptureSettings.SaveFileName, c.applied ? typedName : QStringLiteral("stored"));
      // A refusal keeps what the user entered; only OK closes, and only after applying.
      EXPECT_EQ(shown.Edit1->text(), typedName);
      // An applied update leaves the dialog open, an applied OK hides it, and a refusal leaves it
      // open with either button.
      EXPECT_EQ(shown.isVisible(), !(c.applied && button == &TCaptProp::Button1));
      for (const auto& box : fakes.messages.boxes) {
        EXPECT_EQ(box.caption, u"Temirio");
        // The box about a folder that could not be made is left out here: just its caption is
        // checked.
        if (box.text == message || box.text == question || box.text.contains(u"改行")) {
          EXPECT_EQ(box.owner, &shown);
          EXPECT_EQ(box.icon, box.text == question ? MessageIcon::Question : MessageIcon::None);
          EXPECT_EQ(box.buttons, box.text == question ? MessageButtons::OkCancel : MessageButtons::Ok);
        }
      }
      // Makes the next Show() build a new dialog instead of reusing the entries of this case.
      dialog.reset();
    }
  }
  EXPECT_FALSE(QFileInfo(File("not")).exists());
  // The folder was looked at, never gone into.
  EXPECT_EQ(QDir::currentPath(), startDirectory);
}

TEST_F(CaptPropTest, ApplyingCopiesEveryControlByItsRule) {
  WriteFile(File("sound.wav"), "RIFF");
  main.CaptureSettings.SavePath = dir.path();
  main.CaptureSettings.WaveFile = QStringLiteral("stored.wav");
  main.CaptureSettings.DelayTime = 150;
  main.CaptureSettings.Color = 7;
  // The test touches no edit for this hotkey, so its text has to come through both updates
  // unchanged.
  main.CaptureSettings.Sequence = QStringLiteral("Ctrl+Alt+S");
  TCaptProp& shown = Show();
  const TCaptureSettings before = main.CaptureSettings;
  // An empty sound-file edit keeps the stored sound file.
  shown.Edit3->clear();
  shown.Button4->click();
  // Starting from a full copy and changing single fields makes the comparison catch any setting
  // that changes without being expected to.
  TCaptureSettings expected = before;
  // Nothing was typed into these controls. The update writes back what they showed, so the stored
  // 150 becomes 100 and the unknown colour 7 becomes -1.
  expected.DelayTime = 100;
  expected.Color = -1;
  expected.Mouse = false;
  EXPECT_EQ(main.CaptureSettings, expected);

  shown.HotKey2->SetHotKey(0);
  // Read back below as the text "Shift+Ctrl+F1", while the 0 set just before turns into an empty
  // text.
  shown.HotKey3->SetHotKey(0x6070);
  shown.RadioGroup1->SetItemIndex(1);
  shown.SaveItem->SetItemIndex(1);
  shown.Edit1->clear();
  shown.RadioButton1->click();
  shown.SpinEdit1->setValue(7);
  shown.Edit3->setText(File("sound.wav"));
  shown.CheckBox1->setChecked(true);
  shown.CheckBox2->setChecked(true);
  shown.ComboBox1->setCurrentIndex(2);
  shown.Button4->click();
  EXPECT_TRUE(fakes.messages.boxes.empty());
  expected.ActiveWindow.clear();
  expected.ActiveClientWindow = QStringLiteral("Shift+Ctrl+F1");
  expected.Mouse = true;
  expected.SaveType = TSaveType::JPG;
  expected.SaveFileName.clear();
  // Choosing the program's own folder is stored as an empty path, although the edit keeps its
  // text.
  expected.SavePath.clear();
  expected.DelayTime = 7;
  expected.WaveFile = File("sound.wav");
  expected.Print = true;
  expected.ICON = true;
  expected.Color = 2;
  EXPECT_EQ(main.CaptureSettings, expected);
  // "アプリと同じフォルダ" only disables the folder's text.
  EXPECT_EQ(shown.Edit2->text(), dir.path());
  EXPECT_FALSE(shown.Edit2->isEnabled());
}

TEST_F(CaptPropTest, TheHotKeysFollowTheRegistrationTable) {
  TCaptProp& shown = Open();
  // Creation enters the first edit.
  EXPECT_EQ(Grabs(), std::vector<TKeyCombination>{kCtrlAltW});
  // The fake finds no grab for the combination, because the dialog gave up hotkey 1 when its edit
  // was entered.
  EXPECT_FALSE(fakes.keys.Press(kCtrlAltA));
  Show();
  shown.TreeView1->setCurrentItem(shown.TreeView1->topLevelItem(1));
  shown.HotKey2->setFocus(Qt::TabFocusReason);
  // Entering the second edit releases hotkey 2, and leaving the first does not bring hotkey 1
  // back, so no grab is left.
  EXPECT_TRUE(Grabs().empty());
  // "更新" registers all five from the edits, the empty ones included.
  shown.HotKey2->SetHotKey(0xC042);
  shown.Button4->click();
  // The empty edits together account for one all-zero entry, not one each.
  EXPECT_EQ(Grabs(), (std::vector<TKeyCombination>{kCtrlAltA, kCtrlAltB, {0, false, false, false}}));
  EXPECT_EQ(main.CaptureSettings.ActiveWindow, u"Ctrl+Alt+B");
  EXPECT_TRUE(shown.isVisible());

  // Entered again and changed, then "閉じる": the stored texts, which hold what was applied.
  shown.HotKey1->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(fakes.keys.Press(kCtrlAltA));
  // This value is dropped on closing. Ctrl+Alt+W is free by now, since hotkey 2 moved to
  // Ctrl+Alt+B, so a grab of it below would have to come from this edit.
  shown.HotKey1->SetHotKey(0xC057);
  shown.Button3->click();
  EXPECT_FALSE(shown.isVisible());
  EXPECT_TRUE(fakes.keys.Press(kCtrlAltA));
  EXPECT_TRUE(fakes.keys.Press(kCtrlAltB));
  EXPECT_FALSE(fakes.keys.Press(kCtrlAltW));
  EXPECT_EQ(main.CaptureSettings.DeskCapt, u"Ctrl+Alt+A");
}

TEST_F(CaptPropTest, ClosingThroughTheFrameRegistersTheStoredHotKeys) {
  TCaptProp& shown = Show();
  // Never applied, so closing by the frame must bring back Ctrl+Alt+A and leave the stored text
  // alone.
  shown.HotKey1->SetHotKey(0xC042);
  EXPECT_FALSE(fakes.keys.Press(kCtrlAltA));
  shown.close();
  EXPECT_FALSE(shown.isVisible());
  EXPECT_TRUE(fakes.keys.Press(kCtrlAltA));
  EXPECT_EQ(main.CaptureSettings.DeskCapt, u"Ctrl+Alt+A");
  EXPECT_EQ(shown.PreviewPlayer, nullptr);

  // "&OK" registers from the edits and closes.
  dialog = std::make_unique<TCaptProp>(main);
  CaptProp = dialog.get();
  dialog->show();
  dialog->HotKey1->SetHotKey(0xC042);
  dialog->Button1->click();
  EXPECT_FALSE(dialog->isVisible());
  // The frame close registered the empty stored texts too; OK then adds the edit's new value.
  EXPECT_EQ(Grabs(), (std::vector<TKeyCombination>{kCtrlAltW, {0, false, false, false}, kCtrlAltB}));
}

TEST_F(CaptPropTest, AHotKeyThatCannotBeRegisteredIsMarkedWithTheReason) {
  fakes.keys.heldElsewhere.push_back(kCtrlAltB);
  TCaptProp& shown = Show();
  shown.TreeView1->setCurrentItem(shown.TreeView1->topLevelItem(1));
  shown.HotKey1->SetHotKey(0xC042);  // held by another program
  shown.HotKey3->setFocus(Qt::TabFocusReason);
  shown.HotKey3->SetHotKey(0xC057);  // held by hotkey 2, whose edit was not entered
  shown.Button4->click();
  EXPECT_EQ(shown.HotKey1->toolTip(), u"ほかのプログラムが使用しています");
  EXPECT_EQ(shown.HotKey2->toolTip(), QString());
  EXPECT_EQ(shown.HotKey3->toolTip(), u"「アクティブウィンドウ」のホットキーで使用されています");
  EXPECT_TRUE(fakes.messages.boxes.empty());
  EXPECT_EQ(main.CaptureSettings.DeskCapt, u"Ctrl+Alt+B");

  fakes.keys.heldElsewhere.clear();
  shown.HotKey3->SetHotKey(0);
  shown.Button4->click();
  EXPECT_EQ(shown.HotKey1->toolTip(), QString());
  EXPECT_EQ(shown.HotKey3->toolTip(), QString());
}

// A desktop that takes no hotkey: the stored ones are marked as the dialog opens, an empty one
// is not, and a new one is marked when applied.
TEST_F(CaptPropTest, HotKeysThisDesktopCannotTakeAreMarkedFromTheStart) {
  fakes.keys.notPossibleReason = QStringLiteral("デスクトップのキー設定で割り当ててください");
  TCaptProp& shown = Show();
  EXPECT_EQ(shown.HotKey1->toolTip(), fakes.keys.notPossibleReason);
  EXPECT_EQ(shown.HotKey2->toolTip(), fakes.keys.notPossibleReason);
  EXPECT_EQ(shown.HotKey3->toolTip(), QString());
  shown.HotKey3->SetHotKey(0xC043);
  shown.Button4->click();
  EXPECT_EQ(shown.HotKey3->toolTip(), fakes.keys.notPossibleReason);
  EXPECT_TRUE(fakes.keys.grabs.empty());
  EXPECT_TRUE(fakes.messages.boxes.empty());
}

// A desktop that binds the keys as it decides: nothing is marked red, each edit says what the
// desktop gave its key, and says it again when the desktop tells later, the dialog still open.
TEST_F(CaptPropTest, KeysTheDesktopBindsShowWhatTheDesktopGaveThem) {
  fakes.keys.desktopDecides = true;
  TCaptProp& shown = Show();
  const QColor normal = shown.HotKey3->palette().color(QPalette::Text);
  EXPECT_EQ(shown.HotKey1->toolTip(), u"キーはデスクトップが割り当てます");
  EXPECT_EQ(shown.HotKey1->palette().color(QPalette::Text), normal);
  EXPECT_EQ(shown.HotKey3->toolTip(), QString());

  // HotKey1 has the focus, so its key is let go while it is edited.
  fakes.keys.ReportDesktopTriggers({{'A', QStringLiteral("Ctrl+Alt+A")}, {'W', QStringLiteral("Meta+W")}});
  EXPECT_EQ(shown.HotKey1->toolTip(), u"キーはデスクトップが割り当てます");
  EXPECT_EQ(shown.HotKey2->toolTip(), u"デスクトップが割り当てたキー: Meta+W");
  EXPECT_EQ(shown.HotKey2->palette().color(QPalette::Text), normal);
  EXPECT_EQ(main.NotPossibleHotKeyLines(), QStringList());

  // Each grab carries what its hotkey does, for the desktop to show and to run.
  shown.Button3->click();
  std::map<std::uint16_t, QString> kinds;
  for (const auto& grab : fakes.keys.grabs) kinds[grab.combination.keyCode] = grab.captureKind;
  EXPECT_EQ(kinds['A'], u"desktop");
  EXPECT_EQ(kinds['W'], u"window");
  dialog.reset();
  EXPECT_FALSE(fakes.keys.OnDesktopTriggersChanged);
}

TEST_F(CaptPropTest, TheMenuItemRunsANewDialogAndReleasesIt) {
  QPointer<TCaptProp> seen;
  bool trayOnlyActivated = false;
  // Prepared first, since N1Click() does not return until the dialog is closed.
  WhenModalOpens<TCaptProp>([&](TCaptProp& open) {
    seen = &open;
    EXPECT_EQ(CaptProp, &open);
    EXPECT_EQ(open.parent(), nullptr);
    // While the dialog is open, a tray click only brings the program forward.
    fakes.tray.Press(TTrayButton::Right);
    // Evaluated while the dialog is open and kept for later: no popup menu, no change to paused,
    // and the program raised exactly once.
    trayOnlyActivated = fakes.desktop.popups.empty() && !main.Paused && fakes.desktop.raised.size() == 1;
    open.Button3->click();
  });
  main.N1Click();
  EXPECT_TRUE(trayOnlyActivated);
  EXPECT_EQ(CaptProp, nullptr);
  // The dialog outlives the call that ran it: its deletion is still waiting in the event queue,
  // although the global pointer is already cleared.
  ASSERT_TRUE(seen);
  // Deferred deletions are delivered by hand, because no event loop runs here that would carry
  // them out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(seen);
}

TEST_F(CaptPropTest, WhileOpenTheMenuItemBringsTheOpenDialogForwardAndExitClosesItAsCloseDoes) {
  QPointer<TCaptProp> seen;
  int dialogsWhileOpen = 0;
  WhenModalOpens<TCaptProp>([&](TCaptProp& open) {
    seen = &open;
    // A notification area that draws the menu itself offers "設定" while the dialog is open.
    // A second dialog would run its own modal loop here: it is closed, so the test fails rather
    // than waits.
    QTimer::singleShot(200, [&open] {
      auto* second = qobject_cast<TCaptProp*>(QApplication::activeModalWidget());
      if (second && second != &open) second->Button3->click();
    });
    main.N1Click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      dialogsWhileOpen += qobject_cast<TCaptProp*>(widget) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(CaptProp, &open);
    EXPECT_EQ(fakes.desktop.raised.size(), 1u);
    // "終了" with an edit changed and not applied.
    open.HotKey2->SetHotKey(0xC042);
    main.Exit1Click();
  });
  main.N1Click();
  EXPECT_EQ(dialogsWhileOpen, 1);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->isVisible());
  EXPECT_EQ(seen->PreviewPlayer, nullptr);
  EXPECT_TRUE(main.Closed());
  EXPECT_EQ(main.CaptureSettings.ActiveWindow, u"Ctrl+Alt+W");
  const QByteArray written = ReadFile(File("temirio.ini"));
  EXPECT_TRUE(written.contains("ActiveWindow=Ctrl+Alt+W")) << written.toStdString();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(seen);
  // 終了 called exit(), after which every new event loop of the process (the next tests'
  // dialogs) returns at once until a main loop has run and ended, as the program's does.
  QTimer::singleShot(0, [] { QCoreApplication::exit(); });
  QCoreApplication::exec();
}

TEST_F(CaptPropTest, TheFirstHotKeyEditHasTheFocusAndTakesTheKeysTypedAtOnce) {
  TCaptProp& shown = Show();
  EXPECT_FALSE(shown.Panel1->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), shown.HotKey1);
  EXPECT_FALSE(shown.HotKey1->hasSelectedText());
  // Ctrl+Alt+K as the keyboard sends it: the edit reads the key from its keysym.
  constexpr quint32 XK_k = 0x6b;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 0, XK_k, 0);
  QApplication::sendEvent(QApplication::focusWidget(), &press);
  EXPECT_EQ(shown.HotKey1->HotKey(), 0xC04B);

  // Another window comes and goes: the focus comes back to the edit, hidden as it is.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  shown.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
  EXPECT_EQ(QApplication::focusWidget(), shown.HotKey1);

  // A click on the tree, made before the window is active again, takes the focus, which then
  // stays there; the edit shows no selection.
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QTreeWidgetItem* node = shown.TreeView1->topLevelItem(1);
  QTest::mouseClick(shown.TreeView1->viewport(), Qt::LeftButton, {},
                    shown.TreeView1->visualItemRect(node).center());
  shown.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
  EXPECT_EQ(QApplication::focusWidget(), shown.TreeView1);
  EXPECT_EQ(shown.TreeView1->currentItem(), node);
  EXPECT_FALSE(shown.HotKey1->hasSelectedText());
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  shown.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
  EXPECT_EQ(QApplication::focusWidget(), shown.TreeView1);
  EXPECT_FALSE(shown.HotKey1->hasSelectedText());
}

TEST_F(CaptPropTest, EnterPressesNothingAndEscapeDoesNotClose) {
  TCaptProp& shown = Show();
  // Brings up the page that holds the file name, so that the edit can receive focus and keys.
  shown.TreeView1->setCurrentItem(shown.TreeView1->topLevelItem(4));
  shown.Edit1->setFocus(Qt::TabFocusReason);
  shown.Edit1->setText(QStringLiteral("typed"));
  QTest::keyClick(shown.Edit1, Qt::Key_Return);
  QTest::keyClick(shown.Edit1, Qt::Key_Escape);
  EXPECT_TRUE(shown.isVisible());
  EXPECT_EQ(main.CaptureSettings.SaveFileName, u"stored");
  // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in an edit
  // would then press one. Checking each button also covers ones added later.
  for (QPushButton* button : shown.findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->autoDefault() || button->isDefault()) << button->text().toStdString();
  }
}

TEST_F(CaptPropTest, TabGoesFromTheTreeThroughTheButtonsToThePage) {
  TCaptProp& shown = Show();
  shown.TreeView1->setCurrentItem(shown.TreeView1->topLevelItem(4));
  shown.TreeView1->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> reached;
  for (int i = 0; i < 5; ++i) {
    // The key goes to whatever has the focus now, so each press continues from the widget reached
    // by the one before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.push_back(QApplication::focusWidget());
  }
  // The order is not that of the names: Button3 and Button4 come before Button2, and the page is
  // reached last, at its first radio button.
  EXPECT_EQ(reached, (std::vector<QWidget*>{shown.Button1, shown.Button3, shown.Button4,
                                            shown.Button2, shown.SaveItem->Item(0)}));
}

TEST_F(CaptPropTest, TheDialogFontIsAnInstalledJapaneseGothic) {
  // QFontInfo reports the font really used after substitution, not the one asked for, so this
  // fails when no suitable font is installed.
  const QFontInfo font(Open().font());
  EXPECT_TRUE(font.family() == u"ＭＳ Ｐゴシック" || font.family() == u"IPAPGothic" ||
              font.family() == u"IPA Pゴシック")
      << font.family().toStdString();
  EXPECT_EQ(font.pixelSize(), 12);
}

TEST_F(CaptPropTest, BrowsingForTheFolderOrTheSoundFile) {
  WriteFile(File("chosen.wav"), "RIFF");
  TCaptProp& shown = Show();
  shown.RadioButton2->click();
  shown.Edit2->setText(QStringLiteral("typed"));
  WhenModalOpens<TFolderBrowser>([](TFolderBrowser& browser) { browser.reject(); });
  shown.Button6->click();
  // Cancelling the folder browser empties the edit and does not restore "typed". The sound-file
  // dialog below behaves differently and keeps the old text.
  EXPECT_EQ(shown.Edit2->text(), QString());
  EXPECT_NE(shown.FolderChooser, nullptr);

  shown.Edit3->setText(File("other.wav"));
  WhenModalOpens<QFileDialog>([&](QFileDialog& files) {
    EXPECT_EQ(files.nameFilters(), QStringList{QStringLiteral("Wave Files (*.wav)")});
    // The dialog starts in the folder of the current entry, even though other.wav itself does not
    // exist.
    EXPECT_EQ(files.directory().absolutePath(), QDir(dir.path()).absolutePath());
    files.reject();
  });
  shown.SpeedButton3->click();
  EXPECT_EQ(shown.Edit3->text(), File("other.wav"));
  WhenModalOpens<QFileDialog>([&](QFileDialog& files) {
    // Typed into the file-name field, as a user does.
    auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
      ADD_FAILURE() << "no file-name field";
      // Without this the modal loop would never end and the test would hang instead of failing.
      files.reject();
      return;
    }
    name->setText(File("chosen.wav"));
    // Called by name because accept() is protected in QFileDialog.
    QMetaObject::invokeMethod(&files, "accept");
  });
  shown.SpeedButton3->click();
  EXPECT_EQ(shown.Edit3->text(), File("chosen.wav"));
  // The chosen file exists, so the play button, disabled for the missing other.wav, has to come on
  // without an update.
  EXPECT_TRUE(shown.SpeedButton2->isEnabled());
  EXPECT_EQ(QDir::currentPath(), startDirectory);
}

TEST_F(CaptPropTest, ThePreviewPlaysAndStopsWithItsErrorsInTheErrorBox) {
  WriteFile(File("sound.wav"), "RIFF");
  main.CaptureSettings.WaveFile = File("sound.wav");
  TCaptProp& shown = Show();
  // Stopping before anything was played has no player to act on and must report an error.
  shown.SpeedButton1->click();
  EXPECT_EQ(fakes.messages.Texts(), std::vector<QString>{QStringLiteral("MCI デバイスがありません.")});
  EXPECT_EQ(fakes.messages.boxes.at(0).icon, MessageIcon::Error);

  fakes.fakeAudio.loadError = QStringLiteral("not a wave");
  shown.SpeedButton2->click();
  // The dialog adds the full stop to the audio layer's text.
  EXPECT_EQ(fakes.messages.Texts().back(), u"not a wave.");
  fakes.fakeAudio.loadError.reset();
  shown.SpeedButton2->click();
  ASSERT_NE(shown.PreviewPlayer, nullptr);
  EXPECT_EQ(shown.PreviewPlayer->State(), TWavePlayerState::Playing);
  shown.SpeedButton1->click();
  // Stopping keeps the file open and the player in place. It does not discard them.
  EXPECT_EQ(shown.PreviewPlayer->State(), TWavePlayerState::Open);
  EXPECT_EQ(fakes.messages.boxes.size(), 2u);

  shown.SpeedButton2->click();
  // Taken just before closing, so that closes from the earlier attempts do not count.
  const int closes = fakes.fakeAudio.closes;
  shown.Button3->click();
  // Closing the dialog while the sound plays must release the player and close the device exactly
  // once.
  EXPECT_EQ(shown.PreviewPlayer, nullptr);
  EXPECT_EQ(fakes.fakeAudio.closes, closes + 1);
}

TEST_F(CaptPropTest, HelpAndPrinterSetupGoWhereTheTrayAndPrintingGo) {
  TCaptProp& shown = Show();
  shown.Button5->click();
  // The setup window must belong to this dialog, so that it opens in front of it.
  EXPECT_EQ(fakes.printer.setupOwners, std::vector<QWidget*>{&shown});
  // Without a help page beside the test, the help button reports what the tray's item reports.
  shown.Button2->click();
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_TRUE(fakes.messages.boxes[0].text.startsWith(u"ヘルプ ファイルが見つかりません"));
}

}  // namespace
}  // namespace temirio
