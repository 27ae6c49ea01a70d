#include "game/framework/slots/startup_input.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/system/controller_list.h"
#include "game/system/input_binding.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The device count InitScreenInput configures: one controller entry per holder.
constexpr u32 kScreenInputDevices = kPadHolderCount;
// Player 0's four default actions: A, B, Y and X.
constexpr u32 kDefaultActionMasks[4] = {0x40, 0x20, 0x10, 0x80};

u32 ControllerCount() {
  const u32 list = *ControllerListInstance;
  return list != 0 ? static_cast<u32>(guest::View<ControllerList>(list)->entryCount) : 0;
}

}  // namespace

GUEST_GLOBAL(be<u32>[kPadHolderCount], PadHolders, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, PadWatcherSetInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, ScissorMarkerInstance, guest::kDataSegment);
GUEST_CONST(be<u32>[kButtonMaskCount], PadWatcherMasks, guest::kDataSegment,
            {{0x40}, {0x10}, {0x200}, {0x400}, {0x1000}, {0x2000}});

void ButtonMaskSet::Clear(u32 set) {
  for (auto& mask : guest::View<ButtonMaskSet>(set)->masks) mask = 0;
}

void InitScreenInput() {
  const u32 list = CreateControllerList();
  guest::StackFrame frame;
  const u32 settings = frame.Alloc(sizeof(ControllerSettings));
  InitControllerSettings(settings);
  guest::View<ControllerSettings>(settings)->entryCount = kScreenInputDevices;
  SetPlayerBindings(0, kDefaultActionMasks[0], kDefaultActionMasks[1], kDefaultActionMasks[2],
                    kDefaultActionMasks[3]);
  if (list != 0) {
    ControllerList::Configure(list, settings);
  } else {
    zix::FrameworkLog().warn("Screen input: no room for the controller list");
  }
  for (u32 index = 0; index < kPadHolderCount; ++index) {
    const u32 holder = OperatorNew(sizeof(PadHolder));
    if (holder != 0) guest::View<PadHolder>(holder)->pad = GetEngineListEntry(index);
    (*PadHolders)[index] = holder;
  }
}

u32 GetPadDevice(s32 index) {
  if (index < 0 || index >= static_cast<s32>(kPadHolderCount)) {
    zix::FrameworkLog().warn("GetPadDevice: index {} is outside the eight holders", index);
    return 0;
  }
  const u32 holder = (*PadHolders)[index];
  if (holder == 0) {
    zix::FrameworkLog().warn("GetPadDevice: holder {} is missing", index);
    return 0;
  }
  return guest::View<PadHolder>(holder)->pad;
}

void SplitControllerIndex(s32 index, u32 layout, u32 outSecondary, u32 outLocalIndex) {
  u32 secondary = 0;
  s32 local = index;
  if (index >= 0) {
    const s32 firstSideCount = guest::Load32(layout) != 0 ? 4 : 1;
    if (index >= firstSideCount) {
      secondary = 1;
      local = index - firstSideCount;
    }
  }
  guest::Store32(outSecondary, secondary);
  guest::Store32(outLocalIndex, static_cast<u32>(local));
}

u32 PadWatcherSet::Construct(u32 set) {
  PadWatcherSet* s = guest::View<PadWatcherSet>(set);
  ButtonMaskSet::Clear(set);
  const u32 count = ControllerCount();
  s->watcherCount = static_cast<s32>(count);
  // A count whose byte size does not fit 32 bits asks for a block that cannot exist.
  const u32 bytes = count > 0xFFFFFFFFu / 4 ? 0xFFFFFFFFu : 4 * count;
  const u32 watchers = OperatorNewArray(bytes);
  guest::View<PadWatcherSet>(set)->watchers = watchers;
  if (watchers == 0) return set;
  for (u32 index = 0; index < count; ++index) {
    const u32 watcher = OperatorNew(sizeof(PadWatcher));
    if (watcher != 0) {
      guest::View<PadWatcher>(watcher)->pad = GetEngineListEntry(index);
      guest::View<PadWatcher>(watcher)->owner = set;
    }
    guest::Store32(watchers + 4 * index, watcher);
  }
  return set;
}

void PadWatcherSet::Release(u32 set) {
  const u32 watchers = guest::View<PadWatcherSet>(set)->watchers;
  if (watchers != 0) {
    const s32 count = guest::View<PadWatcherSet>(set)->watcherCount;
    for (s32 index = 0; index < count; ++index) {
      const u32 slot = watchers + 4 * static_cast<u32>(index);
      if (const u32 watcher = guest::Load32(slot)) {
        FreeHeapBlock(watcher, 1);
        guest::Store32(slot, 0);
      }
    }
    FreeHeapBlock(watchers, 2);
  }
  guest::View<PadWatcherSet>(set)->watchers = 0;
}

void CreatePadWatcherSet() {
  const u32 set = OperatorNew(sizeof(PadWatcherSet));
  if (set != 0) {
    PadWatcherSet::Construct(set);
    for (u32 i = 0; i < kButtonMaskCount; ++i) {
      guest::View<PadWatcherSet>(set)->masks.masks[i] = static_cast<u32>((*PadWatcherMasks)[i]);
    }
  }
  *PadWatcherSetInstance = set;
}

void DestroyPadWatcherSet() {
  if (const u32 set = *PadWatcherSetInstance) {
    PadWatcherSet::Release(set);
    FreeHeapBlock(set, 1);
    *PadWatcherSetInstance = 0;
  }
}

void CreateScissorMarker() {
  // An object without fields: one byte, which the heap rounds up to its unit.
  *ScissorMarkerInstance = OperatorNew(1);
}

void DestroyScissorMarker() {
  if (const u32 marker = *ScissorMarkerInstance) {
    FreeHeapBlock(marker, 1);
    *ScissorMarkerInstance = 0;
  }
}

GUEST_FUNCTION_AUTO(GetPadDevice);
GUEST_FUNCTION_AUTO(SplitControllerIndex);

}  // namespace game
