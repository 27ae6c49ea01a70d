// Handles of the render-object table: resolving, binding and destroying. Objects held there are
// deleted through slot 8 of their class table, the deleting destructor.
#include "game/render/handle_table.h"
#include "runtime/cpu/call.h"

namespace game {

namespace {
constexpr u32 kDeletingDestructorSlot = 8;
}

void HandleTable::Resolve(u32 handle) {
  Handle* h = guest::View<Handle>(handle);
  h->object = Lookup(*RenderObjectHandles, h->id);
}

void Handle::BindObject(u32 handle, u32 object) {
  Handle* h = guest::View<Handle>(handle);
  h->id = 0;
  h->object = 0;
  const u32 table = *RenderObjectHandles;
  if (table == 0) return;
  HandleTable::Add(handle, table, object);
  h = guest::View<Handle>(handle);
  // A table that could not take the object gives id 0; the handle then holds nothing.
  h->object = h->id != 0 ? object : 0;
}

void Handle::Destroy(u32 handle) {
  const u32 table = *RenderObjectHandles;
  const u32 object = table != 0 ? HandleTable::Remove(table, handle) : 0;
  if (object != 0) guest::CallVirtual<void>(object, kDeletingDestructorSlot, 1u);
  guest::View<Handle>(handle)->object = 0;
}

}  // namespace game
