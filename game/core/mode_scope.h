// The scoped mode switch: while a routine constructs the next mode's entry, a short-lived scope
// entry (mode value 3) is the current mode entry; afterwards the scope entry is deleted, leaving
// the routine's entry current.
//
//   const u32 storage = OperatorNew(sizeof(ModeScopeEntry));
//   if (storage != 0) RunInNamedScope(storage, 6, CreateModeEntryRoutine);
#pragma once

#include "game/system/mode_list.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kModeScopeValue = 3;

struct ModeScopeEntry {
  /*0x00*/ NamedListEntry entry;
  /*0x2C*/ be<u32> reserved;
  /*0x30*/ be<u32> argument;
  /*0x34*/ be<u32> routine;  // console address of the routine run in the scope

  // Slot 0 of its class table; bit 0 of the flags frees the storage.
  static void DeletingDestructor(u32 entry, u32 flags);
};
GUEST_OFFSET(ModeScopeEntry, reserved, 0x2C);
GUEST_OFFSET(ModeScopeEntry, argument, 0x30);
GUEST_OFFSET(ModeScopeEntry, routine, 0x34);
GUEST_SIZE(ModeScopeEntry, 0x38);

// The argument of the latest RunInNamedScope.
extern guest::Global<be<u32>> ModeScopeArgument;
extern guest::Constant<char[10]> ModeScopeName;
extern guest::ClassTable ModeScopeEntryTable;

// Builds the scope entry in `storage` (a single-object block of at least sizeof(ModeScopeEntry)),
// runs `routine` (no arguments), then deletes the scope entry and frees the storage. Returns
// `storage`, which is no longer valid. A routine that makes no entry leaves the mode list empty.
u32 RunInNamedScope(u32 storage, u32 argument, u32 routine);

}  // namespace game
