#pragma once

#include "Bitmap.h"
#include "CaptureNumbering.h"
#include "CaptureSettings.h"
#include "Timer.h"
#include "TrayIcon.h"
#include "Hkhotkey.h"
#include "ScreenGrabber.h"
#include "SettingsDialog.h"
#include "TaskRunner.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>

namespace temirio {

class IDesktop;
class IAudioOutput;
class IKeyGrabber;
class IMessageBoxes;
class IPrinter;
class IProcessMemory;
class IScreenGrabber;
class TWavePlayer;
class TWorkerPool;

// The desktop services the main window works through, and the workers that convert and encode
// its captures; the program passes the real adapters and its pool, tests pass fakes and a pool
// of their own.
struct TCaptMainServices {
  IMessageBoxes& messages;
  IScreenGrabber& screen;
  ITrayIcon& tray;
  IDesktop& desktop;
  IPrinter& printer;
  IAudioOutput& audio;
  IKeyGrabber& keys;
  IProcessMemory& memory;
  TWorkerPool& workers;
};

// What the hotkey of `Index` captures: 1 to 3 their kinds, the timers of 4 and 5 the whole screen.
TCaptureKind CaptureKindOfHotKey(int Index);

// Grabs the whole screen (mode 1), the foreground window with its frame (2) or its client area
// (3) into a new image in the display's own format; any other mode gives an empty image. With no
// window in front, modes 2 and 3 take the whole screen: the desktop is what is in front then.
// A kind the grabber refuses on this desktop throws its reason: nothing else is taken instead.
// A shared grab may borrow the grabber's buffer (IScreenGrabber::GrabShared), for a capture that
// is done with the pixels, or has converted them, before it grabs again. `beforeGrab`, when set,
// learns the area just before its grab is asked for.
std::unique_ptr<TBitmap> GrabImage(IScreenGrabber& screen, int mode, bool shared = false,
                                   const std::function<void(const TRect&)>& beforeGrab = {});
// Whether a capture saved as `type` is converted to `format` before its file is written. A JPEG
// file holds 24-bit colour, so at 24 or 32 bits it is encoded from the grab's own pixels, which a
// conversion would only copy; a printout still gets the converted image.
bool ConvertsBeforeSaving(TSaveType type, TPixelFormat format);

// The resident main window: never shown, it owns the settings, the hotkeys, the timers, the tray
// icon and the capture sound, and runs every capture.
class TCaptMain : public QWidget {
  Q_OBJECT

 public:
  TCaptMain(TCaptMainServices services, QString settingsFileName, QWidget* parent = nullptr);
  ~TCaptMain() override;

  // Start-up: the settings, the counters, the tray icon. Stops after the settings when the
  // program was told to end meanwhile (while the first start's welcome box was open).
  void FormCreate();
  // Closing: sound player, tray icon, settings file.
  void FormCloseQuery();
  // Who asks the program to end: the user, from the menu, or the outside (a signal, the
  // session's end), when nobody need be at the screen.
  enum class TEndRequest { User, Outside };
  // Ends the program: the closing steps, then every event loop that runs (the main one, a modal
  // box's). A close whose settings cannot be written shows why and ends all the same: asked from
  // outside, it also says so on standard error and leaves the box up for OutsideEndBoxMs at
  // most. The closing steps run once; a request from outside while their box is open closes it.
  void CloseProgram(TEndRequest request = TEndRequest::User);
  // True once CloseProgram has run: the program is ending and starts nothing more.
  bool Closed() const { return closed_; }
  // The process's exit status: 1 once the closing save failed, 0 otherwise.
  int ExitStatus() const { return exitStatus_; }
  // How long the box of a failed closing save waits for OK when the end came from outside.
  int OutsideEndBoxMs = 10000;

  // Reads the settings file. Without one (or with a folder of its name) the welcome box; one
  // that is not a regular file is reported in the error box and left unread. Either way the
  // settings keep their values.
  void LoadSettings();
  // Throws when the file cannot be written (ReplaceFileContents). One that is not a regular file
  // is reported once, by this or by LoadSettings, and then passed over, so that pausing and
  // ending go on while the program runs on the settings it holds.
  void SaveSettings();
  // One line for each reason why stored hotkeys cannot work on this desktop, naming them, for
  // the program to print at start; none where every stored hotkey could be registered so.
  QStringList NotPossibleHotKeyLines() const;

  // Runs one capture request: indexes 1 to 3 capture, 4 and 5 act on the timers.
  void HookHotKey1HotKey(QObject* Sender, int Index);

  // The one-second ticks of delayed and continuous capture.
  void DelayTimerTimer();
  void SequenceTimerTimer();
  // A minute after the last capture: what keeps captures quick is given back.
  void IdleTimerTimer();
  // A modifier of a hotkey went down (IKeyGrabber::OnHotKeyMayFollow): after a rest, and before
  // the first capture, what a capture of the screen needs is made again now.
  void HotKeyMayFollow();

  // A press of a mouse button over the tray icon: pause and resume, or the menu.
  void TrayIconMessage(TTrayButton button);
  void TogglePause();
  // Called after each pause and resume, however it came (the icon, a command from outside).
  std::function<void()> OnPauseChanged;

  // The tray menu's commands. N1Click runs a new settings dialog (NewSettingsDialog) modally
  // and releases it.
  void N1Click();
  void Exit1Click();
  void Help1Click();
  // Opens the first of the help page's places, which exists when any does (HelpFileCandidates).
  void OpenHelpFile(const QStringList& candidates);

  // Copies the open settings dialog's values (CaptProp->Values()) into CaptureSettings and
  // registers its five hotkeys; touches no file, timer, counter or tray picture.
  void ApplySettings();

  // Makes the settings dialog that "設定" opens; the program sets it, and without it "設定"
  // opens nothing.
  TSettingsDialogFactory NewSettingsDialog;

  const QString& SettingsFileName() const { return settingsFileName_; }
  // The desktop services, which the settings dialog uses too.
  const TCaptMainServices& Services() const { return services_; }

  // The settings record, which the settings dialog edits directly.
  TCaptureSettings CaptureSettings;

  // The five capture hotkeys, registered under their indexes 1 to 5.
  THookHotKey HookHotKey1;

  // Run-time state, never stored.
  int CaptureCount = 0;
  bool Paused = false;
  bool SequenceRunning = false;
  int ElapsedSeconds = 0;
  // The capture sound; made in FormCreate, gone after FormCloseQuery.
  TWavePlayer* SoundPlayer = nullptr;
  // Gives each capture its number; tests hand it a file system that counts its questions.
  TCaptureNumbering Numbering;

  TTimer DelayTimer;
  TTimer SequenceTimer;
  TTimer IdleTimer;
  // The tray menu: "設定", "終了", a separator, "ヘルプ".
  QMenu PopupMenu1;

 private:
  // The steps of a capture, in the order the handler takes them.
  void ShowCapturingIcon();
  void HideCapturingIcon();
  void ScheduleRunningIcon();
  void EndCapturingPicture();
  void DelayKey();
  void SequenceKey();
  void SoundCapture();
  void TakeBackCaptureMemory(const TRect& area);
  void WaitForCaptureMemory();
  void SaveCapture(const TBitmap& image, const QString& base, const TTaskRunner& run);
  void PrintCapture(const TBitmap& image);

  void ShowClosingError(const QString& error, TEndRequest request);
  // Runs a timer's tick under the timers' own guard.
  void RunTick(const std::function<void()>& tick);
  void RestartIdleTimer();
  void UnregisterHotKeys();
  // A count that has passed a lowered DelayTime counts as reached; a negative one acts as 0.
  bool CountUp();

  TCaptMainServices services_;
  QString settingsFileName_;
  bool notRegularFileReported_ = false;
  bool closed_ = false;
  int exitStatus_ = 0;
  // The box of a failed closing save is open.
  bool closingBoxOpen_ = false;
  // The box of a timed capture's failure is open.
  bool tickErrorOpen_ = false;

  // Since the last rest (or the start) nothing has made again what a capture needs; the memory
  // being taken back meanwhile on a worker.
  bool rested_ = true;
  std::future<void> memoryTakenBack_;

  // The capturing picture: whether it is up, how many captures run (one nests in another during
  // a printout), when the latest began, and the timer that brings the running picture back.
  bool capturingShown_ = false;
  int capturesRunning_ = 0;
  QElapsedTimer captureBegun_;
  QTimer runningPictureTimer_;
  // The sound error shown last, with the file it was for; cleared by a sound that plays.
  struct TShownSoundError {
    QString waveFile;
    QString text;
    friend bool operator==(const TShownSoundError&, const TShownSoundError&) = default;
  };
  TShownSoundError shownSoundError_;
};

// True when a file, not a folder, exists under `path`; a relative path is taken from the current
// directory.
bool NamesExistingFile(const QString& path);

// The help page shipped with the program: beside the executable, or under the install prefix.
// Returns the places looked at, the first one that exists first when there is one.
QStringList HelpFileCandidates(const QString& executableDir);

// The main window of the running program, through which the settings dialog reaches it.
extern TCaptMain* CaptMain;

}  // namespace temirio
