#include "game/entity/tables/string_table_base.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/io_request_handle.h"
#include "game/core/localized_string_table.h"
#include "game/system/format_string.h"
#include "game/system/language_table.h"
#include "game/system/resource_pack.h"
#include "game/system/string_archive.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_DATA(char[10], StringPackPathFormat, guest::kDataSegment, "%s/S%dL%d");

namespace {

// Slot arrays of this many banks or more ask for an impossible block.
constexpr u32 kMaxBankCount = 0x40000000;
constexpr u32 kImpossibleSize = 0xFFFFFFFF;
constexpr s32 kEmptySlot = -1;

StringTableBase* StringTableBaseAt(u32 table) { return guest::View<StringTableBase>(table); }

u32 SlotAddress(u32 table, u32 slot) { return StringTableBaseAt(table)->bankSlots + 4 * slot; }

// Whether the table has what its banks need: the archive set, and the slots unless it has none.
bool HasBanks(u32 table) {
  const StringTableBase* t = StringTableBaseAt(table);
  return t->archiveSet != 0 && (t->bankSlots != 0 || t->bankCount <= 0);
}

u32 CurrentLanguage() {
  // Before the language table exists the first language serves.
  const u32 languages = *LanguageTablePtr;
  return languages != 0 ? static_cast<u32>(guest::View<LanguageTable>(languages)->currentLanguage) : 0;
}

}  // namespace

u32 StringTableBase::Construct(u32 table, u32 heapIndex, u32 nameFormat, s32 bankCount, u32 constructionWord) {
  AsyncRequest::Construct(table);
  StringTableBase* t = StringTableBaseAt(table);
  t->base.classTable = StringTableBaseTable.address();
  t->heapIndex = heapIndex;
  std::memset(t->name, 0, sizeof(t->name));
  std::memset(t->pad_45, 0, sizeof(t->pad_45));
  FormatString(table + offsetof(StringTableBase, name), kStringTableNameSize, nameFormat, bankCount, constructionWord);
  t->bankCount = bankCount;
  t->constructionWord = constructionWord;
  t->pendingWord = 0;
  t->requestHeap = static_cast<s32>(heapIndex);

  const u32 set = OperatorNew(sizeof(StringArchiveSet));
  if (set != 0) StringArchiveSet::Construct(set, 0, static_cast<u32>(bankCount));
  StringTableBaseAt(table)->archiveSet = set;
  const u32 count = static_cast<u32>(bankCount);
  const u32 slots = OperatorNewArray(count >= kMaxBankCount ? kImpossibleSize : count * 4);
  StringTableBaseAt(table)->bankSlots = slots;
  if (slots != 0) {
    for (u32 k = 0; k < count; ++k) guest::Store32(SlotAddress(table, k), static_cast<u32>(kEmptySlot));
  }
  if (!HasBanks(table)) {
    zix::EntityLog().error("String table {}: no room for its {} of {} banks; every text is missing",
                           StringTableBaseAt(table)->name, set == 0 ? "archive set" : "slots", bankCount);
  }
  StringTableBaseAt(table)->loadedSetId = kNoStringSet;
  StringTableBaseAt(table)->loadedLanguage = kNoStringLanguage;
  *LocalizedStringTablePtr = table;
  return table;
}

void StringTableBase::Destruct(u32 table) {
  StringTableBaseAt(table)->base.classTable = StringTableBaseTable.address();
  if (*LocalizedStringTablePtr == table) *LocalizedStringTablePtr = 0;
  // The request goes first: a delivery in progress on the stepping thread fills the slots and the
  // set freed next.
  AsyncRequest::Destruct(table);
  if (const u32 slots = StringTableBaseAt(table)->bankSlots) {
    FreeHeapBlock(slots, kHeapBlockArray);
    StringTableBaseAt(table)->bankSlots = 0;
  }
  if (const u32 set = StringTableBaseAt(table)->archiveSet) {
    guest::CallVirtual<void>(set, 0, 1u);
    StringTableBaseAt(table)->archiveSet = 0;
  }
}

void StringTableBase::DeletingDestructor(u32 table, u32 flags) {
  Destruct(table);
  if ((flags & 1) != 0) FreeHeapBlock(table, kHeapBlockObject);
}

void StringTableBase::UnloadBanks(u32 table) {
  const u32 set = StringTableBaseAt(table)->archiveSet;
  if (StringTableBaseAt(table)->bankSlots != 0) {
    const s32 count = StringTableBaseAt(table)->bankCount;
    for (s32 k = 0; k < count; ++k) {
      const u32 slot = SlotAddress(table, static_cast<u32>(k));
      const u32 bank = guest::Load32(slot);
      if (bank == static_cast<u32>(kEmptySlot)) continue;
      if (set != 0) StringArchiveSet::RemoveArchive(set, bank);
      guest::Store32(slot, static_cast<u32>(kEmptySlot));
    }
  }
  StringTableBaseAt(table)->loadedSetId = kNoStringSet;
}

void StringTableBase::RequestStringSet(u32 table, s32 setId, s32 heap) {
  StringTableBase* t = StringTableBaseAt(table);
  if (!HasBanks(table)) {
    zix::EntityLog().error("String table {}: set {} not requested; the table has no banks", t->name, setId);
    return;
  }
  const u32 language = CurrentLanguage();
  if (t->loadedLanguage == static_cast<s32>(language) && t->loadedSetId == setId) return;

  guest::StackFrame frame;
  const u32 path = frame.Alloc(kStringPackPathSize);
  if (FormatString(path, kStringPackPathSize, StringPackPathFormat.address(), table + offsetof(StringTableBase, name),
                   setId, language) < 0) {
    zix::EntityLog().error("String table {}: the pack path of set {} in language {} is too long; nothing requested",
                           StringTableBaseAt(table)->name, setId, language);
    return;
  }
  // A delivery of the previous request would fill slots while they are emptied: it ends first.
  WaitAndEndIoRequest(table + offsetof(AsyncRequest, handle));
  UnloadBanks(table);
  if (heap == kStringTableOwnHeap) heap = static_cast<s32>(static_cast<u32>(StringTableBaseAt(table)->heapIndex));
  StringTableBaseAt(table)->pendingWord = 0;
  AsyncRequest::Start(table, path, 0);
  t = StringTableBaseAt(table);
  t->loadedLanguage = static_cast<s32>(language);
  t->loadedSetId = setId;
  t->requestHeap = heap;
}

s32 StringTableBase::OnData(u32 table, u32 data, u32 size) {
  const bool ownsData = StringTableBaseAt(table)->base.ownsData != 0;
  const u32 set = StringTableBaseAt(table)->archiveSet;
  if (!HasBanks(table)) {
    zix::EntityLog().error("String table {}: a pack of {} bytes arrived; the table has no banks to fill",
                           StringTableBaseAt(table)->name, size);
  } else if (data != 0) {
    guest::StackFrame frame;
    const u32 pack = frame.Alloc(sizeof(ResourcePack));
    // The archives copy what they keep: the view never frees the data.
    ResourcePack::Init(pack, data, size, 0);
    const s32 banks = StringTableBaseAt(table)->bankCount;
    const u32 count = banks > 0 ? static_cast<u32>(banks) : 0;
    const u32 heap = StringTableBaseAt(table)->heapIndex;
    // The entries the pack really has: a refused table has none, data without "PACH" one (key 0).
    for (u32 i = 0; ResourcePack::GetEntryData(pack, i) != 0; ++i) {
      const u32 key = ResourcePack::GetEntryKey(pack, i);
      if (key >= count) continue;
      const u32 slot = SlotAddress(table, key);
      // A second entry with the same key replaces the first, whose archive would be unreachable.
      if (const u32 old = guest::Load32(slot); old != static_cast<u32>(kEmptySlot)) {
        StringArchiveSet::RemoveArchive(set, old);
      }
      guest::Store32(slot, StringArchiveSet::AddArchive(set, pack, heap, key));
    }
    ResourcePack::Release(pack);
  }
  if (ownsData && data != 0) FreeHeapBlock(data, 0);
  return 0;
}

u32 StringTableBase::IsLoaded(u32 table) {
  const StringTableBase* t = StringTableBaseAt(table);
  if (AsyncRequest::IsDone(table) == 0 || t->archiveSet == 0) return 0;
  return StringArchiveSet::AreAllLoaded(t->archiveSet) != 0 ? 1 : 0;
}

s32 StringTableBase::GetSlotKey(u32 table, u32 slot) {
  const StringTableBase* t = StringTableBaseAt(table);
  if (t->bankSlots == 0 || t->bankCount <= 0 || slot >= static_cast<u32>(static_cast<s32>(t->bankCount))) {
    return kEmptySlot;
  }
  return static_cast<s32>(guest::Load32(SlotAddress(table, slot)));
}

GUEST_FUNCTION_AUTO(StringTableBase::DeletingDestructor);
GUEST_FUNCTION_AUTO(StringTableBase::OnData);
GUEST_FUNCTION_AUTO(StringTableBase::RequestStringSet);
GUEST_FUNCTION_AUTO(StringTableBase::IsLoaded);
GUEST_CLASS_TABLE(StringTableBaseTable, {StringTableBase::DeletingDestructor, StringTableBase::OnData,
                                         AsyncRequest::OnDone, StringTableBase::RequestStringSet,
                                         StringTableBase::IsLoaded});

void RequestDataPack(s32 setId, s32 heap) {
  if (const u32 table = *LocalizedStringTablePtr) {
    guest::CallVirtual<void>(table, StringTableBase::kRequestStringSetSlot, static_cast<u32>(setId),
                             static_cast<u32>(heap));
  }
}

u32 IsStringTableLoaded() {
  const u32 table = *LocalizedStringTablePtr;
  return table != 0 ? guest::CallVirtual<u32>(table, StringTableBase::kIsLoadedSlot) : 0;
}

}  // namespace game
