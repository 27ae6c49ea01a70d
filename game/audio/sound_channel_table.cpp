#include "game/audio/sound_channel_table.h"

#include <cstring>

#include "console/cues/cue_engine.h"
#include "game/audio/sound_values.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

SoundChannelTable* ChannelTableAt(u32 table) { return guest::View<SoundChannelTable>(table); }

// The most names an array block can hold: a larger count asks for an impossible size.
constexpr u32 kMaxCueNames = 0x7FFFFFF;

void ResetChannelEntry(SoundChannelEntry* e) {
  e->cueIndex = kNoCueIndex;
  e->active = 0;
  e->paused = 0;
  e->state = 0;
  e->fadeDuration = kDefaultFadeDuration;
  e->level = kFadeLevelFull;
  e->step = 0.0f;
  e->target = 0.0f;
  e->category = 0;
  e->categoryValue = 0;
  e->percent = 100;
  e->fadeDirection = kFadeNone;
  e->duckMark = 0;
  e->appliedVolume = 100;
  e->cue = 0;
  std::memset(e->description, 0, sizeof(e->description));
}

void FreeCueNames(u32 table) {
  SoundChannelTable* t = ChannelTableAt(table);
  if (const u32 names = t->cueNames) FreeHeapBlock(names, kHeapBlockArray);
  t->cueNames = 0;
  t->cueNameCount = 0;
}

}  // namespace

u32 SoundChannelTable::Create() {
  const u32 table = OperatorNew(sizeof(SoundChannelTable));
  if (table != 0) Construct(table);
  return table;
}

void SoundChannelTable::Construct(u32 table) {
  SoundChannelTable* t = ChannelTableAt(table);
  t->classTable = SoundChannelTableBaseTable.address();
  t->settingsBlock = 0;
  t->waveDataBlock = 0;
  t->soundDataBlock = 0;
  for (SoundChannelEntry& e : t->entries) ResetChannelEntry(&e);
  t->cueNames = 0;
  t->cueNameCount = 0;
  t->classTable = SoundChannelTableTable.address();
  t->inMemoryWaveBank = 0;
  t->streamingWaveBank = 0;
  t->fourthBank = 0;
  t->soundBank = 0;
}

void SoundChannelTable::Destruct(u32 table) {
  SoundChannelTable* t = ChannelTableAt(table);
  t->classTable = SoundChannelTableTable.address();
  if (const u32 bank = t->soundBank) console::cues::DestroySoundBank(bank);
  t->soundBank = 0;
  for (u32 offset : {offsetof(SoundChannelTable, inMemoryWaveBank), offsetof(SoundChannelTable, streamingWaveBank),
                     offsetof(SoundChannelTable, fourthBank)}) {
    if (const u32 bank = guest::Load32(table + offset)) console::cues::DestroyWaveBank(bank);
    guest::Store32(table + offset, 0);
  }
  // The table owns its cue names: nothing else would free them.
  FreeCueNames(table);
  SoundChannelTableBase::Destruct(table);
}

void SoundChannelTable::DeletingDestructor(u32 table, u32 flags) {
  Destruct(table);
  if ((flags & 1) != 0) FreeHeapBlock(table, kHeapBlockObject);
}

void SoundChannelTable::OnFrame(u32) {}

u32 SoundChannelTable::AllocateEntry(u32 table) {
  for (u32 i = 0; i < kChannelCount; ++i) {
    SoundChannelEntry* e = &ChannelTableAt(table)->entries[i];
    if (e->active != 0) continue;
    ResetChannelEntry(e);
    e->active = 1;
    return i;
  }
  return kNoFreeEntry;
}

void SoundChannelTable::SetCueNames(u32 table, u32 names, u32 count, u32 heap) {
  FreeCueNames(table);
  if (count == 0) return;
  if (count > kMaxCueNames) {
    zix::AudioLog().error("Sound data: {} cue names cannot be kept; none are", count);
    return;
  }
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(heap);
  const u32 array = OperatorNewArray(count * kCueNameSize);
  SetThreadHeapIndex(saved);
  if (array == 0) {
    zix::AudioLog().error("Sound data: no room for {} cue names in heap {}; none are kept", count, heap);
    return;
  }
  SoundChannelTable* t = ChannelTableAt(table);
  t->cueNames = array;
  t->cueNameCount = count;
  for (u32 i = 0; i < count; ++i) {
    const u32 element = array + i * kCueNameSize;
    std::memset(guest::HostAddress(element), 0, kCueNameSize);
    // Read no further than the name's own 32 bytes: a name without its terminator stays empty.
    if (CopyStringBounded(element, kCueNameSize, names + i * kCueNameSize, kCueNameSize) != kStringOk) {
      std::memset(guest::HostAddress(element), 0, kCueNameSize);
    }
  }
}

void SoundChannelTableBase::Destruct(u32 table) {
  SoundChannelTable* t = ChannelTableAt(table);
  t->classTable = SoundChannelTableBaseTable.address();
  if (const u32 block = t->soundDataBlock) FreeHeapBlock(block, 0);
  if (const u32 block = t->waveDataBlock) FreeHeapBlock(block, 0);
  if (const u32 block = t->settingsBlock) FreeHeapBlock(block, 0);
  t->soundDataBlock = 0;
  t->waveDataBlock = 0;
  t->settingsBlock = 0;
}

void SoundChannelTableBase::DeletingDestructor(u32 table, u32 flags) {
  Destruct(table);
  if ((flags & 1) != 0) FreeHeapBlock(table, kHeapBlockObject);
}

u32 GetChannelEntry(u32 table, u32 handle) {
  if (table == 0 || handle >= kChannelCount) return 0;
  return table + offsetof(SoundChannelTable, entries) + handle * sizeof(SoundChannelEntry);
}

u32 SoundIndexOfId(u32, u32 soundId) {
  const s32 id = static_cast<s32>(soundId);
  const s32 r = id - (id / static_cast<s32>(kSoundIdBandSize)) * static_cast<s32>(kSoundIdBandSize);
  return static_cast<u32>(r) < kNoSoundIndex ? static_cast<u32>(r) : kNoSoundIndex;
}

u32 IsValidSoundId(u32, u32 soundId) {
  const s32 id = static_cast<s32>(soundId);
  if (id > 9999) return static_cast<u32>(id) % kSoundIdBandSize < kNoSoundIndex ? 1 : 0;
  return soundId < kNoSoundIndex ? 1 : 0;
}

s32 CompareSoundKeys(u32 a, u32 b) {
  const u32 ka = guest::Load32(a);
  const u32 kb = guest::Load32(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

void OnCueNotification(u32 record) {
  if (record == 0) return;
  u32 entry = 0;
  for (u32 i = 0; i < 4; ++i) entry = (entry << 8) | guest::Load8(record + console::cues::kRecordContext + i);
  if (entry == 0 || guest::Load8(record + console::cues::kRecordType) != console::cues::kNotifyCueStopped) return;
  SoundChannelEntry* e = guest::View<SoundChannelEntry>(entry);
  if (e->paused == 0) e->state = kEntryStopped;
}

GUEST_FUNCTION_AUTO(SoundChannelTableBase::DeletingDestructor);
GUEST_FUNCTION_AUTO(SoundChannelTable::DeletingDestructor);
GUEST_FUNCTION_AUTO(SoundChannelTable::OnFrame);
GUEST_FUNCTION_AUTO(SoundChannelTable::AllocateEntry);
GUEST_FUNCTION_AUTO(OnCueNotification);
GUEST_CLASS_TABLE(SoundChannelTableBaseTable, {SoundChannelTableBase::DeletingDestructor, SoundChannelTable::OnFrame,
                                               SoundChannelTable::AllocateEntry});
GUEST_CLASS_TABLE_DERIVED(SoundChannelTableTable, SoundChannelTableBaseTable, SoundChannelTable::kSlotCount,
                          {{SoundChannelTable::kDeletingDestructorSlot, SoundChannelTable::DeletingDestructor}});

}  // namespace game
