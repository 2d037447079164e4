#include "WavePlayer.h"

namespace temirio {
namespace {

QString DeviceErrorText(const Exception& error) {
  const QString text = error.Message();
  return text.isEmpty() ? QStringLiteral("原因不明のエラー") : text;
}

// Long enough that continuous capture and quick presses keep the device they have, as opening
// one takes a while (the audio thread is started); short enough that an idle program soon
// stops waking for it.
constexpr int kIdleCloseMilliseconds = 3000;

}  // namespace

TWavePlayer::TWavePlayer(IAudioOutput& output, QObject* owner) : QObject(owner), output_(output) {
  setObjectName(QStringLiteral("WavePlayer"));
  idleClose_.setSingleShot(true);
  idleClose_.setInterval(kIdleCloseMilliseconds);
  connect(&idleClose_, &QTimer::timeout, this, [this] {
    if (!playing_) device_.reset();
  });
}

TWavePlayer::~TWavePlayer() {
  // Closing the device first: its end notices come from the audio thread, which must be gone
  // before this object is.
  device_.reset();
}

TWavePlayerState TWavePlayer::State() const {
  if (!open_) return TWavePlayerState::Closed;
  return playing_ ? TWavePlayerState::Playing : TWavePlayerState::Open;
}

void TWavePlayer::SetWaveFile(const QString& FileName) { fileName_ = FileName; }

void TWavePlayer::OpenWave() {
  if (playing_) {
    device_->Stop();
    playing_ = false;
    Note(TMPNotifyValues::nvAborted);
  }
  position_ = 0;
  open_ = false;
  try {
    // A capture sounds the same file again and again: it is read once, and again only when the
    // file has changed.
    const std::optional<TWaveFileStamp> stamp = WaveFileStampOf(fileName_);
    if (!stamp || stamp != waveStamp_) {
      // One decoded sound at most: the old one goes, from the device too, before the next is
      // read.
      if (device_) device_->Stop();
      wave_ = {};
      wave_ = output_.LoadWave(fileName_);
      waveStamp_ = stamp;
    }
    if (device_ && device_->Format() != wave_.format) device_.reset();
    if (!device_) device_ = output_.OpenDevice(wave_.format);
  } catch (const Exception& error) {
    device_.reset();
    wave_ = {};
    waveStamp_.reset();
    throw EMCIDeviceError(DeviceErrorText(error));
  }
  open_ = true;
  idleClose_.start();
}

void TWavePlayer::PlayWave() {
  RequireOpen();
  if (playing_) {
    position_ = device_->Stop();
    Note(TMPNotifyValues::nvSuperseded);
  }
  if (!device_) {
    try {
      device_ = output_.OpenDevice(wave_.format);
    } catch (const Exception& error) {
      throw EMCIDeviceError(DeviceErrorText(error));
    }
  }
  idleClose_.stop();
  const std::uint64_t play = ++play_;
  // The end is noted on this object's (the GUI) thread, as a queued notice.
  device_->Play(wave_.samples, position_, [this, play] {
    QMetaObject::invokeMethod(this, [this, play] { SoundEnded(play); }, Qt::QueuedConnection);
  });
  playing_ = true;
}

void TWavePlayer::StopWave() {
  RequireOpen();
  if (playing_) {
    position_ = device_->Stop();
    playing_ = false;
    idleClose_.start();
    Note(TMPNotifyValues::nvAborted);
  }
}

void TWavePlayer::CloseWave() {
  if (!open_) return;
  const bool wasPlaying = playing_;
  idleClose_.stop();
  device_.reset();
  open_ = false;
  playing_ = false;
  wave_ = {};
  waveStamp_.reset();
  if (wasPlaying) Note(TMPNotifyValues::nvAborted);
}

void TWavePlayer::CloseAndFree() {
  CloseWave();
  delete this;
}

void TWavePlayer::Note(TMPNotifyValues value) {
  notifyValue_ = value;
  emit Notify();
}

void TWavePlayer::SoundEnded(std::uint64_t play) {
  if (play != play_ || !playing_) return;
  playing_ = false;
  position_ = wave_.samples ? wave_.samples->size() : 0;
  idleClose_.start();
  Note(TMPNotifyValues::nvSuccessful);
}

void TWavePlayer::RequireOpen() const {
  if (!open_) throw EMCIDeviceError(QStringLiteral("MCI デバイスがありません"));
}

}  // namespace temirio
