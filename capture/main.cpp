#include "main.h"

#include "BmpFile.h"
#include "CaptureNumbering.h"
#include "CapturePrinting.h"
#include "Desktop.h"
#include "ErrorDisplay.h"
#include "Exception.h"
#include "IniFile.h"
#include "JpegFile.h"
#include "MessageBoxes.h"
#include "ScreenGrabber.h"
#include "Unit2.h"
#include "WavePlayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <algorithm>
#include <functional>

namespace temirio {

TCaptMain* CaptMain = nullptr;

namespace {

const QString kRunningTip = QStringLiteral("Temirio(実行中)");
const QString kPausedTip = QStringLiteral("Temirio(停止中)");
constexpr int kOneSecond = 1000;

// The settings dialog marks itself with this object name while it is open.
bool SettingsDialogOpen() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == u"TCaptProp" && widget->isVisible()) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<TBitmap> GrabImage(IScreenGrabber& screen, int mode) {
  std::optional<TRect> area;
  switch (mode) {
    case 1: area = screen.PrimaryScreen(); break;
    case 2: area = screen.ForegroundWindowFrame(); break;
    case 3: area = screen.ForegroundClientArea(); break;
    default: return std::make_unique<TBitmap>();
  }
  if (!area) area = screen.PrimaryScreen();
  auto image = std::make_unique<TBitmap>(area->width, area->height, TPixelFormat::pfDevice,
                                         TBitmap::Uninitialized{});
  if (!image->Empty()) screen.Grab(*area, *image);
  return image;
}

TCaptMain::TCaptMain(TCaptMainServices services, QString settingsFileName, QWidget* parent)
    : QWidget(parent),
      HookHotKey1(this, services.keys, services.messages),
      services_(services),
      settingsFileName_(std::move(settingsFileName)) {
  setObjectName(QStringLiteral("CaptMain"));
  const auto guarded = [this](void (TCaptMain::*handler)()) {
    return [this, handler] { RunGuarded(services_.messages, [&] { (this->*handler)(); }); };
  };
  DelayTimer.OnTimer = guarded(&TCaptMain::DelayTimerTimer);
  SequenceTimer.OnTimer = guarded(&TCaptMain::SequenceTimerTimer);
  connect(PopupMenu1.addAction(QStringLiteral("設定")), &QAction::triggered, this,
          guarded(&TCaptMain::N1Click));
  connect(PopupMenu1.addAction(QStringLiteral("終了")), &QAction::triggered, this,
          guarded(&TCaptMain::Exit1Click));
  PopupMenu1.addSeparator();
  connect(PopupMenu1.addAction(QStringLiteral("ヘルプ")), &QAction::triggered, this,
          guarded(&TCaptMain::Help1Click));
  services_.tray.OnButtonDown = [this](TTrayButton button) {
    RunGuarded(services_.messages, [&] { TrayIconMessage(button); });
  };
  HookHotKey1.Activate = false;
  HookHotKey1.OnHotKey = [this](QObject* Sender, int Index) { HookHotKey1HotKey(Sender, Index); };
}

TCaptMain::~TCaptMain() {
  services_.tray.OnButtonDown = nullptr;
  if (CaptMain == this) CaptMain = nullptr;
}

void TCaptMain::FormCreate() {
  SoundPlayer = new TWavePlayer(services_.audio, this);
  LoadSettings();
  CaptureCount = 0;
  Paused = false;
  services_.tray.Add(TTrayPicture::Running, kRunningTip);
  ElapsedSeconds = 0;
}

void TCaptMain::FormCloseQuery() {
  if (SoundPlayer) {
    SoundPlayer->CloseAndFree();
    SoundPlayer = nullptr;
  }
  services_.tray.Remove();
  SaveSettings();
}

void TCaptMain::CloseProgram() {
  if (closed_) return;
  closed_ = true;
  DelayTimer.SetInterval(0);
  SequenceTimer.SetInterval(0);
  RunGuarded(services_.messages, [this] { FormCloseQuery(); });
  QCoreApplication::quit();
}

void TCaptMain::LoadSettings() {
  const QFileInfo info(settingsFileName_);
  if (!info.exists() || info.isDir()) {
    services_.messages.Show(nullptr,
                            QStringLiteral("ご利用有り難うございます。\r\n添付のテキスト類はお読み下さい。"),
                            QString::fromLatin1(kApplicationTitle), MessageButtons::Ok,
                            MessageIcon::None);
    return;
  }
  const TIniFile file(settingsFileName_);
  for (int index = 1; index <= kHotKeyCount; ++index) {
    ReadHotKeyText(file, CaptureSettings, index);
    const QString& text = HotKeyText(CaptureSettings, index);
    if (!text.isEmpty()) HookHotKey1.RegisterShortCut(index, ParseShortCut(text));
  }
  ReadOptions(file, CaptureSettings);
}

void TCaptMain::SaveSettings() {
  TIniFile file(settingsFileName_);
  WriteSettings(file, CaptureSettings);
  file.Save();
}

void TCaptMain::HookHotKey1HotKey(QObject* /*Sender*/, int Index) {
  const TCaptureSettings& settings = CaptureSettings;
  if (settings.ICON) ShowCapturingIcon();
  // The running picture comes back also when a step fails, so the icon never stays "capturing".
  const std::unique_ptr<void, std::function<void(void*)>> restoreIcon(this, [this](void*) {
    if (CaptureSettings.ICON) ShowRunningIcon();
  });
  std::unique_ptr<TBitmap> image;
  switch (Index) {
    case 1:
    case 2:
    case 3: image = GrabImage(services_.screen, Index); break;
    case 4: DelayKey(); break;
    case 5: SequenceKey(); break;
    default: break;
  }
  if (image) {
    SoundCapture();
    const QString base = CaptureFileBase(settings.SavePath, settings.SaveFileName);
    CaptureCount = NextCaptureNumber(CaptureCount, base, [](const QString& name) {
      return QFileInfo::exists(name);
    });
    if (settings.Color >= 0 && settings.Color <= 5) {
      image->SetPixelFormat(static_cast<TPixelFormat>(settings.Color + 1));
    }
    SaveCapture(*image, base);
    if (settings.Print) PrintCapture(*image);
  }
}

// Starts the capture sound in the background. A file that is missing (or a folder) means no
// sound, silently; one that cannot be played throws, and the capture ends there. After a close
// query that did not close the window, the player is gone and captures go on without sound.
void TCaptMain::SoundCapture() {
  const QString& waveFile = CaptureSettings.WaveFile;
  if (!SoundPlayer || waveFile.isEmpty()) return;
  const QFileInfo info(waveFile);
  if (!info.exists() || info.isDir()) return;
  SoundPlayer->SetWaveFile(waveFile);
  SoundPlayer->OpenWave();
  SoundPlayer->PlayWave();
}

void TCaptMain::SaveCapture(const TBitmap& image, const QString& base) {
  const QString number = QString::number(CaptureCount);
  if (CaptureSettings.SaveType == TSaveType::BMP) {
    SaveBitmapToFile(image, base + number + QStringLiteral(".bmp"));
  } else {
    SaveJpegToFile(image, base + number + QStringLiteral(".jpg"));
  }
}

// The tip stays as it is: a capture while paused still reads "停止中".
void TCaptMain::ShowCapturingIcon() {
  services_.tray.Modify(TTrayPicture::Capturing, Paused ? kPausedTip : kRunningTip);
}

void TCaptMain::ShowRunningIcon() {
  services_.tray.Modify(TTrayPicture::Running, Paused ? kPausedTip : kRunningTip);
}

// A second press while a delayed capture is pending changes nothing: the interval is already set.
void TCaptMain::DelayKey() { DelayTimer.SetInterval(kOneSecond); }

void TCaptMain::SequenceKey() {
  SequenceRunning = !SequenceRunning;
  if (SequenceRunning) {
    SequenceTimer.SetInterval(kOneSecond);
    ElapsedSeconds = 0;
  } else {
    SequenceTimer.SetInterval(0);
  }
}

bool TCaptMain::CountUp() {
  if (CaptureSettings.DelayTime <= 0) return false;
  if (ElapsedSeconds < CaptureSettings.DelayTime) {
    ++ElapsedSeconds;
    return false;
  }
  return true;
}

void TCaptMain::DelayTimerTimer() {
  if (!CountUp()) return;
  ElapsedSeconds = 0;
  DelayTimer.SetInterval(0);
  HookHotKey1HotKey(&DelayTimer, 1);
}

// Continuous capture takes a whole-screen capture every DelayTime + 1 ticks, like the delay key,
// and goes on after a capture that failed.
void TCaptMain::SequenceTimerTimer() {
  if (!CountUp()) return;
  ElapsedSeconds = 0;
  HookHotKey1HotKey(&SequenceTimer, 1);
}

void TCaptMain::TrayIconMessage(TTrayButton button) {
  const QPoint cursor = services_.desktop.CursorPos();
  // While the settings dialog is open, a click only brings the program forward.
  if (SettingsDialogOpen()) {
    services_.desktop.SetForegroundWindow(this);
    return;
  }
  const bool pauses = (button == TTrayButton::Left) == CaptureSettings.Mouse;
  if (pauses) {
    TogglePause();
  } else {
    services_.desktop.Popup(PopupMenu1, cursor);
  }
}

void TCaptMain::TogglePause() {
  if (!Paused) {
    SaveSettings();
    UnregisterHotKeys();
    Paused = true;
    services_.tray.Modify(TTrayPicture::Paused, kPausedTip);
  } else {
    LoadSettings();
    Paused = false;
    services_.tray.Modify(TTrayPicture::Running, kRunningTip);
  }
}

void TCaptMain::UnregisterHotKeys() {
  for (int index = 1; index <= kHotKeyCount; ++index) HookHotKey1.UnregisterShortCut(index);
}

// The dialog belongs to the application, not to this hidden window.
void TCaptMain::N1Click() {
  auto* dialog = new TCaptProp(*this);
  CaptProp = dialog;
  // Released when the modal loop ends, after the events already queued for it, and also when
  // something fails on the way.
  const std::unique_ptr<TCaptProp, void (*)(TCaptProp*)> release(dialog, [](TCaptProp* done) {
    CaptProp = nullptr;
    done->deleteLater();
  });
  dialog->exec();
}

// All five hotkeys are registered without unregistering first: an index whose edit was not
// entered still holds its combination, which the new registration cannot take from it.
void TCaptMain::ApplySettings() {
  const TCaptProp* dialog = CaptProp;
  if (!dialog) return;
  for (int index = 1; index <= kHotKeyCount; ++index) {
    HookHotKey1.RegisterShortCut(index, dialog->HotKeyEdit(index)->HotKey());
  }
  TCaptureSettings& settings = CaptureSettings;
  for (int index = 1; index <= kHotKeyCount; ++index) {
    HotKeyText(settings, index) = FormatShortCut(dialog->HotKeyEdit(index)->HotKey());
  }
  switch (dialog->RadioGroup1->ItemIndex()) {
    case 0: settings.Mouse = false; break;
    case 1: settings.Mouse = true; break;
    default: break;
  }
  switch (dialog->SaveItem->ItemIndex()) {
    case 0: settings.SaveType = TSaveType::BMP; break;
    case 1: settings.SaveType = TSaveType::JPG; break;
    default: break;
  }
  settings.SavePath = dialog->RadioButton1->isChecked()   ? QString()
                      : dialog->RadioButton2->isChecked() ? dialog->Edit2->text()
                                                          : settings.SavePath;
  settings.SaveFileName = dialog->Edit1->text();
  settings.DelayTime = dialog->SpinEdit1->value();
  if (NamesExistingFile(dialog->Edit3->text())) settings.WaveFile = dialog->Edit3->text();
  settings.Print = dialog->CheckBox1->isChecked();
  settings.ICON = dialog->CheckBox2->isChecked();
  settings.Color = dialog->ComboBox1->currentIndex();
}

bool NamesExistingFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

void TCaptMain::Exit1Click() { CloseProgram(); }

void TCaptMain::Help1Click() {
  const QStringList candidates = HelpFileCandidates(QCoreApplication::applicationDirPath());
  const QString& helpFile = candidates.front();
  if (!QFileInfo::exists(helpFile)) {
    throw Exception(QStringLiteral("ヘルプ ファイルが見つかりません: %1").arg(candidates.join(QStringLiteral("、"))));
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
}

QStringList HelpFileCandidates(const QString& executableDir) {
  QStringList candidates{
      QDir(executableDir).filePath(QStringLiteral("temirio.html")),
      QDir::cleanPath(executableDir + QStringLiteral("/../share/temirio/temirio.html")),
  };
  std::stable_partition(candidates.begin(), candidates.end(),
                        [](const QString& path) { return QFileInfo::exists(path); });
  return candidates;
}

void TCaptMain::PrintCapture(const TBitmap& image) {
  PrintBitmap(services_.printer, image, PrintJobTitle(CaptureSettings.SaveFileName, CaptureCount));
}


}  // namespace temirio
