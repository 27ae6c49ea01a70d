#include "game/save/progress_model.h"

#include <cstddef>
#include <cstring>

#include "console/crt/startup.h"
#include "game/app/static_initializers.h"
#include "game/core/allocation.h"
#include "game/entity/tables/id_records.h"
#include "game/save/save_data_fault.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(SaveDataABlock, SaveDataA, guest::kDataSegment);
GUEST_GLOBAL(SaveDataBBlock, SaveDataB, guest::kDataSegment);
GUEST_GLOBAL(SaveDataCBlock, SaveDataC, guest::kDataSegment);
GUEST_GLOBAL(TemplateBlock, SaveTemplateBlock, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SaveDataCHandle, guest::kDataSegment);

namespace {

constexpr u32 kSavedRecordHeaderWords = 5;
constexpr u32 kSavedRecordExtraPart = 20;
constexpr u32 kSavedRecordDesign = 120;
constexpr u32 kSmallRecordsAfterSlots = offsetof(SaveDataABlock, smallRecords) - offsetof(SaveDataABlock, slots);
constexpr u32 kSavedRecordsAfterSlots = offsetof(SaveDataABlock, savedDesigns) - offsetof(SaveDataABlock, slots);

SaveDataFaultLog g_modelSmallRecordFault;
SaveDataFaultLog g_modelTemplateIndexFault;
SaveDataFaultLog g_modelTemplateMapFault;

// The template record of a fixed roster id, or kTemplateRecordCount for none.
u32 TemplateIndex(u32 id) {
  const u32 index = GetId225TableEntry(id);
  if (index < kTemplateRecordCount) return index;
  if (index != kNoIdRecord) {
    g_modelTemplateMapFault.Warn("Save data: record {} maps to template {}, outside the {}", id, index,
                              kTemplateRecordCount);
  }
  return kTemplateRecordCount;
}

void CopyProgressBytes(u32 destination, u32 source, u32 size) {
  std::memmove(guest::HostAddress(destination), guest::HostAddress(source), size);
}

void CopyProgressWord(u32 destination, u32 source) { guest::Store32(destination, guest::Load32(source)); }

}  // namespace

u32 GetSaveDataA() { return SaveDataA.address(); }

u32 GetSaveDataBody() { return guest::AddressOf(&SaveDataA->body); }

u32 GetSaveDataSlotArray() { return guest::AddressOf(&SaveDataA->slots[0]); }

u32 GetSaveDataSlot(u32 index) {
  if (index >= kSaveSlotCount) {
    zix::Logger("save").warn("Save data: slot {} is outside the seven", index);
    return 0;
  }
  return guest::AddressOf(&SaveDataA->slots[index]);
}

u32 GetSmallProgressRecord(u32 index) {
  if (index >= kSmallProgressRecordCount) {
    g_modelSmallRecordFault.Warn("Save data: small record {} is outside the ten", index);
    return 0;
  }
  return guest::AddressOf(&SaveDataA->smallRecords[index]);
}

u32 GetSaveDataExtra() { return SaveDataB.address(); }

u32 GetSaveDataCHandle(u32 out) {
  if (out == 0) return 0;
  guest::Store32(out, *SaveDataCHandle);
  return 1;
}

u32 GetTemplateBlock() { return SaveTemplateBlock.address(); }

u32 GetTemplateRecordCount() { return kTemplateRecordCount; }

void SetTemplateRecord(u32 index, u32 source) {
  if (index >= kTemplateRecordCount) {
    g_modelTemplateIndexFault.Warn("Save data: template record {} is outside the {}", index, kTemplateRecordCount);
    return;
  }
  CopyProgressBytes(guest::AddressOf(SaveTemplateBlock->firstParts[index]), source, kSaveSlotFirstPartSize);
}

void ZeroSaveSlot(u32 index) {
  const u32 slot = GetSaveDataSlot(index);
  if (slot != 0) std::memset(guest::HostAddress(slot), 0, sizeof(SaveSlot));
}

void StoreSaveSlot(u32 index, u32 source) {
  if (source == 0) return;
  const u32 slot = GetSaveDataSlot(index);
  if (slot != 0) CopyProgressBytes(slot, source, sizeof(SaveSlot));
}

void StoreSmallProgressRecord(u32 index, u32 source) {
  const u32 record = GetSmallProgressRecord(index);
  if (record != 0) CopyProgressBytes(record, source, sizeof(SmallProgressRecord));
}

void SetSaveDataFlag(u32 pointer) { SaveDataA->words[1] = guest::Load32(pointer) != 0 ? 1u : 0u; }

void StoreWord(u32 address, u32 value) { guest::Store32(address, value); }

u32 GetByteAt(u32 holder, u32 index) { return guest::Load8(guest::Load32(holder) + index); }

void SetByteAt(u32 holder, u32 index, u32 value) {
  guest::Store8(guest::Load32(holder) + index, static_cast<u8>(value));
}

u32 IsSaveSlotUsed(u32 index) {
  if (index >= kSaveSlotCount) return 0;
  return SaveDataA->slots[index].inUse != 0 ? 1 : 0;
}

u32 CountUsedSaveSlots() {
  u32 count = 0;
  for (u32 i = 0; i < kSaveSlotCount; ++i) count += IsSaveSlotUsed(i);
  return count;
}

void ProgressItem::Init(u32 item) {
  *guest::View<ProgressItem>(item) = ProgressItem{{kEmptyProgressField}, {kEmptyProgressField}, {0}, {0}};
}

void FlagPair::Init(u32 pair) {
  *guest::View<FlagPair>(pair) = FlagPair{{kEmptyProgressField}, {kEmptyProgressField}};
}

void InitSlotArray11(u32 entries) {
  for (u32 i = 0; i < kSlotEntryCount; ++i) {
    const u32 entry = entries + i * sizeof(SlotEntry);
    guest::View<SlotEntry>(entry)->itemId = kEmptyProgressField;
    ProgressItem::Init(entry + offsetof(SlotEntry, item));
  }
}

void SaveSlot::Clear(u32 slot) {
  std::memset(guest::HostAddress(slot), 0, sizeof(SaveSlot));
  InitSlotArray11(slot + offsetof(SaveSlot, entries));
}

u32 GetIdRecord(u32 id) {
  if (IsIndexBelow7(static_cast<s32>(id)) != 0) return GetSaveDataSlot(id);
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(SaveTemplateBlock->firstParts[index]);
}

u32 GetIdPartBlock(u32 id) {
  if (IsIndexBelow7(static_cast<s32>(id)) != 0) return GetSaveDataSlot(id) + offsetof(SaveSlot, partIds);
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(SaveTemplateBlock->partBlocks[index]);
}

u32 GetIdRecordForward(u32 id) { return GetIdRecord(id); }

u32 GetIdRecordSecondPartForward(u32 id) { return GetIdPartBlock(id); }

u32 GetTemplateItems(u32 id) {
  if (IsIndexBelow7(static_cast<s32>(id)) != 0) return 0;
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(&SaveTemplateBlock->items[index][0]);
}

u32 GetSlotEntries(u32 id) {
  if (IsIndexBelow7(static_cast<s32>(id)) == 0) return 0;
  return GetSaveDataSlot(id) + offsetof(SaveSlot, entries);
}

void InitProgressItems(u32 items) {
  for (u32 i = 0; i < kProgressItemCount; ++i) ProgressItem::Init(items + i * sizeof(ProgressItem));
}

void InitSaveDataBody(u32 body) {
  InitProgressItems(body + offsetof(SaveDataBody, items));
  SaveDataBody& b = *guest::View<SaveDataBody>(body);
  for (ItemCounter& counter : b.counters) counter = ItemCounter{{kEmptyProgressField}, {0}};
  for (u32 i = 0; i < kFlagPairCount; ++i) FlagPair::Init(body + offsetof(SaveDataBody, pairs) + i * sizeof(FlagPair));
}

void InitSmallProgressRecords(u32 records) {
  for (u32 i = 0; i < kSmallProgressRecordCount; ++i) {
    SmallProgressRecord& r = guest::View<SmallProgressRecord>(records)[i];
    for (auto& word : r.words) word = 255;
    r.word16 = 0;
  }
}

void InitSaveSlotArray(u32 slots) {
  for (u32 i = 0; i < kSaveSlotCount; ++i) {
    const u32 slot = slots + i * sizeof(SaveSlot);
    InitSlotArray11(slot + offsetof(SaveSlot, entries));
    SaveSlot::Clear(slot);
  }
  // The small records and the saved records follow the slots.
  InitSmallProgressRecords(slots + kSmallRecordsAfterSlots);
  for (u32 i = 0; i < kSaveSlotCount; ++i) {
    InitSavedDesignRecord(slots + kSavedRecordsAfterSlots + i * sizeof(SavedDesignRecord));
  }
}

void InitTemplateItems(u32 templateBlock) {
  const u32 items = templateBlock + offsetof(TemplateBlock, items);
  for (u32 i = 0; i < kTemplateRecordCount * kSlotEntryCount; ++i) ProgressItem::Init(items + i * sizeof(ProgressItem));
}

void InitPairSet(u32 set) {
  for (u32 i = 0; i < kPairSetPairCount; ++i) FlagPair::Init(set + offsetof(PairSet, pairs) + i * sizeof(FlagPair));
}

void ResetProgressModel() {
  std::memset(guest::HostAddress(SaveDataA.address()), 0, sizeof(SaveDataABlock));
  std::memset(guest::HostAddress(SaveDataC.address()), 0, sizeof(SaveDataCBlock));
  std::memset(guest::HostAddress(SaveTemplateBlock.address()), 0, sizeof(TemplateBlock));
  if (*SaveDataCHandle == 0) {
    // Made once; a failed allocation leaves it 0 and the next reset tries again.
    const u32 handle = OperatorNew(4);
    if (handle != 0) {
      guest::Store32(handle, SaveDataC.address());
      *SaveDataCHandle = handle;
    }
  }
  InitTemplateItems(SaveTemplateBlock.address());
  for (u32 i = 0; i < kSaveSlotCount; ++i) InitSlotArray11(guest::AddressOf(&SaveDataA->slots[i].entries[0]));
}

void CopyRecord100(u32 destination, u32 source) { CopyProgressBytes(destination, source, kSavedSubRecordSize); }

void CopySavedSubRecords(u32 destination, u32 source) {
  for (u32 i = 0; i < kSavedSubRecordCount; ++i) {
    CopyRecord100(destination + i * kSavedSubRecordSize, source + i * kSavedSubRecordSize);
  }
}

void CopySavedRecordTail(u32 destination, u32 source) {
  // Offsets within the design: its two blocks, its ten part records, the flag byte, the third
  // block and the checksum copy. The third block is copied whole (67 bytes): the record's
  // checksum covers its last byte too, so leaving it behind would spoil a restored record.
  CopyProgressBytes(destination, source, kSaveSlotFirstPartSize + kSaveSlotPartBlockSize);
  CopySavedSubRecords(destination + offsetof(DesignRecord, parts), source + offsetof(DesignRecord, parts));
  CopyProgressBytes(destination + offsetof(DesignRecord, partsFlag), source + offsetof(DesignRecord, partsFlag), 1);
  CopyProgressBytes(destination + offsetof(DesignRecord, thirdBlock), source + offsetof(DesignRecord, thirdBlock),
            kDesignThirdBlockSize);
  CopyProgressWord(destination + offsetof(DesignRecord, checksumCopy), source + offsetof(DesignRecord, checksumCopy));
}

void CopySavedRecord(u32 destination, u32 source) {
  for (u32 i = 0; i < kSavedRecordHeaderWords; ++i) CopyProgressWord(destination + 4 * i, source + 4 * i);
  CopyRecord100(destination + kSavedRecordExtraPart, source + kSavedRecordExtraPart);
  CopySavedRecordTail(destination + kSavedRecordDesign, source + kSavedRecordDesign);
  CopyProgressWord(destination + offsetof(SavedDesignRecord, checksum), source + offsetof(SavedDesignRecord, checksum));
}

void CopySaveSlotArray(u32 destination, u32 source) {
  CopyProgressBytes(destination, source, kSavedRecordsAfterSlots);
  for (u32 i = 0; i < kSaveSlotCount; ++i) {
    const u32 offset = kSavedRecordsAfterSlots + i * sizeof(SavedDesignRecord);
    CopySavedRecord(destination + offset, source + offset);
  }
}

void LoadSaveDataA(u32 image) {
  const u32 a = SaveDataA.address();
  for (u32 i = 0; i < 7; ++i) CopyProgressWord(a + 4 * i, image + 4 * i);
  CopyProgressBytes(a + offsetof(SaveDataABlock, body), image + offsetof(SaveDataABlock, body), sizeof(SaveDataBody));
  CopySaveSlotArray(a + offsetof(SaveDataABlock, slots), image + offsetof(SaveDataABlock, slots));
}

namespace {

// Block A's body and slot area, in that order.
void InitSaveBlockA() {
  InitSaveDataBody(GetSaveDataBody());
  InitSaveSlotArray(GetSaveDataSlotArray());
}
GUEST_STATIC_INITIALIZER(kStaticInitSaveBlockA, InitSaveBlockA);

void InitSaveTemplateBlock() { InitTemplateItems(SaveTemplateBlock.address()); }
GUEST_STATIC_INITIALIZER(kStaticInitSaveRecordTable, InitSaveTemplateBlock);

}  // namespace

// At exit: the extra settings record owns nothing, so there is nothing to release.
void ReleaseSaveBlockBFirstRecord() {}
GUEST_FUNCTION_AUTO(ReleaseSaveBlockBFirstRecord);

namespace {

// Block B's extra settings record, then its pair set's pairs.
void InitSaveBlockB() {
  InitExtraSettingsRecord(guest::AddressOf(&SaveDataB->extraSettings));
  InitPairSet(guest::AddressOf(&SaveDataB->contentRecord));
  console::crt::atexit(guest::FunctionAddress(&ReleaseSaveBlockBFirstRecord));
}
GUEST_STATIC_INITIALIZER(kStaticInitSaveBlockB, InitSaveBlockB);

}  // namespace

GUEST_FUNCTION(0x821169C8, GetSaveDataBody);
GUEST_FUNCTION(0x82116928, GetSaveDataSlot);
GUEST_FUNCTION(0x82117848, CountUsedSaveSlots);

}  // namespace game
