#include "console/audio/engine.h"

#include "console/audio/audio_objects.h"
#include "console/audio/audio_results.h"
#include "console/audio/null_sink.h"
#include "runtime/kernel/console_range.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::audio {
namespace {

// The channel counts and rates a mastering voice may ask for.
constexpr u32 kMaxMasteringChannels = 8;
constexpr u32 kMaxMasteringRate = 192000;

struct MasteringVoice {
  std::weak_ptr<Engine> engine;
};

bool Writable(u32 address) { return zix::kernel::IsAccessibleRange(address, 4); }

// The mixer writes stereo frames at a rate it can step through.
bool Usable(zix::system::IAudioSystem* output) {
  if (output == nullptr) return false;
  const zix::system::AudioFormat format = output->format();
  return format.channels == 2 && format.sample_rate >= 8000 && format.sample_rate <= kMaxMasteringRate;
}

// The active output's format; a null sink's without a usable one.
zix::system::AudioFormat FormatOf(zix::system::IAudioSystem* output) {
  return Usable(output) ? output->format() : zix::system::AudioFormat{};
}

}  // namespace

Engine::Engine(u32 processor_mask)
    : processor_mask_(processor_mask),
      format_(FormatOf(zix::system::ActiveAudioSystem())),
      mixer_(format_.sample_rate) {}

Engine::~Engine() { StopOutput(); }

void Engine::StartOutput() {
  zix::system::IAudioSystem* active = zix::system::ActiveAudioSystem();
  auto render = [this](float* out, u32 frames) { mixer_.Render(out, frames); };
  std::lock_guard lock(mutex_);
  if (output_ != nullptr) return;
  if (Usable(active) && active->format().sample_rate == format_.sample_rate && active->Start(render)) {
    output_ = active;
    return;
  }
  if (active != nullptr) {
    zix::AudioLog().warn("Audio: the output device serves another engine or changed its format; this engine "
                         "renders silently");
  }
  own_sink_ = std::make_unique<NullSink>();
  own_sink_->Start(render);
  output_ = own_sink_.get();
}

void Engine::StopOutput() {
  zix::system::IAudioSystem* output = nullptr;
  std::unique_ptr<zix::system::IAudioSystem> own;
  {
    std::lock_guard lock(mutex_);
    output = output_;
    output_ = nullptr;
    own = std::move(own_sink_);
  }
  if (output == nullptr) return;
  // An output that is no longer the active one was taken down by its owner, which stopped it.
  if (own != nullptr || output == zix::system::ActiveAudioSystem()) output->Stop();
}

u32 Engine::mastering_voice() const {
  std::lock_guard lock(mutex_);
  return mastering_voice_;
}

void Engine::set_mastering_voice(u32 voice) {
  std::lock_guard lock(mutex_);
  mastering_voice_ = voice;
}

std::shared_ptr<Engine> FindEngine(u32 engine) { return FindAudioObjectAs<Engine>(engine, AudioObjectKind::kEngine); }

u32 CreateEngine(u32 out, u32 flags, u32 processor_mask) {
  if (!Writable(out)) return kAudioInvalidArgument;
  auto engine = std::make_shared<Engine>(processor_mask);
  const u32 address = NewAudioObject(AudioObjectKind::kEngine, engine);
  if (address == 0) return kAudioOutOfMemory;
  engine->StartOutput();
  zix::AudioLog().info("Audio: engine {:08X} created (flags {:X}, processor mask {:X}: host threads run it)",
                       address, flags, processor_mask);
  guest::Store32(out, address);
  return kAudioOk;
}

u32 CreateMasteringVoice(u32 engine, u32 out, u32 input_channels, u32 sample_rate, u32 /*flags*/, u32 device_index,
                         u32 /*effect_chain*/) {
  const std::shared_ptr<Engine> host = FindEngine(engine);
  if (!host || !Writable(out)) return kAudioInvalidArgument;
  if (input_channels > kMaxMasteringChannels || sample_rate > kMaxMasteringRate || device_index != 0) {
    zix::AudioLog().warn("Audio: a mastering voice of {} channels at {} Hz on device {} is refused", input_channels,
                         sample_rate, device_index);
    return kAudioInvalidArgument;
  }
  if (host->mastering_voice() != 0) return kAudioInvalidCall;
  const u32 voice = NewAudioObject(AudioObjectKind::kMasteringVoice, std::make_shared<MasteringVoice>(MasteringVoice{host}));
  if (voice == 0) return kAudioOutOfMemory;
  host->set_mastering_voice(voice);
  guest::Store32(out, voice);
  return kAudioOk;
}

u32 DestroyVoice(u32 voice) {
  const std::shared_ptr<MasteringVoice> master = FindAudioObjectAs<MasteringVoice>(voice, AudioObjectKind::kMasteringVoice);
  if (!master) return kAudioInvalidArgument;
  if (const std::shared_ptr<Engine> engine = master->engine.lock(); engine && engine->mastering_voice() == voice) {
    engine->set_mastering_voice(0);
  }
  DeleteAudioObject(voice, AudioObjectKind::kMasteringVoice);
  return kAudioOk;
}

u32 ReleaseEngine(u32 engine) {
  const std::shared_ptr<Engine> host = FindEngine(engine);
  if (!host) return kAudioInvalidArgument;
  DeleteAudioObject(engine, AudioObjectKind::kEngine);
  // The cue engine may still hold the engine: its voices go quiet with the output.
  host->StopOutput();
  return 0;
}

}  // namespace console::audio
