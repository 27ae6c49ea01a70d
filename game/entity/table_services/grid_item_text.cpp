#include "game/entity/table_services/grid_item_text.h"

#include "game/core/localized_string_table.h"
#include "game/core/record_table116.h"
#include "game/entity/tables/grid_table.h"
#include "game/system/format_string.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void FormatGridItemText(u32, u32 text, u32 capacity, u32, u32 column, u32 key) {
  if (text == 0 || capacity == 0) return;
  guest::Store8(text, 0);
  const u32 item = GridTable::FindItem(*GridTableInstance, 0, column, key);
  const u32 strings = *LocalizedStringTablePtr;
  if (item == 0 || strings == 0) return;
  const u32 name = LocalizedStringTable::GetString(strings, guest::View<GridItem>(item)->nameId);
  FormatString(text, capacity, RecordNameFormat.address(), name);
}

}  // namespace game
