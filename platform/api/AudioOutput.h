#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace temirio {

// How a wave's samples are laid out, in the audio back end's own codes. Waves of equal format
// can sound one after another on the same output device.
struct TWaveFormat {
  int frequency = 0;           // frames per second
  std::uint16_t encoding = 0;  // sample type, size and byte order
  int channels = 0;
  friend bool operator==(const TWaveFormat&, const TWaveFormat&) = default;
};

// The samples of a wave, left in the buffer they were decoded into: a wave file can run to
// hundreds of megabytes, and a copy would double what the program holds.
class TSamples {
 public:
  using Release = void (*)(std::uint8_t* bytes);
  // Takes over `bytes`; `release` gives them back to whoever allocated them.
  TSamples(std::uint8_t* bytes, std::size_t size, Release release) noexcept
      : bytes_(bytes), size_(size), release_(release) {}
  ~TSamples() { release_(bytes_); }
  TSamples(const TSamples&) = delete;
  TSamples& operator=(const TSamples&) = delete;

  const std::uint8_t* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* bytes_;
  std::size_t size_;
  Release release_;
};

// A wave file read into memory.
struct TWave {
  TWaveFormat format;
  std::shared_ptr<const TSamples> samples;
};

// One open output device of a fixed format; destroying it closes the device. It sounds one
// sound at a time.
class IAudioDevice {
 public:
  // Once the destructor has returned, no `ended` of a Play runs any more.
  virtual ~IAudioDevice() = default;

  virtual const TWaveFormat& Format() const = 0;
  // Starts sounding `samples` from byte `from` to their end in the background and returns at
  // once; whatever was sounding is cut off. `ended` runs once, on the back end's own thread,
  // when the last sample has gone to the device, unless Stop or another Play comes first.
  virtual void Play(std::shared_ptr<const TSamples> samples, std::size_t from,
                    std::function<void()> ended) = 0;
  // Silences the device at once, lets go of the samples and returns the byte position the sound
  // had reached (its size when it had ended). The device stays open for the next Play.
  virtual std::size_t Stop() = 0;
};

// The audio back end.
class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  // Reads and checks a wave file. Throws Exception with the back end's text, which may be empty:
  // what failed, in Japanese, with the library's detail after it.
  virtual TWave LoadWave(const QString& fileName) = 0;
  // Opens an output device for sounds of `format`, ready to play when it returns. Throws
  // Exception with the back end's text, as LoadWave does.
  virtual std::unique_ptr<IAudioDevice> OpenDevice(const TWaveFormat& format) = 0;
};

}  // namespace temirio
