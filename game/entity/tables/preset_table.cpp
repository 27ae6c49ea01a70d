#include "game/entity/tables/preset_table.h"

#include <array>
#include <cstring>

#include "game/app/game_instance.h"
#include "game/core/allocation.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/entity/tables/table_block.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PresetTablePtr, guest::kDataSegment);
// What the slot set-up reads for a preset the table does not hold: no groups, selection 0.
GUEST_GLOBAL(PresetRecord, EmptyPresetRecord, guest::kDataSegment);

namespace {

constexpr u8 kChoiceFixed = 0x80;
constexpr u8 kChoiceBits = 0x7F;
constexpr u32 kPackedDefaultsEntry = kPresetCount;
// The settings bytes a preset entry keeps, in entry order.
constexpr std::array<u32, kPresetSaveEntrySize> kPackedSettingsBytes = {0, 1, 2, 21, 22, 23, 24};
// The words and the 16-bit value of a main record that the block holds little-endian.
constexpr std::array<u32, 11> kPresetRecordWords = {0, 4, 8, 12, 36, 40, 48, 52, 56, 60, 64};
constexpr u32 kPresetRecordValue16 = 16;

// The settings record's defaults, by byte.
constexpr std::array<u8, kSettingsRecordSize> kPresetSettingsDefaults = {
    0, 1, 0, 1,                    // 0-3
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 4-13
    1, 1, 1, 10,                   // 14-17
    0, 0, 0,                       // 18-20
    4, 88, 102, 90,                // 21-24
    1, 1, 1, 1, 0, 1,              // 25-30
    2, 2, 2, 2, 2, 2, 2,           // 31-37
    0, 0, 0, 0, 0, 0,              // 38-43
    1, 1, 0,                       // 44-46
    7, 7, 7, 7, 7, 7, 7,           // 47-53
    1, 1, 1, 1, 1, 1,              // 54-59
    0, 0, 0, 0, 0, 0, 0,           // 60-66
    1, 1, 0, 0, 1, 5, 0, 1, 1,     // 67-75
};

PresetTable* Presets() {
  const u32 table = *PresetTablePtr;
  return table != 0 ? guest::View<PresetTable>(table) : nullptr;
}

// The table, made in the current heap when there is none; nullptr when there is no room.
PresetTable* PresetTableToLoad(const char* what) {
  if (*PresetTablePtr == 0) CreatePresetTable();
  if (*PresetTablePtr == 0) zix::EntityLog().warn("{}: no room for the preset table", what);
  return Presets();
}

const PresetRecord* PresetAt(u32 i) {
  PresetTable* table = Presets();
  return table != nullptr && i < kPresetCount ? &table->records[i] : nullptr;
}

u32 PresetEntryAddress(u32 i) {
  return GetSaveDataExtra() + static_cast<u32>(offsetof(SaveDataBBlock, presetEntries)) + i * kPresetSaveEntrySize;
}

// The first header word of the game object table: non-zero once the table is ready.
u32 GameObjectTableHeaderWord() {
  const u32 table = GetGameObjectTable();
  return table != 0 ? guest::Load32(table) : 0;
}

}  // namespace

void CreatePresetTable() {
  const u32 table = OperatorNew(sizeof(PresetTable));
  if (table != 0) std::memset(guest::HostAddress(table), 0, sizeof(PresetTable));
  *PresetTablePtr = table;
}

void LoadPresetRecords(u32 block, u32 size) {
  constexpr const char* kWhat = "Preset records";
  if (RecordBlockHolds(block, size, kPresetBlockHeaderSize + kPresetCount * kPresetRecordSize, kWhat) == 0) return;
  ThreadHeapScope heap(kRecordTableHeap);
  PresetTable* table = PresetTableToLoad(kWhat);
  if (table == nullptr) return;
  for (u32 i = 0; i < kPresetCount; ++i) {
    const u32 source = block + kPresetBlockHeaderSize + i * kPresetRecordSize;
    PresetRecord& record = table->records[i];
    std::memcpy(&record, guest::HostAddress(source), kPresetRecordSize);
    u8* bytes = reinterpret_cast<u8*>(&record);
    for (u32 offset : kPresetRecordWords) {
      *reinterpret_cast<be<u32>*>(bytes + offset) = ReadBlockLE32(source + offset);
    }
    record.value16 = ReadBlockLE16(source + kPresetRecordValue16);
    record.loaded = 1;
  }
}

void LoadPresetAuxRecords(u32 block, u32 size) {
  constexpr const char* kWhat = "Preset auxiliary records";
  if (RecordBlockHolds(block, size, kPresetBlockHeaderSize + kPresetCount * kPresetAuxRecordSize, kWhat) == 0) return;
  ThreadHeapScope heap(kRecordTableHeap);
  PresetTable* table = PresetTableToLoad(kWhat);
  if (table == nullptr) return;
  for (u32 i = 0; i < kPresetCount; ++i) {
    const u32 source = block + kPresetBlockHeaderSize + i * kPresetAuxRecordSize;
    std::memcpy(&table->aux[i], guest::HostAddress(source), kPresetAuxRecordSize);
    InitPresetSaveEntry(PresetEntryAddress(i), source);
  }
  guest::StackFrame frame;
  const u32 defaults = frame.Alloc(kSettingsRecordSize);
  InitPresetSettings(defaults);
  PackPresetSettings(PresetEntryAddress(kPackedDefaultsEntry), defaults);
}

u32 GetPresetRecord(u32 i) {
  const PresetRecord* record = PresetAt(i);
  return record != nullptr ? guest::AddressOf(record) : 0;
}

u32 GetPresetAuxRecord(u32 i) {
  PresetTable* table = Presets();
  return table != nullptr && i < kPresetCount ? guest::AddressOf(&table->aux[i]) : 0;
}

u32 GetPresetValue16(u32 i) {
  const PresetRecord* record = PresetAt(i);
  return record != nullptr ? static_cast<u32>(record->value16) : 0;
}

u32 GetPresetPairFirst(u32 i, u32 j) {
  const PresetRecord* record = PresetAt(i);
  return record != nullptr && j < kPresetPairCount ? record->PairFirst(j) : 0;
}

s32 GetPresetPairSecond(u32 i, u32 j) {
  const PresetRecord* record = PresetAt(i);
  return record != nullptr && j < kPresetPairCount ? record->PairSecond(j) : 0;
}

u32 CheckPresetCondition(u32 value, u32 i) {
  const PresetRecord* record = PresetAt(i);
  if (record == nullptr) return 0;
  switch (static_cast<u32>(record->conditionKind)) {
    case kPresetAlwaysUnlocked:
      return 1;
    case kPresetByByteKey: {
      const u32 byteKey = FindByteKeyRecord(value);
      return byteKey != 0 ? guest::View<ByteKeyRecord>(byteKey)->unlockByte : 0;
    }
    case kPresetByValue:
      return record->conditionValue == value ? 1 : 0;
    default:
      return 0;
  }
}

void CopyPresetAuxRecord(u32 i, u32 destination, u32 savedPair) {
  const u32 source = GetPresetAuxRecord(i);
  if (source == 0 || destination == 0) {
    zix::EntityLog().debug("Preset {} has no auxiliary record to copy", i);
    return;
  }
  u8* out = guest::HostAddress(destination);
  std::memcpy(out, guest::HostAddress(source), kPresetAuxRecordSize);
  // Without a saved pair the record's own choice stays.
  if ((out[offsetof(PresetAuxRecord, choice)] & kChoiceFixed) == 0 && savedPair != 0) {
    const u8 first = guest::Load8(savedPair);
    out[offsetof(PresetAuxRecord, choice)] =
        GameObjectTableHeaderWord() != 0 ? guest::Load8(savedPair + 1) : (first == 0 ? 1 : 0);
  }
  for (u32 b = 0; b < kPresetAuxRecordSize; ++b) out[b] &= kChoiceBits;
}

void InitPresetSettings(u32 settings, u32) {
  std::memcpy(guest::HostAddress(settings), kPresetSettingsDefaults.data(), kSettingsRecordSize);
}

void PackPresetSettings(u32 entry, u32 settings) {
  for (u32 b = 0; b < kPresetSaveEntrySize; ++b) guest::Store8(entry + b, guest::Load8(settings + kPackedSettingsBytes[b]));
}

void UnpackPresetSettings(u32 settings, u32 entry) {
  for (u32 b = 0; b < kPresetSaveEntrySize; ++b) guest::Store8(settings + kPackedSettingsBytes[b], guest::Load8(entry + b));
}

void InitDefaultPresetEntry(u32 entry) {
  guest::StackFrame frame;
  const u32 defaults = frame.Alloc(kSettingsRecordSize);
  InitPresetSettings(defaults);
  PackPresetSettings(entry, defaults);
}

void InitPresetSaveEntry(u32 entry, u32 auxRecord) {
  InitDefaultPresetEntry(entry);
  guest::Store8(entry, 0);
  guest::Store8(entry + 1, guest::Load8(auxRecord + offsetof(PresetAuxRecord, choice)) & kChoiceBits);
  guest::Store8(entry + 2, 1);
}

u32 GetSetupRecord(u32 id) {
  if (const u32 record = GetPresetRecord(id)) return record;
  zix::EntityLog().debug("Preset {} is not in the table; an empty record is read", id);
  return EmptyPresetRecord.address();
}

void FillSetupParams(u32 id, u32 output, u32 settings) {
  std::memset(guest::HostAddress(output), 0, kSetupParamsSize);
  CopyPresetAuxRecord(id, output, settings);
}

void InitDefaultSettings(u32 record) { InitPresetSettings(record); }

u32 GetSelectionRosterId(u32, u32) { return kNoSelectionRosterId; }

// Reached through the tuning loader's callback table.
GUEST_FUNCTION_AUTO(LoadPresetRecords);
GUEST_FUNCTION_AUTO(LoadPresetAuxRecords);

}  // namespace game
