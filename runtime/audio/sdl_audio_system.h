// The runtime's audio output over SDL: one stereo output device, opened when the runtime is set up.
#pragma once

#include <memory>

#include <SDL2/SDL_audio.h>

#include "runtime/system/audio_system.h"

namespace zix::runtime {
class FunctionDispatcher;
}

namespace zix::audio::sdl {

class SDLAudioSystem final : public system::IAudioSystem {
 public:
  // The audio factory of the runtime configuration. Null, after logging why, when SDL's audio
  // cannot be started or has no output device to open.
  static std::unique_ptr<system::IAudioSystem> Create(runtime::FunctionDispatcher* dispatcher);

  ~SDLAudioSystem() override;

  SDL_AudioDeviceID device() const { return device_; }
  const SDL_AudioSpec& format() const { return format_; }

 private:
  SDLAudioSystem(SDL_AudioDeviceID device, const SDL_AudioSpec& format) : device_(device), format_(format) {}

  SDL_AudioDeviceID device_;
  SDL_AudioSpec format_;
};

}  // namespace zix::audio::sdl
