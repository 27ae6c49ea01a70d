#include "game/audio/glms_manager.h"

#include <atomic>

#include "console/audio/engine.h"
#include "console/cues/cue_engine.h"
#include "game/audio/framework_sound.h"
#include "game/audio/sound_channel_table.h"
#include "game/audio/sound_data_request.h"
#include "game/audio/sound_playback.h"
#include "game/audio/sound_player.h"
#include "game/audio/sound_values.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlmsManagerInstance, guest::kDataSegment);

namespace {

GlmsManager* ManagerAt(u32 manager) { return guest::View<GlmsManager>(manager); }

// The loader sets it on the thread that delivers the sound data while the frame's update reads it.
std::atomic_ref<u32> CueEngineInitialisedWord(u32 manager) {
  return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&ManagerAt(manager)->cueEngineInitialised));
}
constexpr u32 kInitialisedWordSet = __builtin_bswap32(1);  // 1 as the console word holds it

// The framework's event sounds, categories 0 to 8 (2 and 3 in this order).
constexpr u32 kFrameworkSoundIds[kFrameworkSoundCount] = {10000, 10001, 10003, 10002, 10004,
                                                          10005, 10006, 10015, 10016};

constexpr u32 kEngineProcessorMask = 0x30;

}  // namespace

u32 GetGlmsManager() { return *GlmsManagerInstance; }

void CreateGlmsManager(u32 heap) {
  if (*GlmsManagerInstance != 0) return;
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(heap);
  const u32 manager = OperatorNew(sizeof(GlmsManager));
  if (manager != 0) GlmsManager::Construct(manager, heap);
  *GlmsManagerInstance = manager;
  SetThreadHeapIndex(saved);
  if (manager == 0) zix::AudioLog().error("No room for the sound manager in heap {}: the game plays no sound", heap);
}

void DestroyGlmsManager() {
  if (const u32 manager = *GlmsManagerInstance)
    guest::CallVirtual<void>(manager, GlmsManager::kDeletingDestructorSlot, 1u);
  *GlmsManagerInstance = 0;
}

void GlmsManagerBase::Construct(u32 manager, u32 heap) {
  RegistryListener::Construct(manager);
  GlmsManager* m = ManagerAt(manager);
  m->heapIndex = heap;
  m->base.classTable = GlmsManagerBaseTable.address();
  m->fadeLevel = kFadeLevelFull;
  m->fadeStep = 0.0f;
  m->channelTable = 0;
  m->soundDataRequest = 0;
  m->soundPlayer = 0;
  m->stateSoundTracker = 0;
  m->soundDataRequested = 0;
  m->cachedSuspendFlag = 0;
  m->fadeState = kSuspendFadeIdle;
  m->musicSoundId = 0;
  m->musicHandle = kNoSoundHandle;
  m->musicPending = 0;
  m->musicRepeat = 0;
  m->musicStarted = 0;
  m->musicFadedByManager = 0;
  m->fadeWithoutPause = 0;
  m->audioUpdater = 0;
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(heap);
  const u32 table = SoundChannelTable::Create();
  ManagerAt(manager)->channelTable = table;
  const u32 request = SoundDataRequest::Create();
  ManagerAt(manager)->soundDataRequest = request;
  const u32 player = SoundPlayer::Create();
  ManagerAt(manager)->soundPlayer = player;
  for (u32 i = 0; i < kFrameworkSoundCount; ++i) (*FrameworkSoundTable)[i] = kFrameworkSoundIds[i];
  *FrameworkSoundCallback = guest::FunctionAddress(&PlayFrameworkSound);
  m = ManagerAt(manager);
  for (u32 i = 0; i < kVolumeSlotCount; ++i) {
    m->volumeSettings[i] = kVolumeSettingDefault;
    m->volumeScales[i] = kVolumeScaleDefault;
  }
  SetThreadHeapIndex(saved);
}

void GlmsManagerBase::Destruct(u32 manager) {
  ManagerAt(manager)->base.classTable = GlmsManagerBaseTable.address();
  for (u32 offset : {offsetof(GlmsManager, soundPlayer), offsetof(GlmsManager, soundDataRequest),
                     offsetof(GlmsManager, channelTable)}) {
    if (const u32 object = guest::Load32(manager + offset)) guest::CallVirtual<void>(object, 0, 1u);
    guest::Store32(manager + offset, 0);
  }
  RegistryListener::Destruct(manager);
}

void GlmsManagerBase::DeletingDestructor(u32 manager, u32 flags) {
  Destruct(manager);
  if ((flags & 1) != 0) FreeHeapBlock(manager, kHeapBlockObject);
}

void GlmsManager::Construct(u32 manager, u32 heap) {
  GlmsManagerBase::Construct(manager, heap);
  GlmsManager* m = ManagerAt(manager);
  m->cueEngine = 0;
  m->base.classTable = GlmsManagerTable.address();
  m->audioEngine = 0;
  m->masterVoice = 0;
  m->cueEngineInitialised = 0;
  CreateAudioEngines(manager);
  zix::AudioLog().info("Sound manager created in heap {}", heap);
}

u32 GlmsManager::CreateAudioEngines(u32 manager) {
  console::audio::CreateEngine(manager + offsetof(GlmsManager, audioEngine), 0, kEngineProcessorMask);
  if (const u32 engine = ManagerAt(manager)->audioEngine) {
    console::audio::CreateMasteringVoice(engine, manager + offsetof(GlmsManager, masterVoice), 0, 0, 0, 0, 0);
  }
  console::cues::CreateCueEngine(0, manager + offsetof(GlmsManager, cueEngine));
  return 1;
}

void GlmsManager::Destruct(u32 manager) {
  GlmsManager* m = ManagerAt(manager);
  m->base.classTable = GlmsManagerTable.address();
  // Whatever was created is let go, initialised or not: nothing else would release it.
  CueEngineInitialisedWord(manager).store(0, std::memory_order_relaxed);
  if (const u32 cueEngine = m->cueEngine) console::cues::ShutDownCueEngine(cueEngine);
  ManagerAt(manager)->cueEngine = 0;
  if (const u32 voice = ManagerAt(manager)->masterVoice) console::audio::DestroyVoice(voice);
  ManagerAt(manager)->masterVoice = 0;
  if (const u32 engine = ManagerAt(manager)->audioEngine) console::audio::ReleaseEngine(engine);
  ManagerAt(manager)->audioEngine = 0;
  GlmsManagerBase::Destruct(manager);
  // The registry may delete the manager before the shutdown's own step, which then finds none.
  if (*GlmsManagerInstance == manager) *GlmsManagerInstance = 0;
  zix::AudioLog().info("Sound manager destroyed");
}

void GlmsManager::DeletingDestructor(u32 manager, u32 flags) {
  Destruct(manager);
  if ((flags & 1) != 0) FreeHeapBlock(manager, kHeapBlockObject);
}

u32 GlmsManager::InitCueEngine(u32 manager, u32 parameters) {
  const u32 cueEngine = ManagerAt(manager)->cueEngine;
  if (cueEngine == 0) return 0;
  if (static_cast<s32>(console::cues::InitializeCueEngine(cueEngine, parameters)) < 0) return 0;
  CueEngineInitialisedWord(manager).store(kInitialisedWordSet, std::memory_order_release);
  return 1;
}

void GlmsManager::DoCueEngineWork(u32 manager) {
  if (CueEngineInitialisedWord(manager).load(std::memory_order_acquire) == 0) return;
  if (const u32 cueEngine = ManagerAt(manager)->cueEngine) console::cues::DoCueEngineWork(cueEngine);
}

u32 GlmsManager::GetCueEngine(u32 manager, u32 out) {
  if (manager != 0) guest::Store32(out, ManagerAt(manager)->cueEngine);
  return 0;
}

u32 GlmsManager::GetAudioEngine(u32 manager, u32 out) {
  if (manager != 0) guest::Store32(out, ManagerAt(manager)->audioEngine);
  return 0;
}

u32 GlmsManager::GetMasterVoice(u32 manager, u32 out) {
  if (manager != 0) guest::Store32(out, ManagerAt(manager)->masterVoice);
  return 0;
}

GUEST_FUNCTION_AUTO(GlmsManagerBase::DeletingDestructor);
GUEST_FUNCTION_AUTO(GlmsManager::DeletingDestructor);
GUEST_FUNCTION_AUTO(GlmsManager::Update);
GUEST_FUNCTION_AUTO(GlmsManager::UpdatePlayback);
GUEST_FUNCTION_AUTO(GlmsManager::DoCueEngineWork);
GUEST_FUNCTION_AUTO(GlmsManager::PlaybackHook);
GUEST_FUNCTION_AUTO(GlmsManager::IsTitleMusicAllowed);
// The registry listener's four slots, then the manager's own.
constexpr u32 kRegistryListenerSlotCount = 4;
GUEST_CLASS_TABLE_DERIVED(GlmsManagerBaseTable, RegistryListenerTable, kRegistryListenerSlotCount,
                          {{GlmsManager::kDeletingDestructorSlot, GlmsManagerBase::DeletingDestructor}});
GUEST_CLASS_TABLE_EXTENDED(GlmsManagerTable, GlmsManagerBaseTable, kRegistryListenerSlotCount, GlmsManager::kSlotCount,
                           {{GlmsManager::kDeletingDestructorSlot, GlmsManager::DeletingDestructor},
                            {GlmsManager::kUpdateSlot, GlmsManager::Update},
                            {GlmsManager::kUpdatePlaybackSlot, GlmsManager::UpdatePlayback},
                            {GlmsManager::kDoCueEngineWorkSlot, GlmsManager::DoCueEngineWork},
                            {GlmsManager::kPlaybackHookSlot, GlmsManager::PlaybackHook},
                            {GlmsManager::kIsTitleMusicAllowedSlot, GlmsManager::IsTitleMusicAllowed}});

}  // namespace game
