#pragma once

#include "AudioOutput.h"
#include "Exception.h"

#include <QString>
#include <optional>
#include <vector>

namespace temirio {

// An audio back end that sounds nothing: every file loads as a short wave of `format`, unless
// `loadError` is set, and devices record what they are asked to play.
class FakeAudioOutput : public IAudioOutput {
 public:
  struct Device : IAudioDevice {
    Device(FakeAudioOutput& owner, const TWaveFormat& wanted) : output(owner), format(wanted) {}
    ~Device() override { ++output.closes; }
    const TWaveFormat& Format() const override { return format; }
    void Play(std::shared_ptr<const TSamples> samples, std::size_t from,
              std::function<void()> ended) override {
      output.plays.push_back(from);
      output.endings.push_back(std::move(ended));
      playing = std::move(samples);
    }
    std::size_t Stop() override {
      return playing ? playing->size() / 2 : 0;
    }
    FakeAudioOutput& output;
    TWaveFormat format;
    std::shared_ptr<const TSamples> playing;
  };

  TWave LoadWave(const QString& fileName) override {
    loads.push_back(fileName);
    if (loadError) throw Exception(*loadError);
    return {format, std::make_shared<const TSamples>(100)};
  }
  std::unique_ptr<IAudioDevice> OpenDevice(const TWaveFormat& wanted) override {
    ++opens;
    if (openError) throw Exception(*openError);
    return std::make_unique<Device>(*this, wanted);
  }

  TWaveFormat format{8000, 0x8010, 1};
  std::optional<QString> loadError;
  std::optional<QString> openError;
  std::vector<QString> loads;
  std::vector<std::size_t> plays;  // the start position of every play
  // Stop reports a sound stopped halfway.
  // The end of every play, for a test to call as the audio thread would.
  std::vector<std::function<void()>> endings;
  int opens = 0;
  int closes = 0;
};

}  // namespace temirio
