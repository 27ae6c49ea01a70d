#include "game/core/object_registry.h"

#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/registered_object.h"
#include "game/core/thread_registry_list.h"
#include "game/system/job_manager.h"
#include "runtime/cpu/call.h"

namespace game {

GUEST_GLOBAL(be<u32>, ObjectRegistryInstance, guest::kDataSegment);

namespace {

u32 RegistryLockOf(u32 registry) { return registry + offsetof(ObjectRegistry, lock); }
u32 ListenersOf(u32 registry) { return registry + offsetof(ObjectRegistry, listeners); }
u32 SerialListOf(u32 registry) { return registry + offsetof(ObjectRegistry, serialList); }
u32 UpdateTableOf(u32 registry) { return registry + offsetof(ObjectRegistry, updateTable); }
u32 DrawTableOf(u32 registry) { return registry + offsetof(ObjectRegistry, drawTable); }

// The driver of the frame pass, read afresh before every call: a mode entry made during the pass
// receives the rest of it.
u32 CurrentModeEntry(u32 registry) { return RegistryView(registry)->modeList.current; }

// Calls one operation on every listener. Removing a listener compacts the list at once, also
// during this walk: a slot that no longer holds the listener just called now holds the next one,
// and the end is read afresh, so no listener is skipped, called twice, or called after it is gone.
void CallListeners(u32 registry, u32 slot) {
  const ObjectList* listeners = &RegistryView(registry)->listeners;
  for (u32 at = listeners->begin; at < listeners->end;) {
    const u32 listener = guest::Load32(at);
    if (listener != ObjectList::kRemoved) guest::CallVirtual<void>(listener, slot);
    if (guest::Load32(at) == listener) at += 4;
  }
}

// Calls `slot` on every listed, active object of the list. The end is read once: objects added
// during the walk wait for the next one; removed objects are only marked, so nothing moves.
void CallActiveObjects(u32 list, u32 slot) {
  const ObjectList* l = guest::View<ObjectList>(list);
  for (u32 at = l->begin, end = l->end; at < end; at += 4) {
    const u32 object = guest::Load32(at);
    if (object == ObjectList::kRemoved) continue;
    if (guest::View<RegisteredObject>(object)->active == 0) continue;
    guest::CallVirtual<void>(object, slot);
  }
}

void ClearTableObjects(u32 table) {
  const CategoryTable* t = guest::View<CategoryTable>(table);
  for (u32 c = 0, count = t->Count(); c < count; ++c) ObjectList::Clear(t->List(c), 1);
}

void CompactTable(u32 table) {
  const CategoryTable* t = guest::View<CategoryTable>(table);
  for (u32 c = 0, count = t->Count(); c < count; ++c) ObjectList::Compact(t->List(c));
}

void ResetTableLists(u32 table, u32 capacity) {
  const CategoryTable* t = guest::View<CategoryTable>(table);
  for (u32 c = 0, count = t->Count(); c < count; ++c) ObjectList::Reset(t->List(c), capacity);
}

// Releases every list the array has storage for (also beyond the used categories), then the array.
void ReleaseCategoryTable(u32 table) {
  CategoryTable* t = guest::View<CategoryTable>(table);
  if (t->begin == 0) return;
  for (u32 list = t->begin; list < t->capacityEnd; list += sizeof(ObjectList)) ObjectList::Destruct(list);
  t = guest::View<CategoryTable>(table);
  FreeHeapBlock(t->begin, 2);
  t->begin = 0;
  t->capacityEnd = 0;
  t->end = 0;
}

void ChangeTable(u32 registry, u32 table, u32 category, u32 object, bool add) {
  Mutex::Lock(RegistryLockOf(registry));
  const u32 list = guest::View<CategoryTable>(table)->List(category);
  if (add) {
    ObjectList::Append(list, object);
  } else {
    ObjectList::Remove(list, object);
  }
  Mutex::Unlock(RegistryLockOf(registry));
}

u32 HandlerSlot(u32 registry, u32 category) { return RegistryView(registry)->drawHandlers.begin + 4 * category; }

}  // namespace

void ObjectRegistry::Construct(u32 registry, u32 listenerCapacity) {
  std::memset(guest::HostAddress(registry), 0, sizeof(ObjectRegistry));
  ObjectList::Reset(ListenersOf(registry), listenerCapacity);
  ModeList::Construct(registry + offsetof(ObjectRegistry, modeList));
  Mutex::Init(RegistryLockOf(registry));
  ObjectRegistry* r = RegistryView(registry);
  r->updateArgument = 1;
  r->drawArgument = 1;
  r->serialCounter = 1;
  r->updatePass = 0;
  r->drawPass = 0;
}

void ObjectRegistry::Destruct(u32 registry) {
  Mutex::Release(RegistryLockOf(registry));
  ModeList::Shutdown(registry + offsetof(ObjectRegistry, modeList));
  HandlerArray* handlers = &RegistryView(registry)->drawHandlers;
  if (handlers->begin != 0) FreeHeapBlock(handlers->begin, 2);
  handlers->begin = 0;
  handlers->capacityEnd = 0;
  handlers->end = 0;
  ReleaseCategoryTable(UpdateTableOf(registry));
  ReleaseCategoryTable(DrawTableOf(registry));
  ObjectList::Destruct(SerialListOf(registry));
  ObjectList::Destruct(ListenersOf(registry));
}

void CreateObjectRegistry(u32 listenerCapacity) {
  DestroyObjectRegistry();
  const u32 registry = OperatorNew(sizeof(ObjectRegistry));
  if (registry != 0) ObjectRegistry::Construct(registry, listenerCapacity);
  *ObjectRegistryInstance = registry;
}

void SetObjectRegistryFlag(u32 value) {
  if (const u32 registry = *ObjectRegistryInstance) RegistryView(registry)->startedFlag = value;
}

void DestroyObjectRegistry() {
  const u32 registry = *ObjectRegistryInstance;
  if (registry == 0) return;
  ObjectRegistry::DeleteTable1Objects();
  ObjectRegistry::DeleteTable2Objects();
  ObjectRegistry::DeleteDrawCategoryHandlers();
  ObjectList::Clear(SerialListOf(registry), 1);
  ObjectList::Clear(ListenersOf(registry), 1);
  ObjectRegistry::Destruct(registry);
  OperatorDelete(registry);
  *ObjectRegistryInstance = 0;
}

void ObjectRegistry::ResizeCategoryTable(u32 table, u32 count) {
  CategoryTable* t = guest::View<CategoryTable>(table);
  if ((t->capacityEnd - t->begin) / sizeof(ObjectList) < count) {
    ReleaseCategoryTable(table);
    const u32 lists = OperatorNewArray(count * sizeof(ObjectList));
    if (lists != 0) {
      for (u32 c = 0; c < count; ++c) ObjectList::Init(lists + c * sizeof(ObjectList));
    }
    t = guest::View<CategoryTable>(table);
    t->begin = lists;
    t->capacityEnd = lists != 0 ? lists + count * sizeof(ObjectList) : 0;
  }
  t->end = t->begin != 0 ? t->begin + count * sizeof(ObjectList) : 0;
}

void ConfigureObjectRegistry(u32 updateCategories, u32 drawCategories, u32 updateCapacity, u32 drawCapacity,
                             u32 serialCapacity) {
  const u32 registry = *ObjectRegistryInstance;
  ObjectRegistry::DeleteTable1Objects();
  ObjectRegistry::DeleteTable2Objects();
  ObjectRegistry::ResizeCategoryTable(UpdateTableOf(registry), updateCategories);
  ObjectRegistry::ResizeCategoryTable(DrawTableOf(registry), drawCategories);
  ObjectRegistry::DeleteDrawCategoryHandlers();

  HandlerArray* handlers = &RegistryView(registry)->drawHandlers;
  if ((handlers->capacityEnd - handlers->begin) / 4 < drawCategories) {
    if (handlers->begin != 0) FreeHeapBlock(handlers->begin, 2);
    const u32 words = OperatorNewArray(drawCategories * 4);
    handlers = &RegistryView(registry)->drawHandlers;
    handlers->begin = words;
    handlers->capacityEnd = words != 0 ? words + drawCategories * 4 : 0;
  }
  handlers->end = handlers->begin != 0 ? handlers->begin + drawCategories * 4 : 0;
  for (u32 word = handlers->begin; word < handlers->end; word += 4) guest::Store32(word, 0);

  ResetTableLists(UpdateTableOf(registry), updateCapacity);
  ResetTableLists(DrawTableOf(registry), drawCapacity);
  ObjectList::Reset(SerialListOf(registry), serialCapacity);
}

void SetRegistryDrawArgument(u32 value) { RegistryView(*ObjectRegistryInstance)->drawArgument = value; }

u32 GetDrawCategoryCount() { return RegistryView(*ObjectRegistryInstance)->drawTable.Count(); }

void ObjectRegistry::AddToTable1(u32 registry, u32 category, u32 object) {
  ChangeTable(registry, UpdateTableOf(registry), category, object, true);
}

void ObjectRegistry::RemoveFromTable1(u32 registry, u32 category, u32 object) {
  ChangeTable(registry, UpdateTableOf(registry), category, object, false);
}

void ObjectRegistry::AddToTable2(u32 registry, u32 category, u32 object) {
  ChangeTable(registry, DrawTableOf(registry), category, object, true);
}

void ObjectRegistry::RemoveFromTable2(u32 registry, u32 category, u32 object) {
  ChangeTable(registry, DrawTableOf(registry), category, object, false);
}

void ObjectRegistry::RemoveListener(u32 registry, u32 listener) {
  Mutex::Lock(RegistryLockOf(registry));
  ObjectList::Remove(ListenersOf(registry), listener);
  ObjectList::Compact(ListenersOf(registry));
  Mutex::Unlock(RegistryLockOf(registry));
}

void ObjectRegistry::SetDrawCategoryHandler(u32 registry, u32 category, u32 handler) {
  Mutex::Lock(RegistryLockOf(registry));
  const u32 old = guest::Load32(HandlerSlot(registry, category));
  if (old != 0) guest::CallVirtual<void>(old, 0, 1u);
  guest::Store32(HandlerSlot(registry, category), handler);
  Mutex::Unlock(RegistryLockOf(registry));
}

void ObjectRegistry::ClearDrawCategoryHandler(u32 registry, u32 category) {
  Mutex::Lock(RegistryLockOf(registry));
  guest::Store32(HandlerSlot(registry, category), 0);
  Mutex::Unlock(RegistryLockOf(registry));
}

void ObjectRegistry::DeleteDrawCategoryHandlers() {
  const u32 registry = *ObjectRegistryInstance;
  const HandlerArray* handlers = &RegistryView(registry)->drawHandlers;
  for (u32 word = handlers->begin; word < handlers->end; word += 4) {
    const u32 handler = guest::Load32(word);
    if (handler != 0) guest::CallVirtual<void>(handler, 0, 1u);
    guest::Store32(word, 0);
  }
}

void ObjectRegistry::DeleteTable1Objects() { ClearTableObjects(UpdateTableOf(*ObjectRegistryInstance)); }

void ObjectRegistry::DeleteTable2Objects() { ClearTableObjects(DrawTableOf(*ObjectRegistryInstance)); }

void ObjectRegistry::CompactTable1(u32 registry) { CompactTable(UpdateTableOf(registry)); }

void ObjectRegistry::CompactTable2(u32 registry) { CompactTable(DrawTableOf(registry)); }

void OrderUpdateBefore(u32 category, u32 first, u32 second) {
  const u32 list = RegistryView(*ObjectRegistryInstance)->updateTable.List(category);
  const u32 firstSlot = ObjectList::Find(list, first);
  const u32 secondSlot = ObjectList::Find(list, second);
  if (firstSlot == 0 || secondSlot == 0 || firstSlot < secondSlot) return;
  guest::Store32(firstSlot, second);
  guest::Store32(secondSlot, first);
}

void ObjectRegistry::Process(u32 registry) {
  Mutex::Lock(RegistryLockOf(registry));

  CallListeners(registry, kOnUpdateBeginSlot);
  if (const u32 entry = CurrentModeEntry(registry)) guest::CallVirtual<void>(entry, NamedListEntry::kOnUpdateBeginSlot);

  RegistryView(registry)->updatePass = 1;
  const CategoryTable* updates = &RegistryView(registry)->updateTable;
  for (u32 c = 0, count = updates->Count(); c < count; ++c) {
    if (const u32 entry = CurrentModeEntry(registry)) {
      const u32 argument = RegistryView(registry)->updateArgument;
      if (guest::CallVirtual<u32>(entry, NamedListEntry::kAllowUpdateCategorySlot, c, argument) == 0) continue;
    }
    CallActiveObjects(updates->List(c), kUpdateSlot);
  }
  CompactTable1(registry);
  RegistryView(registry)->updatePass = 0;

  CallListeners(registry, kOnUpdateEndSlot);
  if (const u32 entry = CurrentModeEntry(registry)) guest::CallVirtual<void>(entry, NamedListEntry::kOnUpdateEndSlot);

  RegistryView(registry)->drawPass = 1;
  if (const u32 manager = *JobManagerInstance) {
    JobManager::StartWorkers(manager);
    JobManager::JoinWorkers(manager);
  }
  RegistryView(registry)->drawPass = 0;

  CompactTable2(registry);
  ObjectList::Compact(SerialListOf(registry));

  if (const u32 entry = CurrentModeEntry(registry)) guest::CallVirtual<void>(entry, NamedListEntry::kOnFrameEndSlot);
  CallListeners(registry, kOnFrameEndSlot);

  Mutex::Unlock(RegistryLockOf(registry));
}

void ObjectRegistry::DrawCategory(u32 registry, u32 category) {
  if (const u32 entry = CurrentModeEntry(registry)) {
    const u32 argument = RegistryView(registry)->drawArgument;
    if (guest::CallVirtual<u32>(entry, NamedListEntry::kAllowDrawCategorySlot, category, argument) == 0) return;
  }
  CallActiveObjects(RegistryView(registry)->drawTable.List(category), kDrawSlot);
}

void ObjectRegistry::RunDrawWorkerPass(u32 registry, u32 slot) {
  const u32 manager = *JobManagerInstance;
  const CategoryTable* draws = &RegistryView(registry)->drawTable;
  for (u32 c = 0, count = draws->Count(); c < count; ++c) {
    if (JobManager::BeginCategory(manager, c, slot) != 0) {
      if (const u32 handler = guest::Load32(HandlerSlot(registry, c))) {
        guest::CallVirtual<void>(handler, kOnDrawCategorySlot);
      }
      bool vetoed = false;
      if (const u32 entry = CurrentModeEntry(registry)) {
        const u32 argument = RegistryView(registry)->drawArgument;
        vetoed = guest::CallVirtual<u32>(entry, NamedListEntry::kAllowDrawCategorySlot, c, argument) == 0;
      }
      if (!vetoed) CallActiveObjects(draws->List(c), kDrawSlot);
    }
    JobManager::EndCategory(manager, c, slot);
  }
}

void UpdateObjectRegistry() {
  for (u32 slot = 0; slot < kPendingListSlots; ++slot) {
    if (const u32 list = GetPendingListInSlot(slot)) ObjectRegistry::FlushThreadList(list);
  }
  ObjectRegistry::Process(*ObjectRegistryInstance);
}

void DrawRegistryCategory(u32 category) { ObjectRegistry::DrawCategory(*ObjectRegistryInstance, category); }

void RunDrawWorkerPass(u32 slot) { ObjectRegistry::RunDrawWorkerPass(*ObjectRegistryInstance, slot); }

}  // namespace game
