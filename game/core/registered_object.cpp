#include "game/core/registered_object.h"

#include <cstddef>

#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/object_registry.h"
#include "game/core/render_thread_id.h"
#include "game/core/thread_registry_list.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

// Both bases share one layout; they differ in the table they list in and the pending array.
struct TableKind {
  const guest::ClassTable& classTable;
  u32 pendingArray;  // offset of the pending array in a ThreadRegistryList
  void (*add)(u32 registry, u32 category, u32 object);
  void (*remove)(u32 registry, u32 category, u32 object);
};

const TableKind kUpdateKind{RegisteredObjectTable, offsetof(ThreadRegistryList, pendingUpdate),
                            &ObjectRegistry::AddToTable1, &ObjectRegistry::RemoveFromTable1};
const TableKind kDrawKind{RegisteredObjectSecondaryTable, offsetof(ThreadRegistryList, pendingDraw),
                          &ObjectRegistry::AddToTable2, &ObjectRegistry::RemoveFromTable2};

RegisteredObject* Object(u32 object) { return guest::View<RegisteredObject>(object); }

u32 Register(const TableKind& kind, u32 object, u32 category, u32 registerNow) {
  RegisteredObject* o = Object(object);
  o->classTable = kind.classTable.address();
  o->category = category;
  o->active = 1;
  o->listed = registerNow;
  const u32 pending = GetThreadRegistryList(console::sysapi::GetCurrentThreadId());
  if (pending != 0) {
    // Queued whatever the flag says: the main game thread lists it at the next frame start.
    Object(object)->listed = 0;
    ThreadRegistryList::Enqueue(pending, kind.pendingArray, object);
  } else if (registerNow != 0) {
    kind.add(*ObjectRegistryInstance, category, object);
  }
  return object;
}

void Unregister(const TableKind& kind, u32 object) {
  Object(object)->classTable = kind.classTable.address();
  const u32 thread = console::sysapi::GetCurrentThreadId();
  const u32 own = GetThreadRegistryList(thread);
  // The owner decides between table and pending array under its list's lock, so a flush cannot
  // list the object in between.
  if (own != 0) ThreadRegistryList::EnterLock(own);
  if (Object(object)->listed != 0) {
    kind.remove(*ObjectRegistryInstance, Object(object)->category, object);
  } else if (thread == *RenderThreadId) {
    for (u32 slot = 0; slot < kPendingListSlots; ++slot) {
      if (const u32 list = GetPendingListInSlot(slot)) ObjectList::Remove(list + kind.pendingArray, object);
    }
  } else if (own != 0) {
    ObjectList::Remove(own + kind.pendingArray, object);
  }
  if (own != 0) ThreadRegistryList::LeaveLock(own);
}

void SetCategory(const TableKind& kind, u32 object, u32 category) {
  RegisteredObject* o = Object(object);
  if (o->listed == 0) {
    o->category = category;
    return;
  }
  kind.remove(*ObjectRegistryInstance, o->category, object);
  Object(object)->category = category;
  kind.add(*ObjectRegistryInstance, category, object);
}

}  // namespace

u32 RegisteredObject::Construct(u32 object, u32 category, u32 registerNow) {
  return Register(kUpdateKind, object, category, registerNow);
}

void RegisteredObject::Destruct(u32 object) { Unregister(kUpdateKind, object); }

void RegisteredObject::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) OperatorDelete(object);
}

void RegisteredObject::SetCategory(u32 object, u32 category) { game::SetCategory(kUpdateKind, object, category); }

u32 RegisteredObjectSecondary::Construct(u32 object, u32 category, u32 registerNow) {
  return Register(kDrawKind, object, category, registerNow);
}

void RegisteredObjectSecondary::Destruct(u32 object) { Unregister(kDrawKind, object); }

void RegisteredObjectSecondary::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) OperatorDelete(object);
}

void RegisteredObjectSecondary::SetCategory(u32 object, u32 category) {
  game::SetCategory(kDrawKind, object, category);
}

GUEST_FUNCTION(0x821EFF98, RegisteredObject::Construct);
GUEST_FUNCTION(0x821F0048, RegisteredObject::Destruct);
GUEST_FUNCTION_AUTO(RegisteredObject::DeletingDestructor);
GUEST_FUNCTION_AUTO(RegisteredObjectSecondary::DeletingDestructor);

// Update and Draw belong to the derived classes.
GUEST_CLASS_TABLE(RegisteredObjectTable, {RegisteredObject::DeletingDestructor, nullptr});
GUEST_CLASS_TABLE(RegisteredObjectSecondaryTable, {RegisteredObjectSecondary::DeletingDestructor, nullptr});

}  // namespace game
