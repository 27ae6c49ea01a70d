#include "game/system/controller_list.h"

#include <atomic>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/input/pad_device.h"
#include "game/input/player_input.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ControllerListInstance, guest::kDataSegment);

namespace {

std::atomic<bool> g_entry_warned{false};

ControllerList* ControllerListAt(u32 list) { return guest::View<ControllerList>(list); }

enum class EntryProblem { kNoList, kNoEntries, kOutside };

void WarnEntryOnce(u32 index, u32 count, EntryProblem problem) {
  if (g_entry_warned.exchange(true)) return;
  if (problem == EntryProblem::kNoList) {
    zix::SystemLog().warn("Controller entry {} asked for without a controller list; answered 0 (logged once)",
                          index);
  } else if (problem == EntryProblem::kNoEntries) {
    zix::SystemLog().warn("Controller entry {} asked for while the list has no entries; answered 0 (logged once)",
                          index);
  } else {
    zix::SystemLog().warn("Controller entry {} is outside the list's {}; answered 0 (logged once)", index,
                          count);
  }
}

}  // namespace

void InitControllerSettings(u32 settings) {
  ControllerSettings* s = guest::View<ControllerSettings>(settings);
  s->entryCount = 1;
  s->repeatDelay = 18;
  s->repeatInterval = 2;
  s->repeatIntervalLate = 2;
  s->repeatLateAfter = 0;
}

u32 CreateControllerList() {
  const u32 list = OperatorNew(sizeof(ControllerList));
  if (list == 0) return 0;
  const u32 device = CreatePadDevice();
  RegistryListener::Construct(list);
  ControllerList* l = ControllerListAt(list);
  l->padDevice = device;
  l->entries = 0;
  l->base.classTable = ControllerListTable.address();
  {
    guest::StackFrame frame;
    const u32 defaults = frame.Alloc(sizeof(ControllerSettings));
    InitControllerSettings(defaults);
    const ControllerSettings* s = guest::View<ControllerSettings>(defaults);
    l = ControllerListAt(list);
    l->entryCount = s->entryCount;
    l->repeatDelay = s->repeatDelay;
    l->repeatInterval = s->repeatInterval;
    l->repeatIntervalLate = s->repeatIntervalLate;
    l->repeatLateAfter = s->repeatLateAfter;
  }
  l->reserved = 0;
  if (device != 0) guest::View<InputDevice>(device)->owner = list;
  *ControllerListInstance = list;
  return list;
}

void ControllerList::Configure(u32 list, u32 settings) {
  DestroyEntries(list);
  const ControllerSettings s = *guest::View<ControllerSettings>(settings);
  ControllerList* l = ControllerListAt(list);
  l->entryCount = s.entryCount;
  l->repeatDelay = s.repeatDelay;
  l->repeatInterval = s.repeatInterval;
  l->repeatIntervalLate = s.repeatIntervalLate;
  l->repeatLateAfter = s.repeatLateAfter;
  const u32 count = s.entryCount;
  const u32 entries = count != 0 && count <= 0x3FFFFFFF ? OperatorNewArray(count * 4) : 0;
  if (entries == 0 && count != 0) {
    zix::SystemLog().error("Controller list: no room for {} entries; it keeps none", count);
    ControllerListAt(list)->entryCount = 0;
  }
  ControllerListAt(list)->entries = entries;
  for (u32 i = 0; i < count && entries != 0; ++i) {
    const u32 entry = CreatePlayerInput();
    guest::Store32(entries + 4 * i, entry);
    // An entry whose creation failed stays a 0 slot: nothing to initialise.
    if (entry != 0) guest::CallVirtual<void>(entry, player_input_slots::kSetOwner, list);
  }
  if (const u32 device = ControllerListAt(list)->padDevice) guest::CallVirtual<void>(device, InputDevice::kInitSlot);
}

void ControllerList::DestroyEntries(u32 list) {
  ControllerList* l = ControllerListAt(list);
  const u32 entries = l->entries;
  const u32 count = l->entryCount;
  if (entries != 0) {
    for (u32 i = 0; i < count; ++i) {
      const u32 entry = guest::Load32(entries + 4 * i);
      if (entry == 0) continue;
      guest::CallVirtual<void>(entry, player_input_slots::kDeletingDestructor, 1u);
      guest::Store32(entries + 4 * i, 0);
    }
    FreeHeapBlock(entries, kHeapBlockArray);
  }
  ControllerListAt(list)->entries = 0;
}

u32 ControllerList::GetEntry(u32 list, u32 index) {
  const ControllerList* l = ControllerListAt(list);
  if (l->entries == 0 || index >= l->entryCount) {
    WarnEntryOnce(index, l->entryCount, l->entries == 0 ? EntryProblem::kNoEntries : EntryProblem::kOutside);
    return 0;
  }
  return guest::Load32(l->entries + 4 * index);
}

u32 GetEngineListEntry(u32 index) {
  const u32 list = *ControllerListInstance;
  if (list == 0) {
    WarnEntryOnce(index, 0, EntryProblem::kNoList);
    return 0;
  }
  return ControllerList::GetEntry(list, index);
}

void ControllerList::Update(u32 list) {
  if (const u32 device = ControllerListAt(list)->padDevice) guest::CallVirtual<void>(device, InputDevice::kUpdateSlot);
}

void ControllerList::Destruct(u32 list) {
  ControllerListAt(list)->base.classTable = ControllerListTable.address();
  // The device goes first: its destructor marks every player disconnected.
  if (const u32 device = ControllerListAt(list)->padDevice) {
    guest::CallVirtual<void>(device, InputDevice::kDeletingDestructorSlot, 1u);
    ControllerListAt(list)->padDevice = 0;
  }
  DestroyEntries(list);
  if (*ControllerListInstance == list) *ControllerListInstance = 0;
  RegistryListener::Destruct(list);
}

void ControllerList::DeletingDestructor(u32 list, u32 flags) {
  Destruct(list);
  if ((flags & 1) != 0) OperatorDelete(list);
}

void ResetControllerListWarnings() { g_entry_warned.store(false); }

GUEST_FUNCTION_AUTO(ControllerList::DeletingDestructor);
GUEST_FUNCTION_AUTO(ControllerList::Update);
GUEST_CLASS_TABLE(ControllerListTable, {ControllerList::DeletingDestructor, ControllerList::Update,
                                        RegistryListener::OnFrameStep, RegistryListener::OnFrameStep});

}  // namespace game
