#pragma once

#include "AudioOutput.h"

namespace temirio {

// Wave files and output devices through SDL's audio subsystem (no video). The driver is SDL's
// choice, or SDL_AUDIODRIVER's: "disk" writes what is played to SDL_DISKAUDIOFILE, which SDL
// reads at each device open.
class SdlAudioOutput : public IAudioOutput {
 public:
  TWave LoadWave(const QString& fileName) override;
  std::unique_ptr<IAudioDevice> OpenDevice(const TWaveFormat& format) override;
};

}  // namespace temirio
