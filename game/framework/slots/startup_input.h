// The screen framework's start-up input objects: the controller list with player 0's default
// action bindings and eight pad holders (InitScreenInput), the pad watcher set singleton with its
// six button masks, and the split of a controller index into a side and a local index.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kPadHolderCount = 8;
inline constexpr u32 kButtonMaskCount = 6;

struct PadHolder {
  /*0x00*/ be<u32> pad;  // the controller list's entry
};
GUEST_SIZE(PadHolder, 4);

struct ButtonMaskSet {
  /*0x00*/ be<u32> masks[kButtonMaskCount];

  static void Clear(u32 set);
};
GUEST_SIZE(ButtonMaskSet, 24);

struct PadWatcher {
  /*0x00*/ be<u32> pad;
  /*0x04*/ be<u32> owner;  // the PadWatcherSet
};
GUEST_SIZE(PadWatcher, 8);

struct PadWatcherSet {
  /*0x00*/ ButtonMaskSet masks;
  /*0x18*/ be<u32> watchers;  // array block of watcherCount watcher addresses (0 where allocation failed)
  /*0x1C*/ be<s32> watcherCount;

  // One watcher per entry of the controller list; returns `set`.
  static u32 Construct(u32 set);
  static void Release(u32 set);
};
GUEST_SIZE(PadWatcherSet, 32);

// A holder per controller index; 0 where its allocation failed.
extern guest::Global<be<u32>[kPadHolderCount]> PadHolders;
// The start-up singletons, 0 while there is none.
extern guest::Global<be<u32>> PadWatcherSetInstance;
extern guest::Global<be<u32>> ScissorMarkerInstance;
// The masks the application core gives the pad watcher set.
extern guest::Constant<be<u32>[kButtonMaskCount]> PadWatcherMasks;

void InitScreenInput();
// The controller of holder `index`; 0 for an index outside 0..7 or a missing holder.
u32 GetPadDevice(s32 index);
// layout's first word non-zero: 0..3 are (0, index), 4 on (1, index - 4); zero: 0 is (0, 0), 1 on
// (1, index - 1). A negative index gives (0, index).
void SplitControllerIndex(s32 index, u32 layout, u32 outSecondary, u32 outLocalIndex);

// The start-up creators and their teardown.
void CreatePadWatcherSet();
void DestroyPadWatcherSet();
void CreateScissorMarker();
void DestroyScissorMarker();

}  // namespace game
