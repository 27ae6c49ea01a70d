#include "game/render/scene/vtable_only_base.h"

#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void VtableOnlyBase::Destruct(u32 object) { guest::Store32(object, VtableOnlyBaseTable.address()); }

u32 VtableOnlyBase::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

GUEST_FUNCTION_AUTO(VtableOnlyBase::DeletingDestructor);
GUEST_CLASS_TABLE(VtableOnlyBaseTable, {VtableOnlyBase::DeletingDestructor});

}  // namespace game
