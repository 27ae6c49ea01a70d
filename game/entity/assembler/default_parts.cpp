#include "game/entity/assembler/default_parts.h"

#include <cstddef>
#include <cstring>

#include "game/entity/assembler/colour_scheme_record.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tables/id_list_set.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The first part of kind `column` in the key's default-part list, 0 when there is none.
u32 FindDefaultPart(u32 entityKey, u32 column) {
  const u32 entry = IdListSet::FindEntry(GetTuningIdListSet(), static_cast<s32>(entityKey), 0, 0);
  if (entry == 0) return 0;
  const IdListEntry* e = guest::View<IdListEntry>(entry);
  if (e->items == 0) return 0;
  for (u32 i = 0; i < e->itemCount; ++i) {
    const u32 item = e->items + i * kIdListItemSize;
    if (guest::View<IdListItem>(item)->column == column) return item;
  }
  return 0;
}

}  // namespace

void BuildDefaultEntry(u32 record, u32 entityKey, u32 column, u32 selection) {
  InitColourSchemeRecord(record);
  ColourSchemeRecord::SetColumn(record, column);
  if (column >= kGridColumns) {
    zix::EntityLog().warn("BuildDefaultEntry: kind {} has no column in the part table: the record stays empty",
                          column);
    return;
  }
  const u32 table = GetRecordTableIfAssemblyReady();
  if (table == 0) return;
  GridTable::SelectCell(table, 0, static_cast<s32>(column), static_cast<s32>(selection), 0);
  const u32 part = FindDefaultPart(entityKey, column);
  if (part == 0) return;
  // The list names the part by its key in the kind's cell (the cell's first part for a key it
  // does not hold).
  const u32 item = GridTable::FindItem(table, 0, column, guest::View<IdListItem>(part)->key);
  if (item == 0) return;
  guest::View<ColourSchemeRecord>(record)->key = guest::View<GridItem>(item)->key;
  std::memmove(guest::HostAddress(record + offsetof(ColourSchemeRecord, itemHead)), guest::HostAddress(item),
               kPartItemHeadSize);
  ColourSchemeRecord::FillFromGridEntry(record, 0);
}

void BuildDefaultEntries(u32 records, u32 entityKey, u32 selection) {
  for (u32 j = 0; j < 10; ++j) BuildDefaultEntry(records + j * kPartRecordSize, entityKey, j + 1, selection);
}

}  // namespace game
