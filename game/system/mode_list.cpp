#include "game/system/mode_list.h"

#include <algorithm>
#include <cstddef>

#include "game/core/allocation.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(be<u32>, ModeListInstance, guest::kDataSegment);

// The name of a mode entry made without one: the console image's text is not available, so it
// says what the entry is.
GUEST_DATA(char[10], DefaultModeEntryName, guest::kDataSegment, "ModeEntry");

namespace {
ModeList* ModeListAt(u32 list) { return guest::View<ModeList>(list); }
NamedListEntry* NamedListEntryAt(u32 entry) { return guest::View<NamedListEntry>(entry); }
}  // namespace

void ModeList::Construct(u32 list) {
  ModeList* l = ModeListAt(list);
  l->current = 0;
  l->previousValue = 0;
  l->active = 0;
  *ModeListInstance = list;
}

void ModeList::Shutdown(u32 list) {
  *ModeListInstance = 0;
  const u32 active = ModeListAt(list)->active;
  if (active != 0) {
    guest::CallVirtual<void>(active, NamedListEntry::kDeletingDestructorSlot, 1u);
    ModeListAt(list)->active = 0;
  }
  // The list is unpublished, so the entry's destructor leaves the current-entry word alone.
  const u32 current = ModeListAt(list)->current;
  if (current != 0) guest::CallVirtual<void>(current, NamedListEntry::kDeletingDestructorSlot, 1u);
}

u32 IsModeListEmpty() {
  const u32 list = *ModeListInstance;
  return list == 0 || ModeListAt(list)->current == 0 ? 1 : 0;
}

u32 GetCurrentModeValue() {
  const u32 list = *ModeListInstance;
  if (list == 0) return 0;
  const u32 current = ModeListAt(list)->current;
  return current != 0 ? NamedListEntryAt(current)->value.get() : 0;
}

void ReplaceActiveModeEntry(u32 entry) {
  const u32 list = *ModeListInstance;
  if (list == 0) return;
  const u32 active = ModeListAt(list)->active;
  if (active != 0) guest::CallVirtual<void>(active, NamedListEntry::kDeletingDestructorSlot, 1u);
  ModeListAt(list)->active = entry;
}

u32 NamedListEntry::Construct(u32 entry, u32 value, u32 name) {
  NamedListEntry* e = NamedListEntryAt(entry);
  e->classTable = NamedListEntryTable.address();
  std::fill(std::begin(e->name), std::end(e->name), '\0');
  e->value = value;

  // Without a list (before the registry exists or after it is gone) the entry is made but is
  // nobody's current mode.
  const u32 list = *ModeListInstance;
  const u32 current = list != 0 ? ModeListAt(list)->current.get() : 0;
  if (list == 0) {
    e->previousValue = 0;
  } else {
    e->previousValue = current != 0 ? NamedListEntryAt(current)->value.get() : ModeListAt(list)->previousValue.get();
  }

  const u32 source = name != 0 ? name : DefaultModeEntryName.address();
  CopyStringBounded(entry + offsetof(NamedListEntry, name), sizeof(e->name), source, sizeof(e->name));
  e = NamedListEntryAt(entry);
  e->name[sizeof(e->name) - 1] = '\0';

  if (list == 0) return entry;
  const u32 active = ModeListAt(list)->active;
  if (active != 0) guest::CallVirtual<void>(active, kOnUpdateBeginSlot);
  // The active entry may have switched modes itself: read the current entry again.
  const u32 now = ModeListAt(list)->current;
  if (now != entry) {
    if (now != 0) ModeListAt(list)->previousValue = NamedListEntryAt(now)->value.get();
    ModeListAt(list)->current = entry;
  }
  return entry;
}

void NamedListEntry::Destruct(u32 entry) {
  NamedListEntryAt(entry)->classTable = NamedListEntryTable.address();
  const u32 list = *ModeListInstance;
  if (list == 0 || ModeListAt(list)->current != entry) return;
  ModeListAt(list)->previousValue = NamedListEntryAt(entry)->value.get();
  ModeListAt(list)->current = 0;
}

void NamedListEntry::DeletingDestructor(u32 entry, u32 flags) {
  Destruct(entry);
  if ((flags & 1) != 0) OperatorDelete(entry);
}

void NamedListEntry::OnFrameStep(u32) {}

u32 NamedListEntry::AllowCategory(u32, u32, u32 argument) { return argument; }

GUEST_FUNCTION_AUTO(NamedListEntry::DeletingDestructor);
GUEST_FUNCTION_AUTO(NamedListEntry::OnFrameStep);
GUEST_FUNCTION_AUTO(NamedListEntry::AllowCategory);

GUEST_CLASS_TABLE(NamedListEntryTable, {NamedListEntry::DeletingDestructor, NamedListEntry::OnFrameStep,
                                        NamedListEntry::OnFrameStep, NamedListEntry::OnFrameStep,
                                        NamedListEntry::AllowCategory, NamedListEntry::AllowCategory});

}  // namespace game
