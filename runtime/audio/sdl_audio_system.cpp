#include "runtime/audio/sdl_audio_system.h"

#include <SDL2/SDL.h>

#include "runtime/audio/alsa_error_routing.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::audio::sdl {

namespace {
// The console mixed 48 kHz stereo; the device is opened paused, with samples queued by the
// audio runtime once it exists.
constexpr int kSampleRate = 48000;
constexpr Uint8 kChannels = 2;
constexpr Uint16 kSamples = 1024;
}  // namespace

std::unique_ptr<system::IAudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher*) {
  // SDL may try ALSA, which prints its own lines on a machine without a sound card.
  RouteAlsaErrorsToLog();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    CoreLog().warn("Audio: SDL audio cannot be started: {}", SDL_GetError());
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = kChannels;
  wanted.samples = kSamples;
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    CoreLog().warn("Audio: no output device: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<system::IAudioSystem>(new SDLAudioSystem(device, obtained));
}

SDLAudioSystem::~SDLAudioSystem() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace zix::audio::sdl
