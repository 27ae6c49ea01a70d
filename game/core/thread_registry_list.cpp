#include "game/core/thread_registry_list.h"

#include <atomic>
#include <cstddef>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/object_registry.h"
#include "game/core/registered_object.h"
#include "game/core/serial_object.h"
#include "game/system/thread.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/critical_section.h"

namespace game {

GUEST_GLOBAL(PendingListThreadIdTable, PendingListThreadIds, guest::kDataSegment);
GUEST_GLOBAL(PendingListTable, PendingLists, guest::kDataSegment);

namespace {

ThreadRegistryList* ThreadRegistryListAt(u32 list) { return guest::View<ThreadRegistryList>(list); }
u32 ListLockOf(u32 list) { return list + offsetof(ThreadRegistryList, lock); }
u32 SectionOf(u32 list) { return ListLockOf(list) + offsetof(Mutex, section); }

// How often an owner waiting for the flush looks at the engine stop request.
constexpr u32 kFlushWaitSliceMs = 10;

constexpr u32 kPendingArrays[] = {offsetof(ThreadRegistryList, pendingSerial),
                                  offsetof(ThreadRegistryList, pendingUpdate),
                                  offsetof(ThreadRegistryList, pendingDraw)};

// Moves the queued update or draw objects into their categories.
void FlushPendingObjects(u32 registry, u32 pending, void (*add)(u32, u32, u32)) {
  const ObjectList* l = guest::View<ObjectList>(pending);
  for (u32 at = l->begin, end = l->end; at < end; at += 4) {
    const u32 object = guest::Load32(at);
    if (object == ObjectList::kRemoved) continue;
    RegisteredObject* o = guest::View<RegisteredObject>(object);
    if (o->listed == 0) {
      add(registry, o->category, object);
      o->listed = 1;
    }
    ObjectList::Remove(pending, object);
  }
  ObjectList::Compact(pending);
}

// The tables are written by the lists' owner threads and read by the main game thread's registry
// pass: their words are published and read atomically (each keeps console byte order).
std::atomic_ref<u32> ListWord(u32 slot) {
  return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&PendingLists->slots[slot]));
}
std::atomic_ref<u64> OwnerWord(u32 slot) {
  return std::atomic_ref<u64>(*reinterpret_cast<u64*>(&PendingListThreadIds->ids[slot]));
}
void PublishSlot(u32 slot, u64 owner, u32 list) {
  OwnerWord(slot).store(__builtin_bswap64(owner), std::memory_order_release);
  ListWord(slot).store(__builtin_bswap32(list), std::memory_order_release);
}

}  // namespace

u32 GetPendingListInSlot(u32 slot) { return __builtin_bswap32(ListWord(slot).load(std::memory_order_acquire)); }

u32 GetThreadRegistryList(u64 threadId) {
  for (u32 slot = 0; slot < kPendingListSlots; ++slot) {
    const u64 owner = __builtin_bswap64(OwnerWord(slot).load(std::memory_order_acquire));
    if (owner == threadId) return GetPendingListInSlot(slot);
  }
  return 0;
}

u32 ThreadRegistryList::Construct(u32 list, u32 slot) {
  ThreadRegistryList* l = ThreadRegistryListAt(list);
  l->classTable = ThreadRegistryListTable.address();
  l->lock.held = 0;
  l->lock.initialised = 0;
  Mutex::Init(ListLockOf(list));
  for (const u32 array : kPendingArrays) {
    ObjectList::Init(list + array);
    ObjectList::Reset(list + array, kPendingCapacity);
  }
  const u32 owner = console::sysapi::GetCurrentThreadId();
  ThreadRegistryListAt(list)->owner = owner;
  // The first slot's owner lets the main game thread in only while it waits in WaitForFlush.
  if (slot == 0) Mutex::Lock(ListLockOf(list));
  ThreadRegistryListAt(list)->waiting = 0;
  // Nobody opens the event by name, so it has none.
  ThreadRegistryListAt(list)->flushedEvent = console::sysapi::CreateEvent(0, 1, 0, 0);
  PublishSlot(slot, owner, list);
  return list;
}

void ThreadRegistryList::Destruct(u32 list) {
  ThreadRegistryListAt(list)->classTable = ThreadRegistryListTable.address();
  for (const u32 array : kPendingArrays) ObjectList::Clear(list + array, 0);
  console::sysapi::CloseHandle(ThreadRegistryListAt(list)->flushedEvent);
  const u64 owner = ThreadRegistryListAt(list)->owner;
  for (u32 slot = 0; slot < kPendingListSlots; ++slot) {
    if (__builtin_bswap64(OwnerWord(slot).load(std::memory_order_acquire)) == owner) {
      PublishSlot(slot, 0, 0);
      break;
    }
  }
  for (const u32 array : kPendingArrays) ObjectList::Destruct(list + array);
  Mutex::Release(ListLockOf(list));
}

void ThreadRegistryList::DeletingDestructor(u32 list, u32 flags) {
  Destruct(list);
  if ((flags & 1) != 0) OperatorDelete(list);
}

u32 ThreadRegistryList::WaitForFlush(u32 list) {
  Mutex::Unlock(ListLockOf(list));
  ThreadRegistryListAt(list)->waiting = 1;
  // No registry pass comes after the last frame: the engine stop request ends the wait as well.
  while (console::sysapi::WaitForSingleObject(ThreadRegistryListAt(list)->flushedEvent, kFlushWaitSliceMs) ==
         console::sysapi::kWaitTimeout) {
    if (IsEngineStopRequested() != 0) break;
  }
  console::sysapi::ResetEvent(ThreadRegistryListAt(list)->flushedEvent);
  Mutex::Lock(ListLockOf(list));
  ThreadRegistryListAt(list)->waiting = 0;
  return 1;
}

void ThreadRegistryList::Enqueue(u32 list, u32 pendingArrayOffset, u32 object) {
  EnterLock(list);
  ObjectList::Append(list + pendingArrayOffset, object);
  LeaveLock(list);
}

void ThreadRegistryList::EnterLock(u32 list) { zix::kernel::RtlEnterCriticalSection(SectionOf(list)); }

void ThreadRegistryList::LeaveLock(u32 list) { zix::kernel::RtlLeaveCriticalSection(SectionOf(list)); }

void ObjectRegistry::FlushThreadList(u32 list) {
  // The owner holds the lock outside WaitForFlush: then nothing happens until a later frame.
  if (zix::kernel::RtlTryEnterCriticalSection(SectionOf(list)) == 0) return;
  const u32 registry = *ObjectRegistryInstance;

  const u32 serials = list + offsetof(ThreadRegistryList, pendingSerial);
  const ObjectList* pending = guest::View<ObjectList>(serials);
  for (u32 at = pending->begin, end = pending->end; at < end; at += 4) {
    const u32 object = guest::Load32(at);
    if (object == ObjectList::kRemoved) continue;
    if (guest::View<SerialObject>(object)->listed == 0) {
      ObjectList::Append(registry + offsetof(ObjectRegistry, serialList), object);
    }
    ObjectList::Remove(serials, object);
  }
  ObjectList::Compact(serials);

  FlushPendingObjects(registry, list + offsetof(ThreadRegistryList, pendingUpdate), &ObjectRegistry::AddToTable1);
  FlushPendingObjects(registry, list + offsetof(ThreadRegistryList, pendingDraw), &ObjectRegistry::AddToTable2);

  ThreadRegistryListAt(list)->lock.held = 0;
  zix::kernel::RtlLeaveCriticalSection(SectionOf(list));
  console::sysapi::SetEvent(ThreadRegistryListAt(list)->flushedEvent);
}

GUEST_FUNCTION_AUTO(ThreadRegistryList::DeletingDestructor);
GUEST_CLASS_TABLE(ThreadRegistryListTable, {ThreadRegistryList::DeletingDestructor});

}  // namespace game
