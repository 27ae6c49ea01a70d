#include "runtime/audio/sdl_audio_system.h"

#include <cstring>

#include <SDL2/SDL.h>

#include "runtime/audio/alsa_error_routing.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::audio::sdl {

namespace {
// The console mixed 48 kHz stereo. SDL converts for a device that wants another format.
constexpr int kSampleRate = 48000;
constexpr Uint8 kChannels = 2;
constexpr Uint16 kSamples = 1024;

std::string DescribeDevice() {
  const char* driver = SDL_GetCurrentAudioDriver();
  const char* name = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
  return fmt::format("{} ({} driver)", name != nullptr ? name : "the default device",
                     driver != nullptr ? driver : "unknown");
}
}  // namespace

std::unique_ptr<system::IAudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher*) {
  // SDL may try ALSA, which prints its own lines on a machine without a sound card.
  RouteAlsaErrorsToLog();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    CoreLog().debug("Audio: SDL audio cannot be started: {}", SDL_GetError());
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = kChannels;
  wanted.samples = kSamples;
  wanted.callback = &SDLAudioSystem::Pull;
  // The callback's argument is the object, made below; SDL calls it only once the device is unpaused.
  std::unique_ptr<SDLAudioSystem> output(new SDLAudioSystem(0, wanted, {}));
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    CoreLog().debug("Audio: SDL opens no output device: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  output->device_ = device;
  output->format_ = obtained;
  output->description_ = DescribeDevice();
  CoreLog().info("Audio: {} Hz stereo on {}", obtained.freq, output->description_);
  return output;
}

SDLAudioSystem::~SDLAudioSystem() {
  if (device_ == 0) return;
  // Closing waits for SDL's audio thread, so the renderer is not running once this returns.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

system::AudioFormat SDLAudioSystem::format() const {
  return {static_cast<u32>(format_.freq), static_cast<u32>(format_.channels)};
}

bool SDLAudioSystem::Start(system::AudioRenderer render) {
  SDL_LockAudioDevice(device_);
  const bool free = !render_;
  if (free) render_ = std::move(render);
  SDL_UnlockAudioDevice(device_);
  if (free) SDL_PauseAudioDevice(device_, 0);
  return free;
}

void SDLAudioSystem::Stop() {
  SDL_PauseAudioDevice(device_, 1);
  // SDL holds the device's lock while it runs the callback: once locked, the renderer is idle.
  SDL_LockAudioDevice(device_);
  render_ = nullptr;
  SDL_UnlockAudioDevice(device_);
}

void SDLCALL SDLAudioSystem::Pull(void* self, Uint8* stream, int length) {
  auto* output = static_cast<SDLAudioSystem*>(self);
  const u32 frames = static_cast<u32>(length) / (sizeof(float) * kChannels);
  if (output->render_ && frames != 0) {
    output->render_(reinterpret_cast<float*>(stream), frames);
  } else {
    std::memset(stream, 0, static_cast<size_t>(length));
  }
}

}  // namespace zix::audio::sdl
