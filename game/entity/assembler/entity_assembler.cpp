#include "game/entity/assembler/entity_assembler.h"

#include "game/entity/assembler/colour_scheme_record.h"
#include "game/entity/tables/grid_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, EntityAssemblerInstance, 0x824FE330);

namespace {

EntityAssembler* EntityAssemblerAt(u32 assembler) { return guest::View<EntityAssembler>(assembler); }

// The assembler when it exists and is ready, else 0.
u32 Live() {
  const u32 assembler = *EntityAssemblerInstance;
  return assembler != 0 && EntityAssemblerAt(assembler)->ready != 0 ? assembler : 0;
}

// The entity's component playback arrives with the assembler's entities; until then a planted
// entity is reported once and left alone.
void ReportEntityOperation(const char* what, u32 entity) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  zix::EntityLog().warn("{} on entity {:08X}: entity components are not available, nothing is done", what, entity);
}

inline constexpr u32 kPartRecordCount = 11;
// The part set's eleven part records and, in each, the byte that names the entry.
inline constexpr u32 kPartSetRecordsOffset = 0x20;
inline constexpr u32 kPartRecordIdOffset = 4;

}  // namespace

u32 EntityAssembler::IsReady() {
  const u32 assembler = *EntityAssemblerInstance;
  return assembler != 0 ? static_cast<u32>(EntityAssemblerAt(assembler)->ready) : 0;
}

u32 EntityAssembler::GetPrimary() {
  const u32 assembler = Live();
  return assembler != 0 ? static_cast<u32>(EntityAssemblerAt(assembler)->primary) : 0;
}

u32 EntityAssembler::GetSecondary() {
  const u32 assembler = Live();
  return assembler != 0 ? static_cast<u32>(EntityAssemblerAt(assembler)->secondary) : 0;
}

u32 EntityAssembler::GetWord20() {
  const u32 assembler = *EntityAssemblerInstance;
  return assembler != 0 ? static_cast<u32>(EntityAssemblerAt(assembler)->designWorkArea) : 0;
}

u32 EntityAssembler::IsListedId(s32 id) {
  const u32 assembler = Live();
  if (assembler == 0) return 0;
  return id == EntityAssemblerAt(assembler)->listedIds[0] || id == EntityAssemblerAt(assembler)->listedIds[1] ? 1 : 0;
}

void EntityAssembler::ClearListedIds() {
  const u32 assembler = Live();
  if (assembler == 0) return;
  EntityAssemblerAt(assembler)->listedIds[0] = -1;
  EntityAssemblerAt(assembler)->listedIds[1] = -1;
}

void EntityAssembler::UpdateListedEntity(s32 id, u32) {
  if (IsListedId(id) == 0) return;
  ReportEntityOperation("UpdateListedEntity", static_cast<u32>(id));
}

u32 GetRecordTableIfAssemblyReady() { return Live() != 0 ? static_cast<u32>(*GridTableInstance) : 0; }

u32 CheckAssemblyObjectsState() {
  const u32 assembler = Live();
  if (assembler == 0) return 0;
  const u32 primary = EntityAssemblerAt(assembler)->primary;
  const u32 secondary = EntityAssemblerAt(assembler)->secondary;
  const u32 partBuffers = EntityAssemblerAt(assembler)->partBuffers;
  if (primary == 0 || secondary == 0 || partBuffers == 0) return 0;
  if (guest::Load32(secondary + kAssembledPartSetBusyOffset) != 0) return 0;
  if (guest::Load32(primary + kDoubleBufferReadyOffset) == 0) return 0;
  return guest::Load32(partBuffers + kPartBufferSetBusyOffset) == 0 ? 1 : 0;
}

u32 GetPointerPlus1856(u32 object) { return object + kDesignBuildRecordOffset; }

u32 GetCurrentEntity(u32 primary) {
  if (primary == 0) return 0;
  const u32 index = guest::Load32(primary + kDoubleBufferCurrentOffset) & 1;
  return guest::Load32(primary + kDoubleBufferEntriesOffset + 8 * index);
}

u32 FindSlotRecordById(u32 secondary, u32 entryId) {
  if (secondary == 0) return 0;
  for (u32 i = 0; i < kPartRecordCount; ++i) {
    const u32 record = secondary + kPartSetRecordsOffset + i * kPartRecordSize;
    if (guest::Load8(record + kPartRecordIdOffset) == entryId) return record;
  }
  return 0;
}

void InitS4atAndMotp(u32 entity, u32, u32, u32, u32) {
  if (entity != 0) ReportEntityOperation("InitS4atAndMotp", entity);
}

void SignalMotpAndUpdate(u32 entity) {
  if (entity != 0) ReportEntityOperation("SignalMotpAndUpdate", entity);
}

void ApplyPartTint(u32 primary, u32, u32, u32, u32) {
  const u32 entity = GetCurrentEntity(primary);
  if (entity != 0) ReportEntityOperation("ApplyPartTint", entity);
}

GUEST_FUNCTION_AUTO(EntityAssembler::IsReady);
GUEST_FUNCTION(0x823C8008, EntityAssembler::GetPrimary);
GUEST_FUNCTION(0x823C8038, EntityAssembler::GetSecondary);
GUEST_FUNCTION(0x823C7FA0, EntityAssembler::GetWord20);
GUEST_FUNCTION(0x823C7F20, EntityAssembler::IsListedId);
GUEST_FUNCTION(0x823C7ED8, EntityAssembler::ClearListedIds);
GUEST_FUNCTION(0x823C7F70, GetRecordTableIfAssemblyReady);
GUEST_FUNCTION(0x823C8358, CheckAssemblyObjectsState);
GUEST_FUNCTION(0x823CB9E8, GetPointerPlus1856);
GUEST_FUNCTION(0x823CB678, InitS4atAndMotp);
GUEST_FUNCTION(0x823CB7E0, SignalMotpAndUpdate);

}  // namespace game
