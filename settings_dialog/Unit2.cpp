#include "Unit2.h"

#include "ErrorDisplay.h"
#include "Exception.h"
#include "FolderDialog.h"
#include "GroupBoxStyle.h"
#include "MessageBoxes.h"
#include "Printer.h"
#include "URLLink.h"
#include "WavePlayer.h"
#include "main.h"

#include <QApplication>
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

namespace {

const QString kDialogFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
const QString kTitle = QString::fromLatin1(kApplicationTitle);
constexpr QSize kOuterSize{546, 285};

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

}  // namespace

TCaptProp::TCaptProp(TCaptMain& main, QWidget* parent) : QDialog(parent), main_(main) {
  // A dialog frame: a close box, but neither a minimise nor a maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  BuildControls();
  FormCreate();
  qApp->installEventFilter(this);
  // A desktop that binds the keys itself says later which keys it gave them.
  main_.HookHotKey1.KeyGrabber().OnDesktopTriggersChanged = [this] { MarkRefusedHotKeys(); };
}

TCaptProp::~TCaptProp() { main_.HookHotKey1.KeyGrabber().OnDesktopTriggersChanged = nullptr; }

// The form makes the controls at their client positions, in the order of the tab order; what a
// form cannot say is set here.
void TCaptProp::BuildControls() {
  setupUi(this);
  for (QGroupBox* box : findChildren<QGroupBox*>()) box->setStyle(TGroupBoxStyle::Instance());
  // The chosen node stays marked while the focus is elsewhere.
  QPalette treePalette = TreeView1->palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
  }
  TreeView1->setPalette(treePalette);

  // The about page's fonts are pixel sized, which a form cannot say.
  QFont titleFont = font();
  titleFont.setPixelSize(27);
  titleFont.setBold(true);
  Label1->setFont(titleFont);
  QPalette titlePalette = Label1->palette();
  titlePalette.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
  Label1->setPalette(titlePalette);
  QFont versionFont = font();
  versionFont.setPixelSize(16);
  versionFont.setBold(true);
  Label2->setFont(versionFont);
  const QFont hintFont = font();
  const auto link = [&](TURLLink* label, TURLtype type, const QString& address) {
    label->SetURLType(type);
    label->SetLink(address);
    label->SetLinkColor(Qt::red);
    label->SetFontColor(Qt::blue);
    label->SetHintFormFont(hintFont);
  };
  link(URLlink1, tpMAIL, QStringLiteral("temirio@example.org"));
  link(URLlink3, tpURL, QStringLiteral("https://temirio.example.org/"));
  // A label takes the size of its text, in whatever font stands in for the dialog's.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (!label->isWindow()) label->adjustSize();
  }

  // The edits name a pressed key as the hotkeys grab it, whatever Shift or the layout make of it.
  for (int index = 1; index <= kHotKeyCount; ++index) {
    HotKeyEdit(index)->SetKeyTranslator(&main_.HookHotKey1.KeyGrabber());
  }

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
  // from now on, and keys typed at once go into it. Qt refuses the focus to a control that was
  // never shown, so it is shown on its own (it is seen only with its page).
  HotKey1->show();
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
  // The stored hotkeys were registered at start: one refused then is marked before any apply.
  MarkRefusedHotKeys();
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

// Qt gives an activated window's focus to a control that can be seen, so while HotKey1 is hidden
// the focus it keeps is given back to it; a click, Tab or mnemonic that takes the focus from it
// ends that. So does a click on a control that takes the focus by clicking, also one made before
// the window manager has activated the window, which Qt then gives the focus.
bool TCaptProp::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!focusStaysOnHotKey1_) return false;
  if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  if (type == QEvent::MouseButtonPress) {
    for (QWidget* clicked = widget; clicked != this; clicked = clicked->parentWidget()) {
      if (clicked->isEnabled() && (clicked->focusPolicy() & Qt::ClickFocus) != 0) {
        focusStaysOnHotKey1_ = false;
        break;
      }
    }
    return false;
  }
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (type == QEvent::FocusOut) {
    if (widget == HotKey1 && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      focusStaysOnHotKey1_ = false;
    }
    return false;
  }
  if (widget == HotKey1 || reason != Qt::ActiveWindowFocusReason) return false;
  HotKey1->setFocus(Qt::ActiveWindowFocusReason);
  return true;  // the control it was meant for has not got it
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

// Changing and Change in one: every page is hidden, then the new node's page is shown. The
// node's place in the tree decides, so a node's text can change without losing its page.
void TCaptProp::TreeView1Change(QTreeWidgetItem* node) {
  const std::array pages{Panel5, Panel1, Panel6, Panel3, Panel2, Panel4};
  for (QWidget* page : pages) page->hide();
  if (!node) return;
  const int index = TreeView1->indexOfTopLevelItem(node);
  if (index >= 0 && index < static_cast<int>(pages.size())) pages[static_cast<std::size_t>(index)]->show();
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

// The folder is only looked at, never entered: the current directory stays where it is, so a
// later choice of "アプリと同じフォルダ" still means the program's folder.
bool TCaptProp::CheckAndApply() {
  const TCaptPropValues values = Values();
  const TCaptPropCheck check = CheckCaptPropValues(
      values, {NamesExistingFile(values.WaveFile), QFileInfo(values.Folder).isDir()});
  switch (check.Verdict) {
    case TCaptPropCheck::TVerdict::Apply: break;
    case TCaptPropCheck::TVerdict::Refuse: Message(check.Text); return false;
    case TCaptPropCheck::TVerdict::AskToCreateFolder: {
      const MessageResult answer = main_.Services().messages.Show(
          this, check.Text, kTitle, MessageButtons::OkCancel, MessageIcon::Question);
      if (answer != MessageResult::Ok) return false;
      if (values.Folder.isEmpty()) throw Exception(QStringLiteral("ディレクトリを作成することができません"));
      // A folder that cannot be made shows up when the first capture is saved into it.
      QDir().mkpath(values.Folder);
      break;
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
// no refusal; an empty edit asks for nothing. A key the desktop binds as it decides is no refusal
// either: the edit says what the desktop gave it.
void TCaptProp::MarkRefusedHotKeys() {
  const THookHotKey& hotKeys = main_.HookHotKey1;
  for (int index = 1; index <= kHotKeyCount; ++index) {
    THotKey* edit = HotKeyEdit(index);
    const TShortCut value = edit->HotKey();
    QString reason;
    if (value != 0) {
      switch (hotKeys.RegisterResult(index)) {
        case TGrabResult::Grabbed: break;
        case TGrabResult::DesktopDecides: {
          const QString trigger = hotKeys.DesktopTrigger(index);
          edit->SetDesktopChoice(trigger.isEmpty()
                                     ? QStringLiteral("キーはデスクトップが割り当てます")
                                     : QStringLiteral("デスクトップが割り当てたキー: %1").arg(trigger));
          continue;
        }
        case TGrabResult::HeldByOtherProgram:
          reason = QStringLiteral("ほかのプログラムが使用しています");
          break;
        case TGrabResult::HeldByOurHotKey: {
          const int holder = hotKeys.HolderOf(value);
          if (holder != 0 && holder != index) {
            reason = QStringLiteral("「%1」のホットキーで使用されています").arg(HotKeyTitle(holder));
          }
          break;
        }
        case TGrabResult::NoSuchKey:
          reason = QStringLiteral("このキーはキーボードにありません");
          break;
        case TGrabResult::NotPossibleHere:
          reason = hotKeys.NotPossibleReason(index);
          break;
      }
    }
    edit->SetRefusal(reason);
  }
}

TCaptPropValues TCaptProp::Values() const {
  TCaptPropValues values;
  for (int index = 1; index <= kHotKeyCount; ++index) {
    values.HotKeys[static_cast<std::size_t>(index - 1)] = HotKeyEdit(index)->HotKey();
  }
  values.MouseIndex = RadioGroup1->ItemIndex();
  values.SaveTypeIndex = SaveItem->ItemIndex();
  values.SameFolder = RadioButton1->isChecked();
  values.OtherFolder = RadioButton2->isChecked();
  values.Folder = Edit2->text();
  values.SaveFileName = Edit1->text();
  values.DelayTime = SpinEdit1->value();
  values.WaveFile = Edit3->text();
  values.Print = CheckBox1->isChecked();
  values.ICON = CheckBox2->isChecked();
  values.ColorIndex = ComboBox1->currentIndex();
  return values;
}

ISettingsDialog* NewCaptProp(TCaptMain& main) { return new TCaptProp(main); }

void TCaptProp::Message(const QString& text) {
  main_.Services().messages.Show(this, text, kTitle, MessageButtons::Ok, MessageIcon::None);
}

}  // namespace temirio
