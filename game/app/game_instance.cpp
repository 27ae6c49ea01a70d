#include "game/app/game_instance.h"

#include <cstddef>

#include "console/crt/heap.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GameInstancePointer, guest::kDataSegment);
GUEST_GLOBAL(GlobalGameRecord, GlobalGameRecordData, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, NamedEntryListHolder, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, GlobalCrtBlock, guest::kDataSegment);

namespace {

constexpr u32 kDeletingDestructorSlot = 0;
constexpr u32 kInvokeSlot = 2;
constexpr u32 kNameLength = 16;
// Words of the named-entry list: the list object's and each node's next node, a node's entry.
constexpr u32 kNextNodeOffset = 20;
constexpr u32 kNodeEntryOffset = 24;
// Of an entry: its value word and its name.
constexpr u32 kEntryValueOffset = 92;
constexpr u32 kEntryNameOffset = 96;

u32 Member(size_t offset) {
  const u32 instance = *GameInstancePointer;
  return instance == 0 ? 0 : instance + static_cast<u32>(offset);
}

void DestroySlots(u32 table) {
  for (u32 i = 0; i < kGameObjectSlotCount; ++i) {
    // Read afresh each time: a destructor may empty other slots.
    const u32 object = guest::View<GameObjectTable>(table)->slots[i];
    if (object != 0) {
      guest::CallVirtual<void>(object, kDeletingDestructorSlot, 1u);
      guest::View<GameObjectTable>(table)->slots[i] = 0;
    }
  }
}

void ClearSlots(GameObjectTable& t) {
  for (auto& slot : t.slots) slot = 0;
}

}  // namespace

void GameObjectTable::Construct(u32 table) {
  ClearSlots(*guest::View<GameObjectTable>(table));
  Reset(table);
}

void GameObjectTable::Reset(u32 table) {
  for (auto& word : guest::View<GameObjectTable>(table)->header) word = 0;
  DestroySlots(table);
  GameObjectTable& t = *guest::View<GameObjectTable>(table);
  ClearSlots(t);
  t.trailer = 0;
}

void GameObjectTable::Destruct(u32 table) { DestroySlots(table); }

void CreateGameInstance() {
  ThreadHeapScope scope(0);
  constexpr u32 size = sizeof(GameInstance);
  const u32 instance = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(size, kHeapBlockObject)
                                                         : AllocateHeapUnits(HeapUnitsForBytes(size), kHeapBlockObject);
  if (instance != 0) {
    GameInstanceHeader::Construct(instance + offsetof(GameInstance, header));
    EntryRecordBanks::Construct(instance + offsetof(GameInstance, records));
    InitGameInstanceSlotRecord(instance + offsetof(GameInstance, slotSetup));
    ClearWordPair(instance + offsetof(GameInstance, wordPair));
    GameObjectTable::Construct(instance + offsetof(GameInstance, objects));
  }
  *GameInstancePointer = instance;
}

void DestroyGameInstance() {
  const u32 instance = *GameInstancePointer;
  if (instance != 0) {
    GameObjectTable::Destruct(instance + offsetof(GameInstance, objects));
    // The word pair, the slot set-up record and the header have nothing to undo.
    EntryRecordBanks::Destruct(instance + offsetof(GameInstance, records));
    FreeHeapBlock(instance, kHeapBlockObject);
  }
  *GameInstancePointer = 0;
}

u32 GetGameInstance() { return *GameInstancePointer; }
GUEST_FUNCTION(0x82112310, GetGameInstance);

u32 GetGameInstanceRecordArray() { return Member(offsetof(GameInstance, records)); }

u32 GetGameInstanceRecord(s32 index) {
  const u32 records = GetGameInstanceRecordArray();
  return records == 0 ? 0 : EntryRecordBanks::GetRecord(records, index);
}

u32 GetGameInstanceBlock() { return Member(offsetof(GameInstance, slotSetup)); }
u32 GetGameInstanceResetBlock() { return GetGameInstanceBlock(); }
u32 GetGameInstanceWordPair() { return Member(offsetof(GameInstance, wordPair)); }

u32 GetGameObjectTable() { return Member(offsetof(GameInstance, objects)); }
GUEST_FUNCTION(0x82112368, GetGameObjectTable);

u32 GetGameObjectTableSlot(u32 table, u32 index) {
  if (index >= kGameObjectSlotCount) {
    zix::AppLog().warn("Game object slot {} asked for; there are {}", index, kGameObjectSlotCount);
    return 0;
  }
  return guest::View<GameObjectTable>(table)->slots[index];
}

u32 InvokeGameObjectTableSlot(u32 table, u32 index, u32 argument) {
  const u32 object = GetGameObjectTableSlot(table, index);
  if (object == 0) {
    if (index < kGameObjectSlotCount) zix::AppLog().warn("Game object slot {} is empty; nothing to call", index);
    return 0;
  }
  return guest::CallVirtual<u32>(object, kInvokeSlot, argument);
}

u32 GetGlobalGameRecord() { return GlobalGameRecordData.address(); }
GUEST_FUNCTION(0x821124D0, GetGlobalGameRecord);

u32 GetGlobalGameRecordByte(u32 index) {
  if (index >= sizeof(GlobalGameRecord)) {
    zix::AppLog().warn("Byte {} of the global game record asked for; it has {}", index, sizeof(GlobalGameRecord));
    return 0;
  }
  return guest::Load8(GetGlobalGameRecord() + index);
}

void InitBlankRecord(u32 record) {
  BlankRecord& r = *guest::View<BlankRecord>(record);
  r.word0 = 0;
  r.word1 = 0;
  for (u8& mark : r.marks) mark = 0xFF;
  r.byte11 = 0;
  ZeroMemory(record + offsetof(BlankRecord, data), sizeof(r.data));
}

u32 FindNamedEntry(u32 name) {
  const u32 holder = *NamedEntryListHolder;
  if (holder == 0) return 0;
  const u32 list = guest::Load32(holder);
  if (list == 0) return 0;
  const u8* wanted = guest::HostAddress(name);
  for (u32 node = guest::Load32(list + kNextNodeOffset); node != 0; node = guest::Load32(node + kNextNodeOffset)) {
    const u32 entry = guest::Load32(node + kNodeEntryOffset);
    if (entry == 0) continue;
    const u8* candidate = guest::HostAddress(entry + kEntryNameOffset);
    u32 i = 0;
    while (i < kNameLength && candidate[i] == wanted[i] && wanted[i] != 0) ++i;
    if (i == kNameLength || candidate[i] == wanted[i]) return entry;
  }
  return 0;
}

u32 GetNamedEntryValue(u32 name) {
  const u32 entry = FindNamedEntry(name);
  return entry == 0 ? 0 : guest::Load32(entry + kEntryValueOffset);
}

void ReleaseGlobalCrtBlock() {
  const u32 block = *GlobalCrtBlock;
  if (block != 0) {
    console::crt::free(block);
    *GlobalCrtBlock = 0;
  }
}

}  // namespace game
