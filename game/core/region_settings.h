// The program's region settings: the console's game region sorted into a region class, the list
// of codes that start-up hands to the system layer, a state word for the platform services, and
// the block of texts and a flag that the title's relaunch copies into its launch data.
//
//   CreateRegionSettings();            // at start-up, on the main game thread
//   ... IsRegionStateIn2To6() ...
//   DestroyRegionSettings();           // at shutdown
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The base fixes the defaults; RegionSettings adds no fields.
struct RegionSettingsBase {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> fixedState;   // 0: ask the state operation
  /*0x008*/ be<u32> regionClass;
  /*0x00C*/ char textA[97];       // texts A to the flag: the block the relaunch copies
  /*0x06D*/ char textB[97];       // the image the relaunch starts
  /*0x0CE*/ char textC[25];
  /*0x0E7*/ char textD[49];
  /*0x118*/ u8 flag;
  /*0x119*/ u8 pad_119[3];

  // Class-table slots (slot 0 is an operation the game does not use).
  static constexpr u32 kGetCodeListSlot = 1;
  static constexpr u32 kGetStateSlot = 2;
  static constexpr u32 kDeletingDestructorSlot = 3;

  static u32 Construct(u32 object);
  // Writes the list {0} into `output` (when `capacity` allows) and the number written to `countOut`.
  static void GetCodeList(u32 object, u32 output, s32 capacity, u32 countOut);
  // The state asked for when the fixed state is 0.
  static u32 GetState(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
};
GUEST_OFFSET(RegionSettingsBase, fixedState, 0x04);
GUEST_OFFSET(RegionSettingsBase, regionClass, 0x08);
GUEST_OFFSET(RegionSettingsBase, textA, 0x0C);
GUEST_OFFSET(RegionSettingsBase, textB, 0x6D);
GUEST_OFFSET(RegionSettingsBase, textC, 0xCE);
GUEST_OFFSET(RegionSettingsBase, textD, 0xE7);
GUEST_OFFSET(RegionSettingsBase, flag, 0x118);
GUEST_SIZE(RegionSettingsBase, 0x11C);

// Where the relaunch's block starts in the object, and its length.
inline constexpr u32 kRegionRelaunchBlockOffset = 0x0C;
inline constexpr u32 kRegionRelaunchBlockSize = 269;

struct RegionSettings {
  /*0x000*/ RegionSettingsBase base;

  // Fixed state 0, the region class from the console's game region, the default image in text B.
  static u32 Construct(u32 object);
  // {0, 6} when the fixed state is 0, else {0}; at most `capacity` words are written, and the
  // number written is stored at `countOut`.
  static void GetCodeList(u32 object, u32 output, s32 capacity, u32 countOut);
  static void DeletingDestructor(u32 object, u32 flags);
};
GUEST_SIZE(RegionSettings, 0x11C);

// The state that the state operation answers: the base's own fixed state, which is also what the
// state tests assume when there are no region settings at all.
inline constexpr u32 kRegionStateDefault = 1;

// The region class of a console game region code: 0, 2, 3, 5 or 1 for the listed codes; for any
// other code `otherwise`.
u32 RegionClassOf(u32 region, u32 otherwise);

extern guest::Global<be<u32>> RegionSettingsPtr;
extern guest::Constant<char[12]> RegionDefaultImagePath;
extern guest::ClassTable RegionSettingsBaseTable;
extern guest::ClassTable RegionSettingsTable;

// Makes the object in heap 0 (the caller's heap is kept) and publishes it; 0 when there is no room.
u32 CreateRegionSettings();
u32 GetRegionSettings();
// Deletes the object, if any, and clears the pointer.
void DestroyRegionSettings();

// 0 when the state is in 2..6, else 1; 1 when there are no region settings.
u32 IsRegionStateOutside2To6();
u32 IsRegionStateIn2To6();

// The region code when there are no region settings.
inline constexpr u32 kNoRegionCode = 8;
// The settings' region class, kNoRegionCode without settings.
u32 GetRegionCode();
// 1 when the region code is 2..6 (the start-up splash screens choose by it), else 0.
u32 IsRegionCodeInMidRange();
u32 IsRegionCodeOutsideMidRange();

}  // namespace game
