// The mode list: which mode object of the game is current. Constructing a mode entry makes it
// current; destroying the current one without a successor empties the list, which ends the frame
// loop. The list also holds the active entry, which is told of every new mode entry.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ModeList {
  /*0x00*/ be<u32> current;        // the current NamedListEntry, 0 when empty
  /*0x04*/ be<u32> previousValue;  // value of the entry current before this one (or of the last destroyed)
  /*0x08*/ be<u32> active;         // the entry told of new mode entries, 0 when none

  // Empties the list and publishes it.
  static void Construct(u32 list);
  // Unpublishes the list and deletes its active and current entries.
  static void Shutdown(u32 list);
};
GUEST_SIZE(ModeList, 0x0C);

// The program's one mode list, 0 when there is none.
extern guest::Global<be<u32>> ModeListInstance;

u32 IsModeListEmpty();
u32 GetCurrentModeValue();
// Deletes the installed active entry, if any, and installs `entry`.
void ReplaceActiveModeEntry(u32 entry);

// Base of the game's mode objects.
struct NamedListEntry {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ char name[32];
  /*0x24*/ be<u32> value;
  /*0x28*/ be<u32> previousValue;

  // Class-table slots. A mode entry that is current drives the object registry's frame pass
  // through slots 1-5; the active entry is told of a new mode entry through slot 1.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kOnUpdateBeginSlot = 1;
  static constexpr u32 kOnUpdateEndSlot = 2;
  static constexpr u32 kOnFrameEndSlot = 3;
  static constexpr u32 kAllowUpdateCategorySlot = 4;
  static constexpr u32 kAllowDrawCategorySlot = 5;

  // Makes the entry current; a name of 0 selects the default name. Returns the entry.
  static u32 Construct(u32 entry, u32 value, u32 name);
  static u32 Construct(u32 entry, u32 value) { return Construct(entry, value, 0); }
  static void Destruct(u32 entry);
  static void DeletingDestructor(u32 entry, u32 flags);

  // The base class's frame operations: nothing to do, and a category runs when the registry's
  // argument for it says so.
  static void OnFrameStep(u32 entry);
  static u32 AllowCategory(u32 entry, u32 category, u32 argument);
};
GUEST_SIZE(NamedListEntry, 0x2C);

extern guest::ClassTable NamedListEntryTable;

}  // namespace game
