#include "game/screens/object_release.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void DeleteObjectAndClear(u32 pointer) {
  if (const u32 object = guest::Load32(pointer)) guest::CallVirtual<void>(object, 0, 1u);
  guest::Store32(pointer, 0);
}

void DeleteTwoMembers(u32 object) {
  DeleteObjectAndClear(object + 4);
  DeleteObjectAndClear(object + 8);
}

GUEST_FUNCTION_AUTO(DeleteObjectAndClear);
GUEST_FUNCTION_AUTO(DeleteTwoMembers);

}  // namespace game
