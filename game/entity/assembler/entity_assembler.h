// The entity assembler as the menu screens reach it: the singleton through which the fighter being
// put together from parts is shown (the primary object) and edited (the secondary object, the
// design work area that holds the build record under assembly). Every accessor reads the singleton
// afresh and answers 0 while there is none or while it is not ready.
#pragma once

#include "game/core/registered_object.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct EntityAssembler {
  /*0x00*/ RegisteredObject registration;
  /*0x10*/ be<u32> ready;
  /*0x14*/ be<u32> designWorkArea;  // the assembled object: holds the build record under assembly
  /*0x18*/ be<u32> primary;         // EntityDoubleBuffer
  /*0x1C*/ be<u32> secondary;       // AssembledPartSet
  /*0x20*/ be<u32> partBuffers;     // PartBufferSet
  /*0x24*/ be<s32> listedIds[2];    // -1: free
  /*0x2C*/ be<u32> membersSuppressed;

  static u32 IsReady();
  static u32 GetPrimary();
  static u32 GetSecondary();
  // The design work area (the assembled object) when the assembler exists, ready or not.
  static u32 GetWord20();
  static u32 IsListedId(s32 id);
  static void ClearListedIds();
  // When `id` is listed: re-runs the assembler's handling of that entity with `flag`.
  static void UpdateListedEntity(s32 id, u32 flag);
};

// The secondary's part record (100 bytes) whose id byte equals `entryId`, 0 for none.
u32 FindSlotRecordById(u32 secondary, u32 entryId);
GUEST_OFFSET(EntityAssembler, ready, 0x10);
GUEST_OFFSET(EntityAssembler, designWorkArea, 0x14);
GUEST_OFFSET(EntityAssembler, secondary, 0x1C);
GUEST_OFFSET(EntityAssembler, listedIds, 0x24);
GUEST_SIZE(EntityAssembler, 0x30);

// Busy and ready words of the members that the idle test reads.
inline constexpr u32 kAssembledPartSetBusyOffset = 0x10;
inline constexpr u32 kDoubleBufferReadyOffset = 0x1C;
// The primary's current index and its entries {entity, slot object}, one per index.
inline constexpr u32 kDoubleBufferCurrentOffset = 0x10;
inline constexpr u32 kDoubleBufferEntriesOffset = 0x30;
inline constexpr u32 kPartBufferSetBusyOffset = 0x10;
// The build record (SaveSlot layout) inside the design work area.
inline constexpr u32 kDesignBuildRecordOffset = 1856;

// The assembler, 0 while there is none.
extern guest::Global<be<u32>> EntityAssemblerInstance;
// The part table (GridTableInstance) while the assembler is live, else 0.
u32 GetRecordTableIfAssemblyReady();
// 1 when the assembler is live and its objects are idle: the secondary not busy, the primary
// ready, the part buffers not busy.
u32 CheckAssemblyObjectsState();
// `object` + 1856: for the assembled object (EntityAssembler::GetWord20), the build record under
// assembly; part id k is its u16 at 420 + 2k.
u32 GetPointerPlus1856(u32 object);
// The primary object's current entity, 0 when there is none.
u32 GetCurrentEntity(u32 primary);

// Previews on a presented entity: play state {state, subState, parameter} (an item's preview) at
// `position` (four f32, or 0) through a MotP component, and stop it again. Nothing for a null
// entity.
void InitS4atAndMotp(u32 entity, u32 state, u32 subState, u32 parameter, u32 position);
void SignalMotpAndUpdate(u32 entity);
// Applies a 40-byte part tint record to part slot `partSlot` of category `category` of the primary's
// current entity; `highlight` non-zero marks the highlighted part. Nothing without the entity.
void ApplyPartTint(u32 primary, u32 category, u32 partSlot, u32 record, u32 highlight);

}  // namespace game
