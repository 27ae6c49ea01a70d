#include "game/entity/tables/unlock_state.h"

#include "game/app/content_service.h"
#include "game/core/record_table116.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 CatalogueRecordContentId(u32 group, u32 key) { return (group + 20) * 100000 + key; }

u32 IsCatalogueRecordContentBacked(u32 group, u32 key) {
  const u32 service = *ContentServiceInstance;
  if (service != 0 && ContentService::IsKind5RecordPresent(service, CatalogueRecordContentId(group, key)) != 0) {
    return 1;
  }
  guest::StackFrame frame;
  const u32 record = frame.Alloc(kTableRecord116Size);
  if (FindTableRecord116ByKeyByte(static_cast<u16>(key), 0, record) == 0) return 0;
  return guest::View<TableRecord116>(record)->contentBacked != 0 ? 1 : 0;
}

u32 IsCatalogueRecordContentReady(u32 group, u32 key) {
  if (IsCatalogueRecordContentBacked(group, key) == 0) return 0;
  const u32 service = *ContentServiceInstance;
  if (service == 0) return 0;
  const u32 id = CatalogueRecordContentId(group, key);
  return ContentService::IsKind5RecordPresent(service, id) != 0 && ContentService::IsKind5RecordReady(service, id) != 0
             ? 1
             : 0;
}

}  // namespace game
