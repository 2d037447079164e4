#include "SdlAudioOutput.h"

#include "Exception.h"

#include <QFile>
#include <SDL.h>
#include <alsa/asoundlib.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temirio {
namespace {

QString SdlErrorText() { return QString::fromUtf8(SDL_GetError()); }

// What failed, in the user's words, and the library's own detail after it when it gave one.
QString Failure(const QString& what) {
  const QString detail = SdlErrorText();
  return detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
}

QString CannotOpenDevice() { return Failure(QStringLiteral("オーディオ デバイスを開けません")); }

// libasound writes every failure of its own to standard error ("ALSA lib pcm.c:…", eight lines
// for one failed open without a sound card) before SDL reports the failure to us, which is shown
// to the user. SDL loads the same libasound.so.2, so the handler set here is the one it meets.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// One reference to SDL's audio subsystem, which SDL counts: every open device holds one, so
// that two players can be open at once and the subsystem goes when the last device closes.
class SdlAudioSubsystem {
 public:
  SdlAudioSubsystem() {
    // SIGINT and SIGTERM are the program's own: they run its closing steps. SDL would take them
    // where no handler is set yet and turn them into quit events that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(&IgnoreAlsaError);
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw Exception(CannotOpenDevice());
  }
  ~SdlAudioSubsystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
  SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
  SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
};

void FreeWavSamples(std::uint8_t* buffer) { SDL_FreeWAV(buffer); }

// Only a regular file is a sound file. A FIFO would hold the capture until some writer came
// along, and a device such as /dev/zero never ends; opening without blocking tells them apart
// without waiting on them. The reads that follow are not affected: a regular file never blocks.
SDL_RWops* OpenSoundFile(const QString& fileName) {
  const int fd = ::open(QFile::encodeName(fileName).constData(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const QString cannotOpen = QStringLiteral("サウンド ファイル %1 を開けません").arg(fileName);
  if (fd < 0) throw Exception(cannotOpen);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw Exception(QStringLiteral("サウンド ファイル %1 は通常のファイルではありません").arg(fileName));
  }
  FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    ::close(fd);
    throw Exception(cannotOpen);
  }
  SDL_ClearError();
  SDL_RWops* file = SDL_RWFromFP(stream, SDL_TRUE);
  if (file == nullptr) {
    std::fclose(stream);
    throw Exception(Failure(cannotOpen));
  }
  return file;
}

// About 20 ms of sound per callback, a power of two as SDL prefers: short enough that a
// restart is heard at once, long enough not to underrun on a busy machine.
Uint16 BufferFrames(int frequency) {
  Uint16 frames = 256;
  while (frames < 8192 && frames < frequency / 50) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

class SdlAudioDevice : public IAudioDevice {
 public:
  explicit SdlAudioDevice(const TWaveFormat& format) : format_(format) {
    SDL_AudioSpec wanted{};
    wanted.freq = format.frequency;
    wanted.format = format.encoding;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = BufferFrames(format.frequency);
    wanted.callback = &SdlAudioDevice::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    SDL_ClearError();
    // No changes allowed: SDL converts for the hardware itself, and the samples go in unchanged.
    id_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id_ == 0) throw Exception(CannotOpenDevice());
    silence_ = obtained.silence;
  }

  ~SdlAudioDevice() override {
    // Closing waits for the audio thread, so no callback runs after this.
    SDL_CloseAudioDevice(id_);
  }

  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  const TWaveFormat& Format() const override { return format_; }

  void Play(std::shared_ptr<const TSamples> samples, std::size_t from,
            std::function<void()> ended) override {
    SDL_LockAudioDevice(id_);
    samples_ = std::move(samples);
    position_ = std::min(from, samples_ ? samples_->size() : 0);
    ended_ = std::move(ended);
    SDL_UnlockAudioDevice(id_);
    SDL_PauseAudioDevice(id_, 0);
  }

  std::size_t Stop() override {
    SDL_LockAudioDevice(id_);
    const std::size_t reached = samples_ ? position_ : 0;
    samples_.reset();
    position_ = 0;
    ended_ = nullptr;
    SDL_UnlockAudioDevice(id_);
    return reached;
  }

 private:
  // Runs on SDL's audio thread with the device locked.
  static void SDLCALL Fill(void* userdata, Uint8* stream, int length) {
    auto& self = *static_cast<SdlAudioDevice*>(userdata);
    const auto wanted = static_cast<std::size_t>(length);
    std::size_t copied = 0;
    if (self.samples_) {
      copied = std::min(wanted, self.samples_->size() - self.position_);
      std::memcpy(stream, self.samples_->data() + self.position_, copied);
      self.position_ += copied;
      if (self.position_ == self.samples_->size() && self.ended_) {
        const std::function<void()> ended = std::move(self.ended_);
        self.ended_ = nullptr;
        ended();
      }
    }
    std::memset(stream + copied, self.silence_, wanted - copied);
  }

  TWaveFormat format_;
  SdlAudioSubsystem subsystem_;
  SDL_AudioDeviceID id_ = 0;
  Uint8 silence_ = 0;
  // Shared with the audio thread under the device lock.
  std::shared_ptr<const TSamples> samples_;
  std::size_t position_ = 0;
  std::function<void()> ended_;
};

}  // namespace

TWave SdlAudioOutput::LoadWave(const QString& fileName) {
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  SDL_RWops* file = OpenSoundFile(fileName);
  SDL_ClearError();
  // SDL closes the file, also on failure.
  if (SDL_LoadWAV_RW(file, 1, &spec, &buffer, &length) == nullptr) {
    throw Exception(Failure(QStringLiteral("サウンド ファイル %1 を読み込めません").arg(fileName)));
  }
  std::unique_ptr<Uint8, TSamples::Release> owned(buffer, &FreeWavSamples);
  TWave wave;
  wave.format = {spec.freq, spec.format, spec.channels};
  wave.samples = std::make_shared<const TSamples>(owned.get(), length, &FreeWavSamples);
  owned.release();
  return wave;
}

std::unique_ptr<IAudioDevice> SdlAudioOutput::OpenDevice(const TWaveFormat& format) {
  return std::make_unique<SdlAudioDevice>(format);
}

}  // namespace temirio
