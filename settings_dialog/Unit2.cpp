#include "Unit2.h"

#include "ErrorDisplay.h"
#include "Exception.h"
#include "FolderDialog.h"
#include "GroupBoxStyle.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "Printer.h"
#include "URLLink.h"
#include "WavePlayer.h"
#include "main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

namespace temirio {

TCaptProp* CaptProp = nullptr;

namespace {

const QString kDialogFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
const QString kTitle = QString::fromLatin1(kApplicationTitle);
constexpr QSize kOuterSize{546, 285};
constexpr QPoint kPagePosition{200, 3};

// The hotkeys by index, as their group boxes name them.
const std::array<QString, kHotKeyCount> kHotKeyNames{
    QStringLiteral("デスクトップ"), QStringLiteral("アクティブウィンドウ"),
    QStringLiteral("アクティブウィンドウのクライアント領域"), QStringLiteral("遅延キャプチャ"),
    QStringLiteral("連続キャプチャ")};

// The dialog's font; where it is not installed a Japanese proportional gothic that is stands in,
// so that every text renders and fits.
QFont DialogFont() {
  if (!QFontDatabase::hasFamily(kDialogFontFamily)) {
    QFont::insertSubstitution(kDialogFontFamily, QStringLiteral("IPAPGothic"));
  }
  QFont font(kDialogFontFamily);
  font.setPixelSize(12);
  return font;
}

template <class Widget>
Widget* Place(Widget* widget, int x, int y, int width, int height) {
  widget->setGeometry(x, y, width, height);
  return widget;
}

// A label takes the size of its text.
QLabel* NewLabel(const QString& text, QWidget* parent, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

QGroupBox* NewGroupBox(const QString& caption, QWidget* parent, int x, int y, int width,
                       int height) {
  auto* box = Place(new QGroupBox(caption, parent), x, y, width, height);
  box->setStyle(TGroupBoxStyle::Instance());
  return box;
}

// No button of the dialog is a default one: Enter in a field presses nothing.
QPushButton* NewButton(const QString& text, QWidget* parent, int x, int y, int width, int height) {
  auto* button = Place(new QPushButton(text, parent), x, y, width, height);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// The tree's nodes, top to bottom; each names its page.
constexpr std::array<const char16_t*, 6> kPageNodes = {
    u"バージョン情報", u"ホットキーの設定", u"ホットキーの設定２",
    u"キャプチャの設定", u"保存ファイルの設定", u"その他の設定"};

// A speed button takes no focus.
QToolButton* NewSpeedButton(const QString& text, QWidget* parent, int x, int y) {
  auto* button = Place(new QToolButton(parent), x, y, 49, 25);
  button->setText(text);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// A page: a borderless panel holding one group box.
QWidget* NewPage(const QString& caption, QWidget* parent, QGroupBox*& box) {
  auto* page = Place(new QWidget(parent), kPagePosition.x(), kPagePosition.y(), 249, 249);
  box = NewGroupBox(caption, page, 0, 0, 241, 249);
  return page;
}

// The group box of one hotkey on the hotkey pages.
THotKey* NewHotKeyBox(const QString& caption, QWidget* parent, int y) {
  QGroupBox* box = NewGroupBox(caption, parent, 8, y, 225, 49);
  NewLabel(QStringLiteral("ホットキーの設定"), box, 8, 12);
  return Place(new THotKey(box), 16, 25, 193, 18);
}

// The delay is changed by its arrows only.
class TSpinEdit : public QSpinBox {
 public:
  explicit TSpinEdit(QWidget* parent) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

}  // namespace

TCaptProp::TCaptProp(TCaptMain& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName(QStringLiteral("TCaptProp"));
  setWindowTitle(QStringLiteral("設定"));
  // A dialog frame: a close box, but neither a minimise nor a maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  BuildControls();
  FormCreate();
}

TCaptProp::~TCaptProp() = default;

// The controls at their client positions; the order of making them is the tab order.
void TCaptProp::BuildControls() {
  TreeView1 = Place(new QTreeWidget(this), 8, 8, 185, 241);
  TreeView1->setHeaderHidden(true);
  TreeView1->setRootIsDecorated(false);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The chosen node stays marked while the focus is elsewhere.
  QPalette treePalette = TreeView1->palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
  }
  TreeView1->setPalette(treePalette);
  for (const char16_t* text : kPageNodes) {
    new QTreeWidgetItem(TreeView1, QStringList{QString::fromUtf16(text)});
  }

  Button1 = NewButton(QStringLiteral("&OK"), this, 456, 8, 75, 25);
  Button3 = NewButton(QStringLiteral("閉じる(&C)"), this, 456, 40, 75, 25);
  Button4 = NewButton(QStringLiteral("更新(&R)"), this, 456, 72, 75, 25);
  Button2 = NewButton(QStringLiteral("ヘルプ(&H)"), this, 456, 104, 75, 25);

  QGroupBox* box = nullptr;
  Panel5 = NewPage(QStringLiteral("バージョン情報"), this, box);
  Label1 = NewLabel(kTitle, box, 48, 40);
  QFont titleFont = font();
  titleFont.setPixelSize(27);
  titleFont.setBold(true);
  Label1->setFont(titleFont);
  QPalette titlePalette = Label1->palette();
  titlePalette.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
  Label1->setPalette(titlePalette);
  Label1->adjustSize();
  Label2 = NewLabel(QStringLiteral("Ver 1.70"), box, 152, 72);
  QFont versionFont = font();
  versionFont.setPixelSize(16);
  versionFont.setBold(true);
  Label2->setFont(versionFont);
  Label2->adjustSize();
  Label5 = NewLabel(QStringLiteral("Copyright © Temirio 開発者"), box, 56, 96);
  QFont hintFont = font();
  const auto newLink = [&](const QString& caption, TURLtype type, const QString& link, int y) {
    auto* label = new TURLLink(box);
    label->setText(caption);
    label->move(72, y);
    label->adjustSize();
    label->SetURLType(type);
    label->SetLink(link);
    label->SetLinkColor(Qt::red);
    label->SetFontColor(Qt::blue);
    label->SetHintFormFont(hintFont);
    return label;
  };
  URLlink1 = newLink(QStringLiteral("メールしてね"), tpMAIL, QStringLiteral("temirio@example.org"), 144);
  URLlink3 = newLink(QStringLiteral("ＨＰはこちら"), tpURL, QStringLiteral("https://temirio.example.org/"), 184);

  Panel1 = NewPage(QStringLiteral("ホットキーの設定"), this, box);
  HotKey1 = NewHotKeyBox(kHotKeyNames[0], box, 16);
  HotKey2 = NewHotKeyBox(kHotKeyNames[1], box, 67);
  HotKey3 = NewHotKeyBox(kHotKeyNames[2], box, 120);
  HotKey4 = NewHotKeyBox(kHotKeyNames[3], box, 176);

  Panel6 = NewPage(QStringLiteral("ホットキーの設定"), this, box);
  HotKey5 = NewHotKeyBox(kHotKeyNames[4], box, 16);
  // The edits name a pressed key as the hotkeys grab it, whatever Shift or the layout make of it.
  for (THotKey* edit : {HotKey1, HotKey2, HotKey3, HotKey4, HotKey5}) {
    edit->SetKeyTranslator(&main_.HookHotKey1.KeyGrabber());
  }

  Panel3 = NewPage(QStringLiteral("キャプチャの設定"), this, box);
  QGroupBox* inner = NewGroupBox(QStringLiteral("遅延時間"), box, 8, 24, 225, 57);
  SpinEdit1 = Place(new TSpinEdit(inner), 16, 20, 65, 21);
  SpinEdit1->setRange(0, 100);
  SpinEdit1->setSingleStep(1);
  Label10 = NewLabel(QStringLiteral("秒後にキャプチャする"), inner, 88, 24);
  inner = NewGroupBox(QStringLiteral("キャプチャ時の音楽"), box, 8, 88, 225, 73);
  Edit3 = Place(new QLineEdit(inner), 8, 16, 209, 20);
  SpeedButton2 = NewSpeedButton(QStringLiteral("再生"), inner, 56, 40);
  SpeedButton1 = NewSpeedButton(QStringLiteral("停止"), inner, 112, 40);
  SpeedButton3 = NewSpeedButton(QStringLiteral("ファイル"), inner, 168, 40);
  CheckBox2 = Place(new QCheckBox(QStringLiteral("キャプチャ時にアイコンでも知らせる。"), box), 8, 168, 233, 17);
  CheckBox1 = Place(new QCheckBox(QStringLiteral("キャプチャ画像をそのままプリントする。"), box), 8, 192, 233, 17);
  Button5 = NewButton(QStringLiteral("プリンタ設定"), box, 152, 216, 75, 25);
  Button5->setFocusPolicy(Qt::ClickFocus);

  Panel2 = NewPage(QStringLiteral("保存ファイルの設定"), this, box);
  SaveItem = Place(new TRadioGroup(QStringLiteral("保存形式"), {QStringLiteral("ＢＭＰ"), QStringLiteral("ＪＰＧ")},
                                   2, box),
                   8, 16, 225, 41);
  SaveItem->setStyle(TGroupBoxStyle::Instance());
  inner = NewGroupBox(QStringLiteral("保存ファイル名"), box, 8, 64, 225, 49);
  Edit1 = Place(new QLineEdit(inner), 8, 16, 121, 20);
  Label8 = NewLabel(QStringLiteral("bmp"), inner, 136, 24);
  Label11 = NewLabel(QStringLiteral("色数"), box, 16, 128);
  ComboBox1 = Place(new QComboBox(box), 48, 124, 129, 20);
  ComboBox1->addItems({QStringLiteral(" 1bit"), QStringLiteral(" 4bit"), QStringLiteral(" 8bit"),
                       QStringLiteral("16bit"), QStringLiteral("24bit"), QStringLiteral("32bit")});
  inner = NewGroupBox(QStringLiteral("保存フォルダ"), box, 8, 152, 225, 89);
  RadioButton1 = Place(new QRadioButton(QStringLiteral("アプリと同じフォルダ"), inner), 8, 16, 209, 16);
  RadioButton2 = Place(new QRadioButton(QStringLiteral("その他のフォルダ"), inner), 8, 32, 209, 16);
  Edit2 = Place(new QLineEdit(inner), 8, 56, 153, 20);
  Button6 = NewButton(QStringLiteral("参照"), inner, 167, 56, 50, 20);
  Button6->setFocusPolicy(Qt::ClickFocus);

  Panel4 = NewPage(QStringLiteral("設定"), this, box);
  RadioGroup1 = Place(new TRadioGroup(QStringLiteral("一時停止はマウスの？"),
                                      {QStringLiteral("右ボタンにする。"), QStringLiteral("左ボタンにする。")},
                                      1, box),
                      8, 24, 225, 65);
  RadioGroup1->setStyle(TGroupBoxStyle::Instance());

  IMessageBoxes& messages = main_.Services().messages;
  const auto guarded = [this, &messages](void (TCaptProp::*handler)()) {
    return [this, &messages, handler] { RunGuarded(messages, [&] { (this->*handler)(); }); };
  };
  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { TreeView1Change(node); });
  for (int index = 1; index <= kHotKeyCount; ++index) {
    connect(HotKeyEdit(index), &THotKey::Entered, this, [this, index] { HotKeyEnter(index); });
  }
  connect(Button1, &QPushButton::clicked, this, guarded(&TCaptProp::Button1Click));
  connect(Button3, &QPushButton::clicked, this, guarded(&TCaptProp::Button3Click));
  connect(Button4, &QPushButton::clicked, this, guarded(&TCaptProp::Button4Click));
  connect(Button2, &QPushButton::clicked, this, guarded(&TCaptProp::Button2Click));
  connect(Button5, &QPushButton::clicked, this, guarded(&TCaptProp::Button5Click));
  connect(Button6, &QPushButton::clicked, this, guarded(&TCaptProp::Button6Click));
  connect(RadioButton1, &QRadioButton::clicked, this, &TCaptProp::RadioButtonClick);
  connect(RadioButton2, &QRadioButton::clicked, this, &TCaptProp::RadioButtonClick);
  connect(SpeedButton3, &QToolButton::clicked, this, guarded(&TCaptProp::SpeedButton3Click));
  connect(SpeedButton2, &QToolButton::clicked, this, guarded(&TCaptProp::SpeedButton2Click));
  connect(SpeedButton1, &QToolButton::clicked, this, guarded(&TCaptProp::SpeedButton1Click));
  connect(Edit3, &QLineEdit::textChanged, this, &TCaptProp::Edit3Change);
  connect(SaveItem, &TRadioGroup::Click, this, &TCaptProp::SaveItemClick);
}

void TCaptProp::FormCreate() {
  const TCaptureSettings& settings = main_.CaptureSettings;
  TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
  PreviewPlayer = new TWavePlayer(main_.Services().audio, this);
  for (QWidget* page : {Panel2, Panel4, Panel3, Panel1, Panel6}) page->hide();
  // Creation enters the first hotkey edit, though its page is hidden: hotkey 1 is unregistered
  // from now on.
  HotKey1->setFocus(Qt::OtherFocusReason);
  HotKeyEnter(1);
  for (int index = 1; index <= kHotKeyCount; ++index) {
    HotKeyEdit(index)->SetHotKey(ParseShortCut(HotKeyText(main_.CaptureSettings, index)));
  }
  RadioGroup1->SetItemIndex(settings.Mouse ? 1 : 0);
  SaveItem->SetItemIndex(settings.SaveType == TSaveType::BMP ? 0 : 1);
  SaveItemClick();
  Edit1->setText(settings.SaveFileName);
  const bool otherFolder = !settings.SavePath.isEmpty();
  (otherFolder ? RadioButton2 : RadioButton1)->setChecked(true);
  Edit2->setText(settings.SavePath);
  RadioButtonClick();
  SpinEdit1->setValue(std::clamp(settings.DelayTime, 0, 100));
  Edit3->setText(settings.WaveFile);
  Edit3Change();
  CheckBox2->setChecked(settings.ICON);
  CheckBox1->setChecked(settings.Print);
  ComboBox1->setCurrentIndex(settings.Color >= 0 && settings.Color <= 5 ? settings.Color : -1);
}

// The outer size, frame included, is 546 x 285, centred on the screen. The window manager tells
// the frame only once the window is mapped, so the size is worked out again when it is known.
void TCaptProp::FormShow() {
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  sizedWithFrame_ = frame;
  setFixedSize(kOuterSize.width() - frame.left() - frame.right(),
               kOuterSize.height() - frame.top() - frame.bottom());
  const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!display) return;
  const QRect area = display->geometry();
  move(area.x() + (area.width() - kOuterSize.width()) / 2,
       area.y() + (area.height() - kOuterSize.height()) / 2);
}

void TCaptProp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TCaptProp::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  RefitToFrame();
}

// The window manager has framed the window by the time it activates it.
void TCaptProp::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) RefitToFrame();
}

void TCaptProp::RefitToFrame() {
  if (isVisible() && windowHandle() && windowHandle()->frameMargins() != sizedWithFrame_) FormShow();
}

// Changing and Change in one: every page is hidden, then the new node's page is shown.
void TCaptProp::TreeView1Change(QTreeWidgetItem* node) {
  // The pages of the nodes in kPageNodes, in their order.
  const std::array<QWidget*, kPageNodes.size()> pages{Panel5, Panel1, Panel6, Panel3, Panel2, Panel4};
  for (QWidget* page : pages) page->hide();
  if (!node) return;
  const QString text = node->text(0);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (text == QString::fromUtf16(kPageNodes[i])) {
      pages[i]->show();
      return;
    }
  }
}

void TCaptProp::HotKeyEnter(int index) { main_.HookHotKey1.UnregisterShortCut(index); }

void TCaptProp::Button1Click() {
  if (!CheckAndApply()) return;
  closingByButton_ = true;
  close();
}

void TCaptProp::Button4Click() { CheckAndApply(); }

void TCaptProp::Button3Click() {
  RegisterStoredHotKeys();
  closingByButton_ = true;
  close();
}

void TCaptProp::Button2Click() { main_.Help1Click(); }

void TCaptProp::Button5Click() { main_.Services().printer.ShowSetupDialog(this); }

void TCaptProp::RadioButtonClick() {
  const bool otherFolder = RadioButton2->isChecked();
  Edit2->setEnabled(otherFolder);
  Button6->setEnabled(otherFolder);
}

void TCaptProp::Button6Click() {
  FolderChooser = new TFolderDialog(this);
  Edit2->setText(FolderChooser->Execute() ? FolderChooser->Folder : QString());
}

void TCaptProp::SpeedButton3Click() {
  // Qt's file dialog leaves the current directory alone, so captures keep going where they went.
  QFileDialog dialog(this, QStringLiteral("ファイルを開く"), QString(),
                     QStringLiteral("Wave Files (*.wav)"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QFileInfo current(Edit3->text());
  if (!Edit3->text().isEmpty() && current.absoluteDir().exists()) {
    dialog.setDirectory(current.absoluteDir());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  Edit3->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void TCaptProp::SpeedButton2Click() {
  if (!PreviewPlayer || !NamesExistingFile(Edit3->text())) return;
  PreviewPlayer->SetWaveFile(Edit3->text());
  PreviewPlayer->OpenWave();
  PreviewPlayer->PlayWave();
}

void TCaptProp::SpeedButton1Click() {
  if (PreviewPlayer) PreviewPlayer->StopWave();
}

void TCaptProp::Edit3Change() {
  const bool playable = NamesExistingFile(Edit3->text());
  SpeedButton2->setEnabled(playable);
  SpeedButton1->setEnabled(playable);
}

void TCaptProp::SaveItemClick() {
  switch (SaveItem->ItemIndex()) {
    case 0: Label8->setText(QStringLiteral("bmp")); break;
    case 1: Label8->setText(QStringLiteral("jpg")); break;
    default: break;
  }
}

void TCaptProp::FormCloseQuery() {
  if (!PreviewPlayer) return;
  TWavePlayer* player = PreviewPlayer;
  PreviewPlayer = nullptr;
  player->CloseAndFree();
}

// A close through the window frame (close box, Alt+F4) does what "閉じる(&C)" does, so that no
// hotkey stays unregistered once the dialog is gone.
void TCaptProp::closeEvent(QCloseEvent* event) {
  IMessageBoxes& messages = main_.Services().messages;
  if (!closingByButton_ && isVisible()) RunGuarded(messages, [this] { RegisterStoredHotKeys(); });
  closingByButton_ = false;
  RunGuarded(messages, [this] { FormCloseQuery(); });
  QDialog::closeEvent(event);
}

// Escape does not close the dialog: it has no cancel button.
void TCaptProp::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TCaptProp::CheckAndApply() {
  // A value is one line of the settings file: a line break or NUL would add lines to it.
  const std::array<std::pair<QString, bool>, 3> oneLine{{
      {QStringLiteral("保存ファイル名"), HoldsLineBreakOrNul(Edit1->text())},
      {QStringLiteral("保存フォルダ名"), RadioButton2->isChecked() && HoldsLineBreakOrNul(Edit2->text())},
      {QStringLiteral("音楽ファイル名"), HoldsLineBreakOrNul(Edit3->text())},
  }};
  for (const auto& [field, refused] : oneLine) {
    if (refused) {
      Message(QStringLiteral("%1に改行文字または NUL 文字が含まれているため、設定できません。").arg(field));
      return false;
    }
  }
  const QString waveFile = Edit3->text();
  if (!waveFile.isEmpty() && !NamesExistingFile(waveFile)) {
    Message(QStringLiteral("指定された音楽ファイルは存在しません。"));
    return false;
  }
  // The folder is only looked at: the current directory stays where it is, so a later choice of
  // "アプリと同じフォルダ" still means the program's folder.
  if (RadioButton2->isChecked()) {
    const QString folder = Edit2->text();
    if (!QFileInfo(folder).isDir()) {
      const MessageResult answer = main_.Services().messages.Show(
          this, QStringLiteral("指定されたフォルダは存在しません。作成しますか？"), kTitle,
          MessageButtons::OkCancel, MessageIcon::Question);
      if (answer != MessageResult::Ok) return false;
      if (folder.isEmpty()) throw Exception(QStringLiteral("ディレクトリを作成することができません"));
      // A folder that cannot be made shows up when the first capture is saved into it.
      QDir().mkpath(folder);
    }
  }
  main_.ApplySettings();
  MarkRefusedHotKeys();
  return true;
}

void TCaptProp::RegisterStoredHotKeys() {
  for (int index = 1; index <= kHotKeyCount; ++index) {
    main_.HookHotKey1.RegisterShortCut(index, ParseShortCut(HotKeyText(main_.CaptureSettings, index)));
  }
}

// A combination that its own index still holds (its edit was not entered) stays in force and is
// no refusal; an empty edit asks for nothing.
void TCaptProp::MarkRefusedHotKeys() {
  const THookHotKey& hotKeys = main_.HookHotKey1;
  for (int index = 1; index <= kHotKeyCount; ++index) {
    THotKey* edit = HotKeyEdit(index);
    const TShortCut value = edit->HotKey();
    QString reason;
    if (value != 0) {
      switch (hotKeys.RegisterResult(index)) {
        case TGrabResult::Grabbed: break;
        case TGrabResult::HeldByOtherProgram:
          reason = QStringLiteral("ほかのプログラムが使用しています");
          break;
        case TGrabResult::HeldByOurHotKey: {
          const int holder = hotKeys.HolderOf(value);
          if (holder != 0 && holder != index) {
            reason = QStringLiteral("「%1」のホットキーが使用しています").arg(kHotKeyNames.at(holder - 1));
          }
          break;
        }
        case TGrabResult::NoSuchKey:
          reason = QStringLiteral("このキーはキーボードにありません");
          break;
      }
    }
    edit->SetRefusal(reason);
  }
}

void TCaptProp::Message(const QString& text) {
  main_.Services().messages.Show(this, text, kTitle, MessageButtons::Ok, MessageIcon::None);
}

}  // namespace temirio
