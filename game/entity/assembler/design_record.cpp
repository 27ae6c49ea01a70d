#include "game/entity/assembler/design_record.h"

#include <cstddef>
#include <cstring>

#include "game/core/localized_string_table.h"
#include "game/core/memory_block.h"
#include "game/entity/assembler/default_parts.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/tables/grid_table.h"
#include "game/save/progress_model.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

DesignRecord* DesignAt(u32 design) { return guest::View<DesignRecord>(design); }

u32 DesignParts(u32 design) { return design + offsetof(DesignRecord, parts); }

// The default names: each text takes the string only where it fits whole (StringCopy copies all
// or nothing), and only while the string table can give its texts.
void CopyDefaultNames(u32 design) {
  const u32 strings = *LocalizedStringTablePtr;
  if (strings == 0 ||
      guest::CallVirtual<u32>(strings, kLocalizedStringHasStringSlot, kDefaultDesignNamesCheckText) == 0) {
    return;
  }
  struct NameText {
    u32 offset;
    s32 capacity;
  } const names[] = {{offsetof(DesignProfile, firstName), sizeof(DesignProfile::firstName)},
                     {offsetof(DesignProfile, secondName), sizeof(DesignProfile::secondName)},
                     {offsetof(DesignProfile, thirdName), sizeof(DesignProfile::thirdName)}};
  for (const NameText& name : names) {
    const u32 text = guest::CallVirtual<u32>(strings, kLocalizedStringGetStringSlot, kDefaultDesignNameText);
    StringCopy(design + offsetof(DesignRecord, profile) + name.offset, name.capacity, text);
  }
}

// Every step of a default design but its parts.
void InitDefaultDesignBlocks(u32 design) {
  InitDesignRecord(design);
  const u32 profile = GetIdRecord(kDefaultDesignRecordId);
  const u32 settings = GetIdPartBlock(kDefaultDesignRecordId);
  if (profile == 0 || settings == 0) {
    zix::EntityLog().warn("default design: there is no record {}: its profile and settings blocks stay zero",
                          kDefaultDesignRecordId);
  }
  if (profile != 0) CopyMemory(design + offsetof(DesignRecord, profile), profile, kDesignProfileSize);
  DesignAt(design)->profile.defaultFlag = 1;
  CopyDefaultNames(design);
  DesignAt(design)->profile.value24 = kDefaultDesignProfileValue;
  DesignAt(design)->profile.value26 = kDefaultDesignProfileValue;
  if (settings != 0) CopyMemory(design + offsetof(DesignRecord, settings), settings, kDesignSettingsSize);
}

}  // namespace

void InitDesignRecord(u32 design) {
  std::memset(guest::HostAddress(design), 0, kDesignRecordSize);
  for (u32 i = 0; i < kDesignPartCount; ++i) InitColourSchemeRecord(DesignParts(design) + i * kPartRecordSize);
}

u32 InitDesignRecordAndReturn(u32 design) {
  InitDesignRecord(design);
  return design;
}

void ResetRecordForKind(u32 record, u32 kind, u32 selector) {
  InitColourSchemeRecord(record);
  ColourSchemeRecord::SetColumn(record, kind);
  const u32 table = GetRecordTableIfAssemblyReady();
  if (table == 0) return;
  if (kind >= kGridColumns) {
    zix::EntityLog().warn("ResetRecordForKind: kind {} has no column in the part table: nothing is selected", kind);
    return;
  }
  GridTable::SelectCell(table, 0, static_cast<s32>(kind), static_cast<s32>(selector), 0);
}

void ResetDesignRecordKinds(u32 records, u32 selector) {
  for (u32 i = 0; i < kDesignPartCount; ++i) ResetRecordForKind(records + i * kPartRecordSize, i + 1, selector);
}

void InitDesignRecordDefaults(u32 design, u32 selector) {
  InitDefaultDesignBlocks(design);
  ResetDesignRecordKinds(DesignParts(design), selector);
  DesignAt(design)->partsFlag = 1;
}

void InitDesignRecordDefaultParts(u32 design, u32 presetId, u32 presetVariant) {
  InitDefaultDesignBlocks(design);
  BuildDefaultEntries(DesignParts(design), presetId, presetVariant);
  DesignAt(design)->partsFlag = 1;
}

}  // namespace game
