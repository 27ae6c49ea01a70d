#include "game/online/net_embedded_record.h"

#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void NetEmbeddedRecord::Construct(u32 record) {
  NetEmbeddedRecord* r = guest::View<NetEmbeddedRecord>(record);
  r->classTable = NetEmbeddedRecordTable.address();
  for (auto& word : r->words) word = 0;
}

void NetEmbeddedRecord::Destruct(u32 record) { guest::View<NetEmbeddedRecord>(record)->classTable = NetEmbeddedRecordTable.address(); }

void NetEmbeddedRecord::DeletingDestructor(u32 record, u32 flags) {
  Destruct(record);
  if ((flags & 1) != 0) FreeHeapBlock(record, 1);
}

GUEST_FUNCTION_AUTO(NetEmbeddedRecord::DeletingDestructor);
GUEST_CLASS_TABLE(NetEmbeddedRecordTable, {NetEmbeddedRecord::DeletingDestructor});

}  // namespace game
