#pragma once

#include "Bitmap.h"
#include "CaptureNumbering.h"
#include "CaptureSettings.h"
#include "Timer.h"
#include "TrayIcon.h"
#include "Hkhotkey.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QWidget>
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

// The desktop services the main window works through; the program passes the real adapters,
// tests pass fakes.
struct TCaptMainServices {
  IMessageBoxes& messages;
  IScreenGrabber& screen;
  ITrayIcon& tray;
  IDesktop& desktop;
  IPrinter& printer;
  IAudioOutput& audio;
  IKeyGrabber& keys;
  IProcessMemory& memory;
};

// Grabs the whole screen (mode 1), the foreground window with its frame (2) or its client area
// (3) into a new image in the display's own format; any other mode gives an empty image. With no
// window in front, modes 2 and 3 take the whole screen: the desktop is what is in front then.
// A shared grab may borrow the grabber's buffer (IScreenGrabber::GrabShared), for a capture that
// converts the image before it grabs again.
std::unique_ptr<TBitmap> GrabImage(IScreenGrabber& screen, int mode, bool shared = false);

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
  // Ends the program: the closing steps, then every event loop that runs (the main one, a modal
  // box's). A close whose settings cannot be written shows why and ends all the same. Runs once,
  // however often it is asked for.
  void CloseProgram();
  // True once CloseProgram has run: the program is ending and starts nothing more.
  bool Closed() const { return closed_; }

  void LoadSettings();
  void SaveSettings();

  // Runs one capture request: indexes 1 to 3 capture, 4 and 5 act on the timers.
  void HookHotKey1HotKey(QObject* Sender, int Index);

  // The one-second ticks of delayed and continuous capture.
  void DelayTimerTimer();
  void SequenceTimerTimer();
  // A minute after the last capture: what keeps captures quick is given back.
  void IdleTimerTimer();

  // A press of a mouse button over the tray icon: pause and resume, or the menu.
  void TrayIconMessage(TTrayButton button);
  void TogglePause();

  // The tray menu's commands. N1Click runs a new settings dialog modally and releases it.
  void N1Click();
  void Exit1Click();
  void Help1Click();
  // Opens the first of the help page's places, which exists when any does (HelpFileCandidates).
  void OpenHelpFile(const QStringList& candidates);

  // Copies the open settings dialog's controls into CaptureSettings and registers its five
  // hotkeys; touches no file, timer, counter or tray picture.
  void ApplySettings();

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
  void SaveCapture(const TBitmap& image, const QString& base);
  void PrintCapture(const TBitmap& image);

  void RestartIdleTimer();
  void UnregisterHotKeys();
  // A count that has passed a lowered DelayTime counts as reached; a negative one acts as 0.
  bool CountUp();

  TCaptMainServices services_;
  QString settingsFileName_;
  bool closed_ = false;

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
