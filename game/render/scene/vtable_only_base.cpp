#include "game/render/scene/vtable_only_base.h"

#include "runtime/memory/guest_memory.h"

namespace game {

void VtableOnlyBase::Destruct(u32 object) { guest::Store32(object, VtableOnlyBaseTable.address()); }

// The class has no operations of its own: its one slot is the trap.
GUEST_CLASS_TABLE(VtableOnlyBaseTable, {nullptr});

}  // namespace game
