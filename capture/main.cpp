#include "main.h"

#include "BmpFile.h"
#include "CaptureNumbering.h"
#include "CapturePrinting.h"
#include "ColorConversion.h"
#include "ControlCommandLine.h"
#include "Desktop.h"
#include "ErrorDisplay.h"
#include "Exception.h"
#include "ImageFile.h"
#include "IniFile.h"
#include "JpegFile.h"
#include "MessageBoxes.h"
#include "ProcessMemory.h"
#include "RegularFile.h"
#include "ScreenGrabber.h"
#include "WavePlayer.h"
#include "WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

namespace temirio {

TCaptMain* CaptMain = nullptr;
ISettingsDialog* CaptProp = nullptr;

namespace {

// The pixel format of a colour index 0 to 5 (1 to 32 bits); any other index converts nothing.
std::optional<TPixelFormat> ChosenPixelFormat(int color) {
  if (color < 0 || color > 5) return std::nullopt;
  return static_cast<TPixelFormat>(color + 1);
}

const QString kRunningTip = QStringLiteral("Temirio(実行中)");
const QString kPausedTip = QStringLiteral("Temirio(停止中)");
constexpr int kOneSecond = 1000;
// The capturing picture stays at least this long after a capture began, so that it is seen.
constexpr qint64 kCapturingPictureMs = 300;
constexpr int kOneMinute = 60 * 1000;

bool SettingsDialogOpen() { return CaptProp != nullptr && CaptProp->Visible(); }

}  // namespace

TCaptureKind CaptureKindOfHotKey(int Index) {
  switch (Index) {
    case 2: return TCaptureKind::WindowFrame;
    case 3: return TCaptureKind::ClientArea;
    default: return TCaptureKind::WholeScreen;
  }
}

std::unique_ptr<TBitmap> GrabImage(IScreenGrabber& screen, int mode, bool shared,
                                   const std::function<void(const TRect&)>& beforeGrab) {
  if (mode >= 1 && mode <= 3) {
    const QString refusal = screen.Refusal(CaptureKindOfHotKey(mode));
    if (!refusal.isEmpty()) throw Exception(refusal);
  }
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
  if (image->Empty()) return image;
  if (beforeGrab) beforeGrab(*area);
  if (shared) {
    screen.GrabShared(*area, *image);
  } else {
    screen.Grab(*area, *image);
  }
  return image;
}

bool ConvertsBeforeSaving(TSaveType type, TPixelFormat format) {
  return type != TSaveType::JPG ||
         (format != TPixelFormat::pf24bit && format != TPixelFormat::pf32bit);
}

TCaptMain::TCaptMain(TCaptMainServices services, QString settingsFileName, QWidget* parent)
    : QWidget(parent),
      HookHotKey1(services.keys, services.messages),
      services_(services),
      settingsFileName_(std::move(settingsFileName)) {
  setObjectName(QStringLiteral("CaptMain"));
  const auto guarded = [this](void (TCaptMain::*handler)()) {
    return [this, handler] { RunGuarded(services_.messages, [&] { (this->*handler)(); }); };
  };
  const auto tick = [this](void (TCaptMain::*handler)()) {
    return [this, handler] { RunTick([&] { (this->*handler)(); }); };
  };
  DelayTimer.OnTimer = tick(&TCaptMain::DelayTimerTimer);
  SequenceTimer.OnTimer = tick(&TCaptMain::SequenceTimerTimer);
  IdleTimer.OnTimer = tick(&TCaptMain::IdleTimerTimer);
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
  services_.tray.SetContextMenu(PopupMenu1);
  runningPictureTimer_.setSingleShot(true);
  connect(&runningPictureTimer_, &QTimer::timeout, this,
          [this] { RunGuarded(services_.messages, [this] { HideCapturingIcon(); }); });
  for (int index = 1; index <= kHotKeyCount; ++index) {
    HookHotKey1.SetNotPossible(index, services_.screen.Refusal(CaptureKindOfHotKey(index)));
    HookHotKey1.SetAction(index, CaptureKindName(index), HotKeyTitle(index));
  }
  HookHotKey1.OnHotKey = [this](QObject* Sender, int Index) { HookHotKey1HotKey(Sender, Index); };
  services_.keys.OnHotKeyMayFollow = [this] { HotKeyMayFollow(); };
}

TCaptMain::~TCaptMain() {
  services_.keys.OnHotKeyMayFollow = nullptr;
  WaitForCaptureMemory();
  services_.tray.OnButtonDown = nullptr;
  if (CaptMain == this) CaptMain = nullptr;
}

void TCaptMain::FormCreate() {
  SoundPlayer = new TWavePlayer(services_.audio, this);
  LoadSettings();
  if (closed_) return;
  CaptureCount = 0;
  Paused = false;
  services_.tray.Add(TTrayPicture::Running, kRunningTip);
  ElapsedSeconds = 0;
  // What only the start-up needed is given back once the program has been idle for a minute.
  RestartIdleTimer();
}

void TCaptMain::FormCloseQuery() {
  if (SoundPlayer) {
    SoundPlayer->CloseAndFree();
    SoundPlayer = nullptr;
  }
  EndCapturingPicture();
  services_.tray.Remove();
  SaveSettings();
}

void TCaptMain::CloseProgram(TEndRequest request) {
  if (closed_) {
    // Told again from outside while the box of the failed save waits: the end comes now.
    if (request == TEndRequest::Outside && closingBoxOpen_) services_.messages.CloseAll();
    return;
  }
  closed_ = true;
  DelayTimer.SetInterval(0);
  SequenceTimer.SetInterval(0);
  IdleTimer.SetInterval(0);
  if (const std::optional<QString> error = CaughtError([this] { FormCloseQuery(); })) {
    exitStatus_ = 1;
    ShowClosingError(*error, request);
  }
  // exit() rather than quit(), which does nothing before the main loop runs: it also ends any
  // modal loop that is running, the first start's welcome box included.
  QCoreApplication::exit(exitStatus_);
}

// A program told to end by a signal or by the session may have nobody at the screen, and whoever
// told it waits for it to end: the error goes where such a caller looks, and the box does not
// hold the end up for long.
void TCaptMain::ShowClosingError(const QString& error, TEndRequest request) {
  QTimer limit;
  if (request == TEndRequest::Outside) {
    std::fprintf(stderr, "temirio: %s\n", ErrorBoxText(error).toLocal8Bit().constData());
    std::fflush(stderr);
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { services_.messages.CloseAll(); });
    limit.start(OutsideEndBoxMs);
  }
  closingBoxOpen_ = true;
  const auto closed = qScopeGuard([this] { closingBoxOpen_ = false; });
  ShowError(services_.messages, error);
}

void TCaptMain::LoadSettings() {
  const TPathKind kind = PathKind(settingsFileName_);
  notRegularFileReported_ = false;
  if (kind == TPathKind::Missing || kind == TPathKind::Folder) {
    services_.messages.Show(nullptr,
                            QStringLiteral("ご利用有り難うございます。\r\n添付のテキスト類はお読み下さい。"),
                            QString::fromLatin1(kApplicationTitle), MessageButtons::Ok,
                            MessageIcon::None);
    return;
  }
  // Anything but a regular file is left alone and said so; the settings keep their values.
  std::optional<TIniFile> read;
  try {
    read.emplace(settingsFileName_);
  } catch (const Exception& error) {
    notRegularFileReported_ = true;
    ShowError(services_.messages, error.Message());
    return;
  }
  const TIniFile& file = *read;
  for (int index = 1; index <= kHotKeyCount; ++index) {
    ReadHotKeyText(file, CaptureSettings, index);
    const QString& text = HotKeyText(CaptureSettings, index);
    if (!text.isEmpty()) HookHotKey1.RegisterShortCut(index, ParseShortCut(text));
  }
  ReadOptions(file, CaptureSettings);
}

QStringList TCaptMain::NotPossibleHotKeyLines() const {
  std::vector<std::pair<QString, QString>> namesByReason;
  for (int index = 1; index <= kHotKeyCount; ++index) {
    if (HotKeyText(CaptureSettings, index).isEmpty()) continue;
    if (HookHotKey1.RegisterResult(index) != TGrabResult::NotPossibleHere) continue;
    const QString reason = HookHotKey1.NotPossibleReason(index);
    const QString name = QStringLiteral("「%1」").arg(HotKeyTitle(index));
    const auto same = std::find_if(namesByReason.begin(), namesByReason.end(),
                                   [&](const auto& entry) { return entry.first == reason; });
    if (same == namesByReason.end()) {
      namesByReason.emplace_back(reason, name);
    } else {
      same->second += name;
    }
  }
  QStringList lines;
  for (const auto& [reason, names] : namesByReason) {
    lines << QStringLiteral("ホットキー%1を登録できません: %2").arg(names, reason);
  }
  return lines;
}

void TCaptMain::SaveSettings() {
  if (PathKind(settingsFileName_) == TPathKind::Other) {
    if (notRegularFileReported_) return;
    notRegularFileReported_ = true;
    throw Exception(NotARegularFileMessage(settingsFileName_));
  }
  // An installed program's settings folder appears with its first settings file; a folder that
  // cannot be made shows as the write's own error.
  QDir().mkpath(QFileInfo(settingsFileName_).path());
  TIniFile file(settingsFileName_);
  WriteSettings(file, CaptureSettings);
  file.Save();
}

void TCaptMain::HookHotKey1HotKey(QObject* /*Sender*/, int Index) {
  const TCaptureSettings& settings = CaptureSettings;
  ++capturesRunning_;
  captureBegun_.start();
  runningPictureTimer_.stop();
  // The running picture comes back also when a step fails, so the icon never stays "capturing".
  const auto restoreIcon = qScopeGuard([this] {
    --capturesRunning_;
    ScheduleRunningIcon();
  });
  std::unique_ptr<TBitmap> image;
  // The workers wake while the screen is grabbed, so that they take the bands the moment the
  // pixels are there. They sleep again once the last bands are done: threads that look for work
  // while the image is copied and the file written only take processor time from those.
  std::optional<TWorkerPool::TAwake> workersAwake;
  const TTaskRunner lastBands = [&](int count, const std::function<void(int)>& task) {
    const auto asleepAfter = qScopeGuard([&] { workersAwake.reset(); });
    services_.workers.Run(count, task);
  };
  switch (Index) {
    case 1:
    case 2:
    case 3:
      workersAwake.emplace(services_.workers);
      HideCapturingIcon();
      // After a rest, with no modifier seen first, a worker takes the memory back while the
      // server fills the segment again.
      image = GrabImage(services_.screen, Index, /*shared=*/true, [this](const TRect& area) {
        if (rested_) TakeBackCaptureMemory(area);
        rested_ = false;
      });
      WaitForCaptureMemory();
      break;
    case 4: DelayKey(); break;
    case 5: SequenceKey(); break;
    default: break;
  }
  // Shown once the screen is grabbed, so that the picture is not part of the capture itself.
  if (settings.ICON) ShowCapturingIcon();
  if (image) {
    RestartIdleTimer();
    SoundCapture();
    const QString base = CaptureFileBase(settings.SavePath, settings.SaveFileName);
    CaptureCount = Numbering.Next(CaptureCount, base);
    const auto format = ChosenPixelFormat(settings.Color);
    const bool convertLater = format && !ConvertsBeforeSaving(settings.SaveType, *format);
    if (format && !convertLater) {
      SetPixelFormat(*image, *format, services_.workers.Runner());
    }
    if (settings.SaveType == TSaveType::BMP) workersAwake.reset();  // no bands left
    SaveCapture(*image, base, lastBands);
    workersAwake.reset();
    if (settings.Print) {
      if (convertLater) SetPixelFormat(*image, *format, services_.workers.Runner());
      // A printout can run a nested capture, which grabs again: the image keeps pixels of its
      // own.
      image->OwnPixels();
      PrintCapture(*image);
    }
  }
}

// Starts the capture sound in the background. A file that is missing (or a folder) means no
// sound, silently. The sound is decoration and the capture is the user's data: a sound that
// cannot be played costs the capture nothing. Its error is shown once the capture is done, and
// only once for that file and that cause, or continuous capture would raise a box every second.
// After a close query that did not close the window, the player is gone and captures go on
// without sound.
void TCaptMain::SoundCapture() {
  const QString& waveFile = CaptureSettings.WaveFile;
  if (!SoundPlayer || !NamesExistingFile(waveFile)) return;
  try {
    SoundPlayer->SetWaveFile(waveFile);
    SoundPlayer->OpenWave();
    SoundPlayer->PlayWave();
    shownSoundError_ = {};
  } catch (const Exception& error) {
    // The player's text, as the dialog's preview shows it, says what failed.
    const QString text = error.Message();
    const TShownSoundError shown{waveFile, text};
    if (shown == shownSoundError_) return;
    shownSoundError_ = shown;
    QTimer::singleShot(0, this, [this, text] { ShowError(services_.messages, text); });
  }
}

// A name taken after it was numbered (by another program, say) moves the capture on to the next
// free number: a capture only ever makes a new file.
void TCaptMain::SaveCapture(const TBitmap& image, const QString& base, const TTaskRunner& run) {
  for (;;) {
    const QString number = QString::number(CaptureCount);
    try {
      if (CaptureSettings.SaveType == TSaveType::BMP) {
        SaveBitmapToFile(image, base + number + QStringLiteral(".bmp"));
      } else {
        SaveJpegToFile(image, base + number + QStringLiteral(".jpg"), run);
      }
      return;
    } catch (const TFileNameTaken&) {
      if (CaptureCount == INT_MAX) throw;
      CaptureCount = Numbering.Next(CaptureCount, base);
    }
  }
}

// The tip stays as it is: a capture while paused still reads "停止中". The tray paints the
// picture at once, so it is seen while the rest of the capture runs.
void TCaptMain::ShowCapturingIcon() {
  capturingShown_ = true;
  services_.tray.Modify(TTrayPicture::Capturing, Paused ? kPausedTip : kRunningTip);
}

// A capture that comes while the picture is still up (shown for an earlier capture that ended
// less than its time ago, or for the one this capture interrupts during its printout) would
// have it in its image: the running picture goes back up for the grab, painted at once.
void TCaptMain::HideCapturingIcon() {
  if (!capturingShown_) return;
  capturingShown_ = false;
  services_.tray.Modify(TTrayPicture::Running, Paused ? kPausedTip : kRunningTip);
}

// At the end of the outermost capture: the running picture comes back once the capturing one
// has been seen long enough, counted from the start of the latest capture.
void TCaptMain::ScheduleRunningIcon() {
  if (!capturingShown_ || capturesRunning_ > 0) return;
  runningPictureTimer_.start(
      static_cast<int>(std::max<qint64>(0, kCapturingPictureMs - captureBegun_.elapsed())));
}

// A pause, a resume or the close puts its own picture up, which no timer may replace.
void TCaptMain::EndCapturingPicture() {
  runningPictureTimer_.stop();
  capturingShown_ = false;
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

// Each capture starts the minute anew.
void TCaptMain::RestartIdleTimer() {
  IdleTimer.SetInterval(0);
  IdleTimer.SetInterval(kOneMinute);
}

void TCaptMain::IdleTimerTimer() {
  IdleTimer.SetInterval(0);
  WaitForCaptureMemory();
  services_.screen.Rest();
  services_.memory.GiveBackIdle();
  rested_ = true;
}

// The modifier comes about a tenth of a second before the key as people type: the server's
// writes bring the segment's pages back and a worker takes back the capture's memory meanwhile,
// all of it given back again a minute later if no capture comes.
void TCaptMain::HotKeyMayFollow() {
  if (!rested_ || closed_) return;
  rested_ = false;
  services_.screen.Wake();
  try {
    TakeBackCaptureMemory(services_.screen.PrimaryScreen());
  } catch (const Exception&) {
    // No screen to be had: the capture says why.
  }
  RestartIdleTimer();
}

// The memory of a capture of `area` at the current settings: the converted image and, for JPEG,
// the bands' buffers, which start at a byte a pixel.
void TCaptMain::TakeBackCaptureMemory(const TRect& area) {
  WaitForCaptureMemory();
  const std::size_t pixels = std::size_t(area.width) * area.height;
  const auto format = ChosenPixelFormat(CaptureSettings.Color);
  const std::size_t imageBytes =
      format && ConvertsBeforeSaving(CaptureSettings.SaveType, *format)
          ? std::size_t(RowStride(area.width, BitsPerPixel(*format))) * area.height
          : 0;
  const std::size_t heapBytes = CaptureSettings.SaveType == TSaveType::JPG ? pixels : 0;
  memoryTakenBack_ = services_.workers.Post(
      [&memory = services_.memory, imageBytes, heapBytes] { memory.TakeBack(imageBytes, heapBytes); });
}

void TCaptMain::WaitForCaptureMemory() {
  if (memoryTakenBack_.valid()) memoryTakenBack_.get();
}

// Continuous capture into a folder that is gone fails at every capture while nobody may be
// there to answer: while the box of a timed failure is open, later timed failures open no box
// over it (one box per few seconds would bury the desktop and nest a modal loop each). Capture
// goes on, and the first failure after the box was closed is shown again.
void TCaptMain::RunTick(const std::function<void()>& tick) {
  const std::optional<QString> error = CaughtError(tick);
  if (!error || tickErrorOpen_) return;
  tickErrorOpen_ = true;
  const auto closed = qScopeGuard([this] { tickErrorOpen_ = false; });
  ShowError(services_.messages, *error);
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
    EndCapturingPicture();
    services_.tray.Modify(TTrayPicture::Paused, kPausedTip);
  } else {
    LoadSettings();
    Paused = false;
    EndCapturingPicture();
    services_.tray.Modify(TTrayPicture::Running, kRunningTip);
  }
  if (OnPauseChanged) OnPauseChanged();
}

void TCaptMain::UnregisterHotKeys() {
  for (int index = 1; index <= kHotKeyCount; ++index) HookHotKey1.UnregisterShortCut(index);
}

// The dialog belongs to the application, not to this hidden window. A notification area that
// draws the menu itself offers "設定" while the dialog is open: that brings the open one forward.
void TCaptMain::N1Click() {
  if (CaptProp) return services_.desktop.SetForegroundWindow(this);
  if (!NewSettingsDialog) return;
  ISettingsDialog* dialog = NewSettingsDialog(*this);
  CaptProp = dialog;
  // Released when the modal loop ends, after the events already queued for it, and also when
  // something fails on the way.
  const auto release = qScopeGuard([dialog] {
    CaptProp = nullptr;
    dialog->Release();
  });
  dialog->ShowModal();
}

// All five hotkeys are registered without unregistering first: an index whose edit was not
// entered still holds its combination, which the new registration cannot take from it.
void TCaptMain::ApplySettings() {
  if (!CaptProp) return;
  const TCaptPropValues values = CaptProp->Values();
  for (int index = 1; index <= kHotKeyCount; ++index) {
    HookHotKey1.RegisterShortCut(index, values.HotKeys[index - 1]);
  }
  CaptureSettings = AppliedCaptPropValues(CaptureSettings, values, NamesExistingFile(values.WaveFile));
}

bool NamesExistingFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

// Reached with the dialog open where the notification area draws the menu: the dialog closes as
// "閉じる(&C)" closes it, its edits not applied, before the settings are written.
void TCaptMain::Exit1Click() {
  if (CaptProp) CaptProp->Button3Click();
  CloseProgram();
}

void TCaptMain::Help1Click() {
  OpenHelpFile(HelpFileCandidates(QCoreApplication::applicationDirPath()));
}

void TCaptMain::OpenHelpFile(const QStringList& candidates) {
  const QString& helpFile = candidates.front();
  if (!QFileInfo::exists(helpFile)) {
    throw Exception(QStringLiteral("ヘルプ ファイルが見つかりません: %1").arg(candidates.join(QStringLiteral("、"))));
  }
  // The viewer's failure arrives later, from the event loop, which shows it like any other error.
  services_.desktop.OpenDocument(helpFile, [this, helpFile](const QString& why) {
    ShowError(services_.messages, QStringLiteral("ヘルプ ページ %1 を開けません: %2").arg(helpFile, why));
  });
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
