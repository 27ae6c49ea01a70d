#include "game/core/localized_string_table.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/system/format_string.h"
#include "game/system/string_archive.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, LocalizedStringTablePtr, 0x8247C878);
GUEST_DATA(char[5], LocalizedStringTableName, guest::kDataSegment, "LANG");
GUEST_DATA(char[4], MissingStringFormat, guest::kDataSegment, "???");
GUEST_GLOBAL(char[kMissingStringSize], MissingStringBuffer, guest::kDataSegment);
GUEST_GLOBAL(be<u16>[2], BlankStringBuffer, guest::kDataSegment);

namespace {

constexpr u32 kNotFoundKind = kStringArchiveKindNotFound;
constexpr u32 kLowSlots[] = {3, 4, 5};

u32 SetOf(u32 table) { return guest::View<StringTableBase>(table)->archiveSet; }

// The text of `id` in the bank of slot `slot`, or 0.
u32 Lookup(u32 table, u32 slot, u32 id) {
  const u32 set = SetOf(table);
  if (set == 0) return 0;
  return LookupKeyedEntry(set, static_cast<u32>(StringTableBase::GetSlotKey(table, slot)), static_cast<s32>(id));
}

u32 LookupKind(u32 table, u32 slot, u32 id) {
  const u32 set = SetOf(table);
  if (set == 0) return kNotFoundKind;
  return StringArchiveSet::GetArchiveKind(set, static_cast<u32>(StringTableBase::GetSlotKey(table, slot)),
                                          static_cast<s32>(id));
}

bool SlotUsed(u32 table, u32 slot) { return StringTableBase::GetSlotKey(table, slot) != -1; }

// The slot of a number from 20000 up.
u32 RangeSlot(u32 id) { return id >= kSlot1FirstText ? 1 : id >= kSlot2FirstText ? 2 : 0; }

// The routed look-up; below 20000 slot 0 is the last resort when `lastResort` is set.
u32 FindRouted(u32 table, u32 id, bool lastResort) {
  if (id >= kSlot0FirstText) return Lookup(table, RangeSlot(id), id);
  for (u32 slot : kLowSlots) {
    if (!SlotUsed(table, slot)) continue;
    if (const u32 text = Lookup(table, slot, id)) return text;
  }
  return lastResort ? Lookup(table, 0, id) : 0;
}

}  // namespace

void LocalizedStringTable::DeletingDestructor(u32 table, u32 flags) {
  guest::View<StringTableBase>(table)->base.classTable = LocalizedStringTableTable.address();
  StringTableBase::Destruct(table);
  if ((flags & 1) != 0) FreeHeapBlock(table, kHeapBlockObject);
}

u32 LocalizedStringTable::GetString(u32 table, u32 id) {
  if (const u32 text = FindRouted(table, id, true)) return text;
  return MissingStringBuffer.address();
}

u32 LocalizedStringTable::GetStringOrEmpty(u32 table, u32 id) {
  if (const u32 text = FindRouted(table, id, true)) return text;
  return BlankStringBuffer.address();
}

u32 LocalizedStringTable::FindString(u32 table, u32 id) { return FindRouted(table, id, false); }

u32 LocalizedStringTable::HasString(u32 table, u32 id) {
  if (id >= kSlot0FirstText) return SlotUsed(table, RangeSlot(id)) ? 1 : 0;
  for (u32 slot : kLowSlots) {
    if (!SlotUsed(table, slot)) continue;
    if (Lookup(table, slot, id) != 0 || Lookup(table, 0, id) != 0) return 1;
  }
  return 0;
}

u32 LocalizedStringTable::GetStringBankKind(u32 table, u32 id) {
  if (id >= kSlot0FirstText) return LookupKind(table, RangeSlot(id), id);
  for (u32 slot : kLowSlots) {
    if (!SlotUsed(table, slot)) continue;
    if (const u32 kind = LookupKind(table, slot, id); kind != kNotFoundKind) return kind;
  }
  return kNotFoundKind;
}

void CreateLocalizedStringTable() {
  // The answers of a miss are written here, once: a caller keeping one never sees it change.
  std::memset(guest::HostAddress(MissingStringBuffer.address()), 0, kMissingStringSize);
  FormatString(MissingStringBuffer.address(), kMissingStringSize, MissingStringFormat.address());
  (*BlankStringBuffer)[0] = 0x0020;
  (*BlankStringBuffer)[1] = 0x0000;

  const u32 table = OperatorNew(sizeof(LocalizedStringTable));
  if (table != 0) {
    StringTableBase::Construct(table, kLocalizedStringHeap, LocalizedStringTableName.address(),
                               kLocalizedStringBankSlots, kLocalizedStringConstructionWord);
    guest::View<StringTableBase>(table)->base.classTable = LocalizedStringTableTable.address();
  }
  *LocalizedStringTablePtr = table;
}

void DestroyLocalizedStringTable() {
  if (const u32 table = *LocalizedStringTablePtr) guest::CallVirtual<void>(table, 0, 1u);
  *LocalizedStringTablePtr = 0;
}

GUEST_FUNCTION_AUTO(LocalizedStringTable::DeletingDestructor);
GUEST_FUNCTION_AUTO(LocalizedStringTable::GetString);
GUEST_FUNCTION_AUTO(LocalizedStringTable::GetStringOrEmpty);
GUEST_FUNCTION_AUTO(LocalizedStringTable::FindString);
GUEST_FUNCTION_AUTO(LocalizedStringTable::HasString);
GUEST_FUNCTION_AUTO(LocalizedStringTable::GetStringBankKind);
GUEST_CLASS_TABLE(LocalizedStringTableTable,
                  {LocalizedStringTable::DeletingDestructor, StringTableBase::OnData, AsyncRequest::OnDone,
                   StringTableBase::RequestStringSet, StringTableBase::IsLoaded, LocalizedStringTable::GetString,
                   LocalizedStringTable::GetStringOrEmpty, LocalizedStringTable::FindString,
                   LocalizedStringTable::HasString, LocalizedStringTable::GetStringBankKind});

}  // namespace game
