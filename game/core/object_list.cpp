#include "game/core/object_list.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"

namespace game {

namespace {
ObjectList* ObjectListAt(u32 list) { return guest::View<ObjectList>(list); }
}  // namespace

void ObjectList::Init(u32 list) {
  ObjectList* l = ObjectListAt(list);
  l->begin = 0;
  l->capacityEnd = 0;
  l->end = 0;
  l->dirty = 0;
}

void ObjectList::Append(u32 list, u32 object) {
  ObjectList* l = ObjectListAt(list);
  const u32 end = l->end;
  if (end >= l->capacityEnd) return;
  guest::Store32(end, object);
  l->end = end + 4;
}

void ObjectList::Remove(u32 list, u32 object) {
  const u32 slot = Find(list, object);
  if (slot == 0) return;
  guest::Store32(slot, kRemoved);
  ObjectListAt(list)->dirty = 1;
}

u32 ObjectList::Find(u32 list, u32 object) {
  const ObjectList* l = ObjectListAt(list);
  for (u32 slot = l->begin, end = l->end; slot < end; slot += 4) {
    if (guest::Load32(slot) == object) return slot;
  }
  return 0;
}

void ObjectList::Compact(u32 list) {
  ObjectList* l = ObjectListAt(list);
  if (l->dirty == 0) return;
  u32 kept = l->begin;
  for (u32 slot = l->begin, end = l->end; slot < end; slot += 4) {
    const u32 entry = guest::Load32(slot);
    if (entry == kRemoved) continue;
    guest::Store32(kept, entry);
    kept += 4;
  }
  l->end = kept;
  l->dirty = 0;
}

void ObjectList::Clear(u32 list, u32 deleteObjects) {
  // Each turn retires the first live slot for good (a destructor that leaves its entry behind, or a
  // zero entry, is marked here), so the walk ends after at most one turn per listed object and never
  // deletes an object twice.
  while (deleteObjects != 0) {
    ObjectList* l = ObjectListAt(list);
    u32 slot = l->begin;
    const u32 end = l->end;
    while (slot < end && guest::Load32(slot) == kRemoved) slot += 4;
    if (slot >= end) break;
    const u32 object = guest::Load32(slot);
    if (object != 0) guest::CallVirtual<void>(object, 0, 1u);
    l = ObjectListAt(list);
    if (slot < l->end && guest::Load32(slot) == object) {
      guest::Store32(slot, kRemoved);
      l->dirty = 1;
    }
    Compact(list);
  }
  ObjectList* l = ObjectListAt(list);
  l->end = l->begin.get();
  l->dirty = 0;
}

void ObjectList::Reset(u32 list, u32 capacity) {
  Destruct(list);
  const u32 storage = OperatorNewArray(capacity * 4);
  ObjectList* l = ObjectListAt(list);
  l->begin = storage;
  l->end = storage;
  l->capacityEnd = storage != 0 ? storage + capacity * 4 : 0;
  l->dirty = 0;
}

void ObjectList::Destruct(u32 list) {
  if (ObjectListAt(list)->begin == 0) return;
  Clear(list, 1);
  ObjectList* l = ObjectListAt(list);
  FreeHeapBlock(l->begin, 2);
  l->begin = 0;
  l->capacityEnd = 0;
  l->end = 0;
}

}  // namespace game
