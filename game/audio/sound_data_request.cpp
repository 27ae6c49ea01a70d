#include "game/audio/sound_data_request.h"

#include <chrono>
#include <thread>

#include "console/cues/cue_engine.h"
#include "console/cues/wave_bank.h"
#include "console/sysapi/files.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_channel_table.h"
#include "game/audio/sound_values.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/image/image_data.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_DATA(char[sizeof(kStreamingWaveBankFileName)], StreamingWaveBankFileName, guest::kDataSegment,
           kStreamingWaveBankFileName);

namespace {

SoundDataRequest* SoundRequestAt(u32 request) { return guest::View<SoundDataRequest>(request); }

// CreateFile's flags for the streaming bank: overlapped and unbuffered.
constexpr u32 kStreamingFileFlags = 0x60000000;

// A new 2048-aligned block holding the unpacked entry of `key`, or 0 (logged) when the pack lacks
// the key, has it empty, or there is no room or it does not decode. Its size goes to `size`.
u32 LoadSoundBlock(u32 pack, u32 key, u32& size) {
  size = 0;
  const s32 index = ResourcePack::FindKey(pack, key);
  if (index < 0) return 0;
  const u32 unpacked = ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index));
  if (unpacked == 0) return 0;
  const u32 block = AllocateHeapBlockAligned(unpacked, kSoundBlockAlignment, 0);
  if (block == 0) {
    zix::AudioLog().error("Sound data: no room for the {} bytes of key {} in heap {}; its bank is not made", unpacked,
                          key, GetThreadHeapIndex());
    return 0;
  }
  if (ResourcePack::ExtractEntry(pack, block, static_cast<u32>(index), static_cast<s32>(unpacked)) == 0) {
    zix::AudioLog().error("Sound data: key {} does not unpack; its bank is not made", key);
    FreeHeapBlock(block, 0);
    return 0;
  }
  size = unpacked;
  return block;
}

void CreateStreamingBank(u32 cueEngine, u32 table) {
  const u32 file = console::sysapi::CreateFile(StreamingWaveBankFileName.address(), console::sysapi::kAccessRead, 0,
                                               0, console::sysapi::kOpenExisting, kStreamingFileFlags, 0);
  if (file == console::sysapi::kInvalidHandleValue) {
    zix::AudioLog().info("Sound data: no streaming wave bank \"{}\"", kStreamingWaveBankFileName);
    return;
  }
  guest::StackFrame frame;
  const u32 parameters = frame.Alloc(sizeof(console::cues::StreamingWaveBankParameters));
  auto* p = guest::View<console::cues::StreamingWaveBankParameters>(parameters);
  *p = {};
  p->file = file;
  p->packetSize = kStreamingPacketSectors;
  const u32 bankField = table + offsetof(SoundChannelTable, streamingWaveBank);
  if (static_cast<s32>(console::cues::CreateStreamingWaveBank(cueEngine, parameters, bankField)) < 0) {
    zix::AudioLog().error("Sound data: the streaming wave bank \"{}\" is refused", kStreamingWaveBankFileName);
    return;
  }
  const u32 bank = guest::Load32(bankField);
  const u32 state = frame.Alloc(4);
  // Bounded: a bank whose file never yields its header must not hold the loading thread for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStreamingBankWaitMs);
  for (;;) {
    console::cues::DoCueEngineWork(cueEngine);
    guest::Store32(state, 0);
    console::cues::GetWaveBankState(bank, state);
    const u32 s = guest::Load32(state);
    if ((s & console::cues::kWaveBankPrepared) != 0) return;
    if ((s & console::cues::kWaveBankFailed) != 0) {
      zix::AudioLog().error("Sound data: the streaming wave bank \"{}\" failed to prepare", kStreamingWaveBankFileName);
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      zix::AudioLog().error("Sound data: the streaming wave bank \"{}\" was not prepared within {} ms",
                            kStreamingWaveBankFileName, kStreamingBankWaitMs);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoadCueNames(u32 pack, u32 table, u32 heap) {
  const s32 index = ResourcePack::FindKey(pack, kSoundCueNamesKey);
  if (index < 0) return;
  const u32 size = ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index));
  const u32 buffer = ResourcePack::LoadEntry(pack, static_cast<u32>(index));
  if (buffer == 0) return;
  if (size < 4) {
    zix::AudioLog().error("Sound data: the cue-name entry of {} bytes has no count; no names are kept", size);
  } else {
    const u32 count = guest::Load8(buffer) | (u32{guest::Load8(buffer + 1)} << 8) |
                      (u32{guest::Load8(buffer + 2)} << 16) | (u32{guest::Load8(buffer + 3)} << 24);
    const u32 room = (size - 4) / kCueNameSize;
    if (count > room) {
      zix::AudioLog().error("Sound data: {} cue names claimed where {} bytes hold {}; no names are kept", count,
                            size - 4, room);
    } else {
      SoundChannelTable::SetCueNames(table, buffer + 4, count, heap);
    }
  }
  FreeHeapBlock(buffer, 0);
}

}  // namespace

u32 SoundDataRequest::Create() {
  const u32 request = OperatorNew(sizeof(SoundDataRequest));
  if (request == 0) return 0;
  AsyncRequest::Construct(request);
  SoundDataRequest* r = SoundRequestAt(request);
  r->base.classTable = SoundDataRequestTable.address();
  r->channelTable = 0;
  r->heapIndex = 0;
  return request;
}

void SoundDataRequest::Destruct(u32 request) {
  SoundRequestAt(request)->base.classTable = SoundDataRequestTable.address();
  AsyncRequest::Destruct(request);
}

void SoundDataRequest::DeletingDestructor(u32 request, u32 flags) {
  Destruct(request);
  if ((flags & 1) != 0) FreeHeapBlock(request, kHeapBlockObject);
}

void SoundDataRequest::Start(u32 request, u32 name, u32 table, u32 heap) {
  SoundRequestAt(request)->channelTable = table;
  SoundRequestAt(request)->heapIndex = heap;
  // Started last: the delivery may run on the service's thread before Start returns.
  AsyncRequest::Start(request, name, 0);
}

s32 SoundDataRequest::OnLoaded(u32 request, u32 data, u32 size) {
  const u32 heap = SoundRequestAt(request)->heapIndex;
  const u32 table = SoundRequestAt(request)->channelTable;
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(heap);
  {
    guest::StackFrame frame;
    const u32 pack = frame.Alloc(sizeof(ResourcePack));
    ResourcePack::Init(pack, data, size, SoundRequestAt(request)->base.ownsData);
    const u32 parameters = frame.Alloc(sizeof(console::cues::CueEngineParameters));
    const u32 out = frame.Alloc(4);
    auto* p = guest::View<console::cues::CueEngineParameters>(parameters);
    *p = {};
    u32 settingsSize = 0;
    if (const u32 settings = LoadSoundBlock(pack, kSoundSettingsKey, settingsSize)) {
      guest::View<SoundChannelTable>(table)->settingsBlock = settings;
      p->settings = settings;
      p->settingsSize = settingsSize;
    }
    p->lookAheadMs = kCueEngineLookAheadMs;
    p->notificationCallback = guest::FunctionAddress(&OnCueNotification);
    const u32 manager = GetGlmsManager();
    guest::Store32(out, 0);
    GlmsManager::GetAudioEngine(manager, out);
    p->audioEngine = guest::Load32(out);
    guest::Store32(out, 0);
    GlmsManager::GetMasterVoice(manager, out);
    p->masteringVoice = guest::Load32(out);
    if (manager != 0 && GlmsManager::InitCueEngine(manager, parameters) == 0) {
      zix::AudioLog().error("Sound data: the cue engine refused its settings");
    }
    guest::Store32(out, 0);
    GlmsManager::GetCueEngine(manager, out);
    if (const u32 cueEngine = guest::Load32(out)) {
      u32 bytes = 0;
      if (const u32 waves = LoadSoundBlock(pack, kSoundWaveBankKey, bytes)) {
        guest::View<SoundChannelTable>(table)->waveDataBlock = waves;
        console::cues::CreateInMemoryWaveBank(cueEngine, waves, bytes, 0, 0,
                                              table + offsetof(SoundChannelTable, inMemoryWaveBank));
      }
      CreateStreamingBank(cueEngine, table);
      if (const u32 sounds = LoadSoundBlock(pack, kSoundBankKey, bytes)) {
        guest::View<SoundChannelTable>(table)->soundDataBlock = sounds;
        console::cues::CreateSoundBank(cueEngine, sounds, bytes, 0, 0, table + offsetof(SoundChannelTable, soundBank));
      }
      LoadCueNames(pack, table, heap);
    }
    ResourcePack::Release(pack);
  }
  SetThreadHeapIndex(saved);
  return 0;
}

GUEST_FUNCTION_AUTO(SoundDataRequest::DeletingDestructor);
GUEST_FUNCTION_AUTO(SoundDataRequest::OnLoaded);
GUEST_CLASS_TABLE_DERIVED(SoundDataRequestTable, AsyncRequestTable, 3,
                          {{0, SoundDataRequest::DeletingDestructor},
                           {AsyncRequest::kOnDataSlot, SoundDataRequest::OnLoaded}});

}  // namespace game
