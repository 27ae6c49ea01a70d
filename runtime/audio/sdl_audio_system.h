// The runtime's audio output over SDL: one 48 kHz stereo float device, opened paused when the
// runtime is set up; SDL's audio thread pulls frames from the renderer it is started with.
#pragma once

#include <memory>
#include <string>

#include <SDL2/SDL_audio.h>

#include "runtime/system/audio_system.h"

namespace zix::runtime {
class FunctionDispatcher;
}

namespace zix::audio::sdl {

class SDLAudioSystem final : public system::IAudioSystem {
 public:
  // The audio factory of the runtime configuration: logs the device and its format. Null, after
  // logging why at debug level, when SDL's audio cannot be started or has no output device.
  static std::unique_ptr<system::IAudioSystem> Create(runtime::FunctionDispatcher* dispatcher);

  ~SDLAudioSystem() override;

  system::AudioFormat format() const override;
  std::string description() const override { return description_; }
  bool Start(system::AudioRenderer render) override;
  void Stop() override;

  SDL_AudioDeviceID device() const { return device_; }

 private:
  SDLAudioSystem(SDL_AudioDeviceID device, const SDL_AudioSpec& format, std::string description)
      : device_(device), format_(format), description_(std::move(description)) {}

  static void SDLCALL Pull(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_;
  SDL_AudioSpec format_;
  std::string description_;
  // Read by SDL's audio thread, changed only while the device is locked.
  system::AudioRenderer render_;
};

}  // namespace zix::audio::sdl
