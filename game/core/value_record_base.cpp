#include "game/core/value_record_base.h"

#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"

namespace game {

void ValueRecordBase::Construct(u32 record) {
  guest::View<ValueRecordBase>(record)->classTable = ValueRecordBaseTable.address();
}

void ValueRecordBase::Destruct(u32 record) {
  guest::View<ValueRecordBase>(record)->classTable = ValueRecordBaseTable.address();
}

void ValueRecordBase::DeletingDestructor(u32 record, u32 flags) {
  Destruct(record);
  if ((flags & 1) != 0) FreeHeapBlock(record, 1);
}

GUEST_FUNCTION_AUTO(ValueRecordBase::DeletingDestructor);
GUEST_CLASS_TABLE_AT(ValueRecordBaseTable, 0x8205E97C, {ValueRecordBase::DeletingDestructor});

}  // namespace game
