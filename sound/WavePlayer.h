#pragma once

#include "AudioOutput.h"
#include "Exception.h"
#include "WaveFileStamp.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

namespace temirio {

// A failure of the sound player; its text is the audio back end's.
class EMCIDeviceError : public Exception {
 public:
  using Exception::Exception;
};

enum class TWavePlayerState { Closed, Open, Playing };

// How the latest sound ended.
enum class TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// Sounds one wave file in the background. The main window and the settings dialog each own one;
// they play independently, each on a device of its own. A player that stays silent for a few
// seconds lets its device go (an open device keeps the audio back end waking many times a
// second) and stays Open all the same: the next sound opens a device anew.
class TWavePlayer : public QObject {
  Q_OBJECT

 public:
  // `owner` destroys the player with itself unless CloseAndFree came first.
  TWavePlayer(IAudioOutput& output, QObject* owner);
  ~TWavePlayer() override;

  void SetWaveFile(const QString& FileName);
  // Reads the file, unless it is the one read last and unchanged since, and readies a device
  // for it, cutting off a sound still playing; the next PlayWave starts at the beginning.
  // Throws EMCIDeviceError, leaving the player Closed.
  void OpenWave();
  // Plays from the current position to the end and returns at once. Opens a device anew when
  // the last one was let go; throws EMCIDeviceError when that fails.
  void PlayWave();
  // Stops the sound; the player stays Open.
  void StopWave();
  void CloseWave();
  // CloseWave, then destroys the player.
  void CloseAndFree();

  const QString& FileName() const { return fileName_; }
  TWavePlayerState State() const;
  TMPNotifyValues NotifyValue() const { return notifyValue_; }

 signals:
  // A sound has ended, been cut off or superseded; raised on the GUI thread.
  void Notify();

 private:
  void Note(TMPNotifyValues value);
  void SoundEnded(std::uint64_t play);
  void RequireOpen() const;

  IAudioOutput& output_;
  QString fileName_;
  TWave wave_;
  // The file that wave_ was read from, as it was then.
  std::optional<TWaveFileStamp> waveStamp_;
  // True while the player is Open or Playing.
  bool open_ = false;
  // Open while the player plays and for a few seconds after. It is kept from one OpenWave to the
  // next when the format stays the same: opening and closing a device can take a long time (the
  // audio thread is started and joined), and a restart must not hold up the capture that asked
  // for it.
  std::unique_ptr<IAudioDevice> device_;
  // Runs out a few seconds after the sound went silent, and closes the device.
  QTimer idleClose_;
  std::size_t position_ = 0;
  bool playing_ = false;
  // Tells a late end notice of a sound since cut off from that of the current one.
  std::uint64_t play_ = 0;
  TMPNotifyValues notifyValue_ = TMPNotifyValues::nvSuccessful;
};

}  // namespace temirio
