#include "console/cues/cue_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "console/audio/audio_objects.h"
#include "console/audio/audio_results.h"
#include "console/audio/engine.h"
#include "console/cues/cue_data_parsers.h"
#include "console/cues/streaming_wave_bank.h"
#include "console/cues/wave_bank.h"
#include "console/sysapi/memory_defaults.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/file.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::cues {

using audio::AudioObjectKind;
using audio::kAudioFail;
using audio::kAudioInvalidArgument;
using audio::kAudioInvalidCall;
using audio::kAudioInvalidData;
using audio::kAudioOk;
using audio::kAudioOutOfMemory;

namespace {

// Largest bank block or settings block the cue engine copies in.
constexpr u32 kMaxBankBlock = 256u << 20;
constexpr u32 kMaxSettingsBlock = 1u << 20;
constexpr u32 kReadBufferAttributes = sysapi::kXMemZeroBit | (audio::kAudioAllocatorId << 16);

struct CueEngine;

struct WaveBankObject {
  std::shared_ptr<CueEngine> owner;
  std::shared_ptr<WaveBank> bank;
  u32 read_buffer = 0;  // a streaming bank's, in console memory; 0 once freed
};

struct SoundBankObject {
  std::shared_ptr<CueEngine> owner;
  std::vector<CueEntry> cues;
};

struct Cue {
  std::shared_ptr<CueEngine> owner;
  u32 sound_bank = 0;
  u32 wave_bank = 0;
  u32 index = 0;
  std::shared_ptr<audio::SourceVoice> voice;
  float base_volume = 100.0f;
  float volume = 100.0f;
  bool paused = false;
  bool stop_noted = false;  // its stop is (or was) to be notified
};

struct Registration {
  u32 cue = 0;
  u32 context = 0;
  bool persistent = false;
};

struct StopEvent {
  u32 cue = 0;
  u32 sound_bank = 0;
  u32 index = 0;
};

struct CueEngine {
  std::mutex mutex;
  bool initialised = false;
  bool shut_down = false;
  std::shared_ptr<audio::Engine> engine;
  CueSettings settings;
  u32 look_ahead_ms = kDefaultLookAheadMs;
  u32 callback = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::vector<u32> wave_banks;  // in the order they were made
  std::vector<u32> sound_banks;
  // The objects' book holds the cues; a cue holds its cue engine.
  std::map<u32, std::weak_ptr<Cue>> cues;
  std::vector<Registration> registrations;
  std::vector<StopEvent> pending;
};

std::shared_ptr<CueEngine> FindCueEngine(u32 address) {
  return audio::FindAudioObjectAs<CueEngine>(address, AudioObjectKind::kCueEngine);
}

// The cue engine's objects are only used once it is initialised and until it is shut down.
bool Usable(const std::shared_ptr<CueEngine>& owner) { return owner && owner->initialised && !owner->shut_down; }

bool Accessible(u32 address, u64 size) { return zix::kernel::IsAccessibleRange(address, size); }

float CueGain(const Cue& cue) {
  return (cue.base_volume / 100.0f) * (cue.volume / 100.0f) *
         (static_cast<float>(cue.owner->settings.master_volume) / 100.0f);
}

// Stops a cue and queues its notification; the owner's lock is held.
void StopLocked(CueEngine& owner, u32 address, Cue& cue) {
  cue.voice->Stop();
  if (cue.stop_noted) return;
  cue.stop_noted = true;
  owner.pending.push_back({address, cue.sound_bank, cue.index});
}

// Stops every cue whose sound or wave bank is `bank`; the owner's lock is held.
void StopCuesOfBank(CueEngine& owner, u32 bank) {
  for (auto& [address, weak] : owner.cues) {
    const std::shared_ptr<Cue> cue = weak.lock();
    if (cue && (cue->sound_bank == bank || cue->wave_bank == bank)) StopLocked(owner, address, *cue);
  }
}

void FreeReadBuffer(WaveBankObject& object) {
  if (object.read_buffer != 0) sysapi::LibraryFree(object.read_buffer, kReadBufferAttributes);
  object.read_buffer = 0;
}

std::optional<CueSettings> ReadSettings(u32 address, u32 size) {
  if (size == 0 || address == 0) return CueSettings{};
  if (size > kMaxSettingsBlock || !Accessible(address, size)) {
    zix::AudioLog().warn("Cues: the settings block at {:08X} of {} bytes is not console memory it can read",
                         address, size);
    return std::nullopt;
  }
  std::vector<u8> bytes(size);
  guest::ReadBytes(address, bytes.data(), size);
  std::string error;
  std::optional<CueSettings> settings = ParseCueSettings(bytes, &error);
  if (!settings) zix::AudioLog().warn("Cues: the settings block at {:08X} is refused: {}", address, error);
  return settings;
}

// A copy of a bank block the game hands over; nothing (logged) when it is not console memory.
std::optional<std::vector<u8>> CopyBlock(const char* what, u32 data, u32 size) {
  if (size == 0 || size > kMaxBankBlock || !Accessible(data, size)) {
    zix::AudioLog().warn("Cues: the {} at {:08X} of {} bytes is not console memory it can read", what, data, size);
    return std::nullopt;
  }
  std::vector<u8> bytes(size);
  guest::ReadBytes(data, bytes.data(), size);
  return bytes;
}

// The first prepared wave bank of `number`; the owner's lock is held.
std::pair<u32, std::shared_ptr<WaveBankObject>> FindWaveBank(const CueEngine& owner, u32 number) {
  for (const u32 address : owner.wave_banks) {
    auto object = audio::FindAudioObjectAs<WaveBankObject>(address, AudioObjectKind::kWaveBank);
    if (object && object->bank->state() == kWaveBankPrepared && object->bank->number() == number) {
      return {address, object};
    }
  }
  return {0, nullptr};
}

u32 StoreNewObject(AudioObjectKind kind, std::shared_ptr<void> object, u32 out) {
  const u32 address = audio::NewAudioObject(kind, std::move(object));
  if (address != 0) guest::Store32(out, address);
  return address;
}

}  // namespace

u32 CreateCueEngine(u32 /*flags*/, u32 out) {
  if (!Accessible(out, 4)) return kAudioInvalidArgument;
  return StoreNewObject(AudioObjectKind::kCueEngine, std::make_shared<CueEngine>(), out) != 0 ? kAudioOk
                                                                                                : kAudioOutOfMemory;
}

u32 InitializeCueEngine(u32 cue_engine, u32 parameters) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner || !Accessible(parameters, sizeof(CueEngineParameters))) return kAudioInvalidArgument;
  const CueEngineParameters record = *guest::View<CueEngineParameters>(parameters);
  std::shared_ptr<audio::Engine> engine = audio::FindEngine(record.audioEngine);
  if (!engine) {
    zix::AudioLog().warn("Cues: initialisation refused: {:08X} is no audio engine", u32{record.audioEngine});
    return kAudioInvalidArgument;
  }
  if (record.masteringVoice != 0 && record.masteringVoice != engine->mastering_voice()) {
    zix::AudioLog().warn("Cues: initialisation refused: {:08X} is not the engine's mastering voice",
                         u32{record.masteringVoice});
    return kAudioInvalidArgument;
  }
  const std::optional<CueSettings> settings = ReadSettings(record.settings, record.settingsSize);
  if (!settings) return kAudioInvalidData;
  std::lock_guard lock(owner->mutex);
  if (owner->initialised) return kAudioInvalidCall;
  owner->initialised = true;
  owner->engine = std::move(engine);
  owner->settings = *settings;
  owner->look_ahead_ms = record.lookAheadMs == 0 ? kDefaultLookAheadMs : std::min<u32>(record.lookAheadMs, kMaxLookAheadMs);
  owner->callback = record.notificationCallback;
  return kAudioOk;
}

u32 DoCueEngineWork(u32 cue_engine) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner) return kAudioInvalidArgument;
  std::vector<StopEvent> events;
  u32 callback = 0;
  {
    std::lock_guard lock(owner->mutex);
    if (!Usable(owner)) return kAudioInvalidCall;
    for (auto& [address, weak] : owner->cues) {
      const std::shared_ptr<Cue> cue = weak.lock();
      if (cue && !cue->stop_noted && cue->voice->finished()) {
        cue->stop_noted = true;
        owner->pending.push_back({address, cue->sound_bank, cue->index});
      }
    }
    events.swap(owner->pending);
    callback = owner->callback;
  }
  for (const StopEvent& event : events) {
    u32 context = 0;
    {
      // A registration may have gone while earlier callbacks ran.
      std::lock_guard lock(owner->mutex);
      const auto found = std::find_if(owner->registrations.begin(), owner->registrations.end(),
                                      [&](const Registration& r) { return r.cue == event.cue; });
      if (found == owner->registrations.end() || callback == 0) continue;
      context = found->context;
      if (!found->persistent) owner->registrations.erase(found);
    }
    const u32 elapsed = static_cast<u32>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - owner->start).count());
    guest::StackFrame frame;
    const u32 record = frame.Alloc(kNotificationRecordSize + 1);
    guest::Store8(record + kRecordType, kNotifyCueStopped);
    guest::Store32(record + kRecordTimeStamp, elapsed);
    guest::Store32(record + kRecordContext, context);
    guest::Store32(record + kRecordSoundBank, event.sound_bank);
    guest::Store16(record + kRecordCueIndex, static_cast<u16>(event.index));
    guest::Store32(record + kRecordCue, event.cue);
    guest::Call<void>(callback, record);
  }
  return kAudioOk;
}

u32 ShutDownCueEngine(u32 cue_engine) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner) return kAudioInvalidArgument;
  std::map<u32, std::weak_ptr<Cue>> cues;
  std::vector<u32> wave_banks;
  {
    std::lock_guard lock(owner->mutex);
    owner->shut_down = true;
    cues.swap(owner->cues);
    wave_banks.swap(owner->wave_banks);
    owner->sound_banks.clear();
    owner->registrations.clear();
    owner->pending.clear();
    owner->engine.reset();
  }
  for (const auto& [address, weak] : cues) {
    if (const std::shared_ptr<Cue> cue = weak.lock()) cue->voice->Release();
    audio::DeleteAudioObject(address, AudioObjectKind::kCue);
  }
  for (const u32 address : wave_banks) {
    if (auto object = audio::FindAudioObjectAs<WaveBankObject>(address, AudioObjectKind::kWaveBank)) {
      object->bank->Shutdown();
      std::lock_guard lock(owner->mutex);
      FreeReadBuffer(*object);
    }
  }
  audio::DeleteAudioObject(cue_engine, AudioObjectKind::kCueEngine);
  return kAudioOk;
}

u32 CreateInMemoryWaveBank(u32 cue_engine, u32 data, u32 size, u32 /*flags*/, u32 /*attributes*/, u32 out) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner || !Accessible(out, 4)) return kAudioInvalidArgument;
  const std::optional<std::vector<u8>> bytes = CopyBlock("wave bank", data, size);
  if (!bytes) return kAudioInvalidArgument;
  std::string error;
  std::shared_ptr<InMemoryWaveBank> bank = InMemoryWaveBank::Build(*bytes, &error);
  if (!bank) {
    zix::AudioLog().warn("Cues: the wave bank at {:08X} ({} bytes) is refused: {}", data, size, error);
    return kAudioInvalidData;
  }
  std::lock_guard lock(owner->mutex);
  if (!Usable(owner)) return kAudioInvalidCall;
  if (FindWaveBank(*owner, bank->number()).second) {
    zix::AudioLog().warn("Cues: the wave bank at {:08X} is refused: bank number {} is in use", data, bank->number());
    return kAudioInvalidData;
  }
  auto object = std::make_shared<WaveBankObject>(WaveBankObject{owner, bank, 0});
  const u32 address = StoreNewObject(AudioObjectKind::kWaveBank, object, out);
  if (address == 0) return kAudioOutOfMemory;
  owner->wave_banks.push_back(address);
  zix::AudioLog().info("Cues: wave bank {:08X}: number {}, from {} bytes at {:08X}", address, bank->number(), size,
                       data);
  return kAudioOk;
}

u32 CreateStreamingWaveBank(u32 cue_engine, u32 parameters, u32 out) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner || !Accessible(out, 4) || !Accessible(parameters, sizeof(StreamingWaveBankParameters))) {
    return kAudioInvalidArgument;
  }
  const StreamingWaveBankParameters record = *guest::View<StreamingWaveBankParameters>(parameters);
  std::shared_ptr<zix::kernel::File> file = zix::kernel::Handles().LookupAs<zix::kernel::File>(record.file);
  if (!file) {
    zix::AudioLog().warn("Cues: streaming wave bank refused: handle {:08X} names no open file", u32{record.file});
    return kAudioInvalidArgument;
  }
  if (record.packetSize == 0 || record.packetSize > kMaxPacketSectors) {
    zix::AudioLog().warn("Cues: streaming wave bank refused: a packet of {} sectors is not 1 to {}",
                         u16{record.packetSize}, kMaxPacketSectors);
    return kAudioInvalidArgument;
  }
  std::lock_guard lock(owner->mutex);
  if (!Usable(owner)) return kAudioInvalidCall;
  StreamingWaveBank::Source source;
  source.file = std::move(file);
  source.offset = record.offset;
  source.buffer_size = record.packetSize * kSectorSize;
  source.buffer = sysapi::LibraryAlloc(source.buffer_size, kReadBufferAttributes);
  if (source.buffer == 0) return kAudioOutOfMemory;
  const u32 buffer = source.buffer;
  auto object = std::make_shared<WaveBankObject>();
  object->owner = owner;
  object->read_buffer = buffer;
  const u32 address = audio::NewAudioObject(AudioObjectKind::kWaveBank, object);
  if (address == 0) {
    sysapi::LibraryFree(buffer, kReadBufferAttributes);
    return kAudioOutOfMemory;
  }
  auto bank = std::make_shared<StreamingWaveBank>(std::move(source), owner->look_ahead_ms,
                                                  fmt::format("streaming wave bank {:08X}", address));
  object->bank = bank;
  bank->Begin();
  owner->wave_banks.push_back(address);
  guest::Store32(out, address);
  zix::AudioLog().info("Cues: streaming wave bank {:08X}: file {:08X} from offset 0x{:X}", address, u32{record.file},
                       u32{record.offset});
  return kAudioOk;
}

u32 GetWaveBankState(u32 wave_bank, u32 state_out) {
  const auto object = audio::FindAudioObjectAs<WaveBankObject>(wave_bank, AudioObjectKind::kWaveBank);
  if (!object || !Accessible(state_out, 4)) return kAudioInvalidArgument;
  guest::Store32(state_out, object->bank->state());
  return kAudioOk;
}

u32 DestroyWaveBank(u32 wave_bank) {
  const auto object = audio::FindAudioObjectAs<WaveBankObject>(wave_bank, AudioObjectKind::kWaveBank);
  if (!object) return kAudioInvalidArgument;
  {
    std::lock_guard lock(object->owner->mutex);
    StopCuesOfBank(*object->owner, wave_bank);
    std::erase(object->owner->wave_banks, wave_bank);
  }
  object->bank->Shutdown();
  {
    std::lock_guard lock(object->owner->mutex);
    FreeReadBuffer(*object);
  }
  audio::DeleteAudioObject(wave_bank, AudioObjectKind::kWaveBank);
  return kAudioOk;
}

u32 CreateSoundBank(u32 cue_engine, u32 data, u32 size, u32 /*flags*/, u32 /*attributes*/, u32 out) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner || !Accessible(out, 4)) return kAudioInvalidArgument;
  const std::optional<std::vector<u8>> bytes = CopyBlock("sound bank", data, size);
  if (!bytes) return kAudioInvalidArgument;
  std::string error;
  std::optional<std::vector<CueEntry>> cues = ParseSoundBank(*bytes, &error);
  if (!cues) {
    zix::AudioLog().warn("Cues: the sound bank at {:08X} ({} bytes) is refused: {}", data, size, error);
    return kAudioInvalidData;
  }
  std::lock_guard lock(owner->mutex);
  if (!Usable(owner)) return kAudioInvalidCall;
  const size_t count = cues->size();
  const u32 address =
      StoreNewObject(AudioObjectKind::kSoundBank, std::make_shared<SoundBankObject>(SoundBankObject{owner, std::move(*cues)}), out);
  if (address == 0) return kAudioOutOfMemory;
  owner->sound_banks.push_back(address);
  zix::AudioLog().info("Cues: sound bank {:08X}: {} cues, from {} bytes at {:08X}", address, count, size, data);
  return kAudioOk;
}

u32 PlayCue(u32 sound_bank, u32 index, u32 /*flags*/, u32 /*time_offset*/, u32 out) {
  const auto bank = audio::FindAudioObjectAs<SoundBankObject>(sound_bank, AudioObjectKind::kSoundBank);
  if (!bank || !Accessible(out, 4)) return kAudioInvalidArgument;
  CueEngine& owner = *bank->owner;
  std::lock_guard lock(owner.mutex);
  if (!Usable(bank->owner)) return kAudioInvalidCall;
  if (index >= bank->cues.size()) {
    zix::AudioLog().debug("Cues: sound bank {:08X} has no cue {} (it has {})", sound_bank, index, bank->cues.size());
    return kAudioInvalidArgument;
  }
  const CueEntry& entry = bank->cues[index];
  if (entry.wave_bank == kNoWaveBank) return kAudioInvalidArgument;
  const auto [wave_bank_address, wave_bank] = FindWaveBank(owner, entry.wave_bank);
  const std::optional<WaveEntry> wave = wave_bank ? wave_bank->bank->wave(entry.wave_index) : std::nullopt;
  if (!wave) {
    zix::AudioLog().debug("Cues: cue {} of sound bank {:08X} cannot start: wave bank {} has no prepared wave {}",
                          index, sound_bank, entry.wave_bank, entry.wave_index);
    return kAudioFail;
  }
  if (owner.cues.size() >= owner.settings.cue_limit) {
    zix::AudioLog().warn("Cues: cue {} of sound bank {:08X} cannot start: {} cues exist, the limit", index, sound_bank,
                         owner.cues.size());
    return kAudioFail;
  }
  auto cue = std::make_shared<Cue>();
  cue->owner = bank->owner;
  cue->sound_bank = sound_bank;
  cue->wave_bank = wave_bank_address;
  cue->index = index;
  cue->base_volume = entry.base_volume;
  cue->voice = owner.engine->mixer().CreateVoice(wave->channels, wave->sample_rate);
  if (!cue->voice) return kAudioFail;
  cue->voice->SetGain(CueGain(*cue));
  const u32 loops = entry.loop_count;
  if (!wave_bank->bank->Play(entry.wave_index, cue->voice, loops)) {
    cue->voice->Release();
    return kAudioFail;
  }
  const u32 address = audio::NewAudioObject(AudioObjectKind::kCue, cue);
  if (address == 0) {
    cue->voice->Release();
    return kAudioOutOfMemory;
  }
  owner.cues[address] = cue;
  guest::Store32(out, address);
  return kAudioOk;
}

u32 DestroySoundBank(u32 sound_bank) {
  const auto bank = audio::FindAudioObjectAs<SoundBankObject>(sound_bank, AudioObjectKind::kSoundBank);
  if (!bank) return kAudioInvalidArgument;
  {
    std::lock_guard lock(bank->owner->mutex);
    StopCuesOfBank(*bank->owner, sound_bank);
    std::erase(bank->owner->sound_banks, sound_bank);
  }
  audio::DeleteAudioObject(sound_bank, AudioObjectKind::kSoundBank);
  return kAudioOk;
}

namespace {

std::shared_ptr<Cue> FindCue(u32 cue) { return audio::FindAudioObjectAs<Cue>(cue, AudioObjectKind::kCue); }

}  // namespace

u32 StopCue(u32 cue, u32 /*flags*/) {
  const std::shared_ptr<Cue> found = FindCue(cue);
  if (!found) return kAudioInvalidArgument;
  std::lock_guard lock(found->owner->mutex);
  StopLocked(*found->owner, cue, *found);
  return kAudioOk;
}

u32 PauseCue(u32 cue, u32 pause) {
  const std::shared_ptr<Cue> found = FindCue(cue);
  if (!found) return kAudioInvalidArgument;
  std::lock_guard lock(found->owner->mutex);
  found->paused = pause != 0;
  found->voice->SetPaused(found->paused);
  return kAudioOk;
}

u32 DestroyCue(u32 cue) {
  const std::shared_ptr<Cue> found = FindCue(cue);
  if (!found) return kAudioInvalidArgument;
  {
    CueEngine& owner = *found->owner;
    std::lock_guard lock(owner.mutex);
    found->voice->Release();
    owner.cues.erase(cue);
    std::erase_if(owner.registrations, [cue](const Registration& r) { return r.cue == cue; });
    std::erase_if(owner.pending, [cue](const StopEvent& e) { return e.cue == cue; });
  }
  audio::DeleteAudioObject(cue, AudioObjectKind::kCue);
  return kAudioOk;
}

u32 SetCueVariable(u32 cue, u32 index, f32 value) {
  const std::shared_ptr<Cue> found = FindCue(cue);
  if (!found) return kAudioInvalidArgument;
  if (index != kVolumeVariable) {
    zix::AudioLog().debug("Cues: cue {:08X} has no variable {}", cue, index);
    return kAudioInvalidArgument;
  }
  std::lock_guard lock(found->owner->mutex);
  found->volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, static_cast<float>(kMaxVolumePercent));
  found->voice->SetGain(CueGain(*found));
  return kAudioOk;
}

u32 GetCueState(u32 cue, u32 state_out) {
  const std::shared_ptr<Cue> found = FindCue(cue);
  if (!found || !Accessible(state_out, 4)) return kAudioInvalidArgument;
  std::lock_guard lock(found->owner->mutex);
  u32 state = kCuePlaying;
  if (found->stop_noted || found->voice->finished()) {
    state = kCueStopped;
  } else if (!found->voice->started()) {
    state = kCuePreparing;
  } else if (found->paused) {
    state |= kCuePaused;
  }
  guest::Store32(state_out, state);
  return kAudioOk;
}

u32 RegisterNotification(u32 cue_engine, u32 description) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner || !Accessible(description, kNotificationDescriptionSize)) return kAudioInvalidArgument;
  const u8 type = guest::Load8(description + kDescriptionType);
  const u8 flags = guest::Load8(description + kDescriptionFlags);
  const u32 cue = guest::Load32(description + kDescriptionCue);
  const u32 context = guest::Load32(description + kDescriptionContext);
  std::lock_guard lock(owner->mutex);
  if (type != kNotifyCueStopped || owner->cues.find(cue) == owner->cues.end()) {
    zix::AudioLog().debug("Cues: notification of type {} for cue {:08X} refused", type, cue);
    return kAudioInvalidArgument;
  }
  const Registration registration{cue, context, (flags & kNotifyPersistent) != 0};
  const auto found = std::find_if(owner->registrations.begin(), owner->registrations.end(),
                                  [cue](const Registration& r) { return r.cue == cue; });
  if (found != owner->registrations.end()) {
    *found = registration;
  } else {
    owner->registrations.push_back(registration);
  }
  return kAudioOk;
}

u32 UnregisterNotification(u32 cue_engine, u32 description) {
  const std::shared_ptr<CueEngine> owner = FindCueEngine(cue_engine);
  if (!owner || !Accessible(description, kNotificationDescriptionSize)) return kAudioInvalidArgument;
  const u8 type = guest::Load8(description + kDescriptionType);
  const u32 cue = guest::Load32(description + kDescriptionCue);
  std::lock_guard lock(owner->mutex);
  if (type != kNotifyCueStopped) return kAudioInvalidArgument;
  const size_t removed = std::erase_if(owner->registrations, [cue](const Registration& r) { return r.cue == cue; });
  return removed != 0 ? kAudioOk : kAudioInvalidArgument;
}

}  // namespace console::cues
