#include "game/save/progress_model.h"

#include <cstring>

#include "game/entity/tables/id_records.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(SaveDataABlock, SaveDataA, guest::kDataSegment);
GUEST_GLOBAL(SaveDataBBlock, SaveDataB, guest::kDataSegment);
GUEST_GLOBAL(TemplateBlock, SaveTemplateBlock, guest::kDataSegment);

namespace {

// The template record of a fixed roster id, or kTemplateRecordCount for none.
u32 TemplateIndex(u32 id) {
  const u32 index = GetId225TableEntry(id);
  return index < kTemplateRecordCount ? index : kTemplateRecordCount;
}

}  // namespace

u32 GetSaveDataSlot(u32 index) {
  if (index >= kSaveSlotCount) {
    zix::Logger("save").warn("GetSaveDataSlot: slot {} is outside the seven", index);
    return 0;
  }
  return guest::AddressOf(&SaveDataA->slots[index]);
}

u32 GetSaveDataExtra() { return SaveDataB.address(); }

void InitSlotArray11(u32 entries) {
  SlotEntry* e = guest::View<SlotEntry>(entries);
  for (u32 i = 0; i < kSlotEntryCount; ++i) e[i] = SlotEntry{{0xFFFF}, {{0xFFFF}, {0xFFFF}, {0}, {0}}};
}

void SaveSlot::Clear(u32 slot) {
  std::memset(guest::HostAddress(slot), 0, sizeof(SaveSlot));
  InitSlotArray11(slot + offsetof(SaveSlot, entries));
}

u32 GetIdRecord(u32 id) {
  if (IsIndexBelow7(id) != 0) return GetSaveDataSlot(id);
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(SaveTemplateBlock->firstParts[index]);
}

u32 GetIdPartBlock(u32 id) {
  if (IsIndexBelow7(id) != 0) return GetSaveDataSlot(id) + offsetof(SaveSlot, partIds);
  const u32 index = TemplateIndex(id);
  if (index == kTemplateRecordCount) return 0;
  return guest::AddressOf(SaveTemplateBlock->partBlocks[index]);
}

}  // namespace game
