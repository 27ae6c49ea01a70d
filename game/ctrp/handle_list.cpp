// Render-object lists: a SmallHandleObject keeps the handles of the render objects it made, one
// per entry of a pack or a data bundle; every use re-resolves a handle through the render-object
// table, so an object destroyed elsewhere is seen as gone.
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/render/handle_table.h"
#include "game/render/render_object96.h"
#include "game/system/resource_pack.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace {

// Operations of the render objects the lists hold.
constexpr u32 kBuildSlot = 0;  // (object, entry index, data, size, load argument)
constexpr u32 kReleaseSlot = 5;
constexpr u32 kDeletingDestructorSlot = 8;
// A handle array past this count has no 32-bit size.
constexpr u32 kMaxHandles = 0x1FFFFFFF;

SmallHandleObject* SmallHandleObjectAt(u32 list) { return guest::View<SmallHandleObject>(list); }

u32 EntryAddress(u32 list, u32 i) { return SmallHandleObjectAt(list)->entries + i * sizeof(Handle); }

// A cleared array of n handles in the thread's heap; 0 for no room.
u32 NewHandles(u32 n) {
  if (n == 0 || n > kMaxHandles) return 0;
  const u32 array = OperatorNewArray(n * sizeof(Handle));
  if (array != 0) std::memset(guest::HostAddress(array), 0, n * sizeof(Handle));
  return array;
}

// Makes the render object of one entry, names it and registers it in handle `handle`.
void CreateEntryObject(u32 handle, u32 name, u32 index, u32 data, u32 size, u32 load) {
  const u32 object = CreateRenderObject96();
  if (object == 0) {
    zix::CtrpLog().error("Handle list: no room for the render object of entry {}", index);
    return;
  }
  guest::CallVirtual<void>(object, kBuildSlot, index, data, size, load);
  std::memcpy(guest::View<RenderObjectBase>(object)->name, guest::HostAddress(name), 16);
  Handle::BindObject(handle, object);
  // A table that cannot take the object leaves the handle empty: the object would be lost.
  if (guest::View<Handle>(handle)->id == 0) {
    zix::CtrpLog().error("Handle list: the render-object table is full; entry {} is dropped", index);
    guest::CallVirtual<void>(object, kDeletingDestructorSlot, 1u);
  }
}

}  // namespace

u32 SmallHandleObject::Construct(u32 object) {
  SmallHandleObject* s = SmallHandleObjectAt(object);
  s->classTable = SmallHandleObjectTable.address();
  s->entries = 0;
  s->count = 0;
  s->reserved = -1;
  s->unpackToTemporary = 0;
  return object;
}

void HandleList::Clear(u32 list) {
  if (SmallHandleObjectAt(list)->entries != 0) {
    for (s32 i = 0; i < SmallHandleObjectAt(list)->count; ++i) {
      const u32 handle = EntryAddress(list, static_cast<u32>(i));
      HandleTable::Resolve(handle);
      const u32 object = guest::View<Handle>(handle)->object;
      if (object != 0) {
        guest::CallVirtual<void>(object, kReleaseSlot);
        HandleTable::Resolve(handle);
        const u32 table = *RenderObjectHandles;
        const u32 removed = table != 0 ? HandleTable::Remove(table, handle) : 0;
        if (removed != 0) guest::CallVirtual<void>(removed, kDeletingDestructorSlot, 1u);
      }
      guest::View<Handle>(handle)->object = 0;
    }
  }
  SmallHandleObject* s = SmallHandleObjectAt(list);
  s->count = 0;
  if (s->entries != 0) FreeHeapBlock(s->entries, 2);
  s->entries = 0;
}

void HandleList::Resize(u32 list, u32 n) {
  Clear(list);
  const u32 array = NewHandles(n);
  // A list never counts entries it has no array for.
  SmallHandleObjectAt(list)->count = array != 0 ? static_cast<s32>(n) : 0;
  SmallHandleObjectAt(list)->entries = array;
  if (n != 0 && array == 0) zix::CtrpLog().error("Handle list: no room for {} handles", n);
}

u32 HandleList::GetObjectAt(u32 list, s32 index) {
  if (SmallHandleObjectAt(list)->entries == 0 || index < 0 || index >= SmallHandleObjectAt(list)->count) return 0;
  const u32 handle = EntryAddress(list, static_cast<u32>(index));
  HandleTable::Resolve(handle);
  return guest::View<Handle>(handle)->object;
}

void HandleList::LoadFromPack(u32 list, u32 pack, u32, u32 load) {
  Clear(list);
  const ResourcePack* p = guest::View<ResourcePack>(pack);
  u32 n = 1;
  if (p->data != 0 && p->size >= kPackHeaderSize && guest::Load32(p->data) == 0x50414348) {  // "PACH"
    n = __builtin_bswap32(guest::Load32(p->data + 4));
    // The count is what the block holds room for; a pack refused on attaching gives no entry data.
    if (n > (p->size - kPackHeaderSize) / kPackEntrySize) {
      zix::CtrpLog().error("Handle list: a pack of {} bytes claims {} entries", static_cast<u32>(p->size), n);
      return;
    }
  } else if (p->data == 0) {
    n = 0;
  }
  Resize(list, n);
  if (SmallHandleObjectAt(list)->entries == 0) return;
  guest::StackFrame frame;
  const u32 name = frame.Alloc(16);
  const u32 keyText = frame.Alloc(4);
  for (u32 i = 0; i < n; ++i) {
    u32 data = 0;
    const bool temporary = SmallHandleObjectAt(list)->unpackToTemporary != 0;
    if (!temporary) {
      data = ResourcePack::GetEntryData(pack, i);
    } else {
      const u32 savedHeap = GetThreadHeapIndex();
      const u32 savedDirection = GetThreadAllocationDirection();
      const u32 last = GetLastHeapIndex();
      SetThreadAllocationDirection(savedHeap == last && savedDirection == kAllocateTopDown ? kAllocateBottomUp
                                                                                            : kAllocateTopDown);
      SetThreadHeapIndex(last);
      data = ResourcePack::LoadEntry(pack, i);
      SetThreadHeapIndex(savedHeap);
      SetThreadAllocationDirection(savedDirection);
    }
    if (data != 0) {
      const u32 key = ResourcePack::GetEntryKey(pack, i);
      const char text[3] = {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF), 0};
      std::memcpy(guest::HostAddress(keyText), text, 3);
      CopyName16(name, keyText);
      FoldName16(name);
      CreateEntryObject(EntryAddress(list, i), name, i, data, ResourcePack::GetUnpackedSize(pack, i), load);
    }
    if (temporary && data != 0) FreeHeapBlock(data, 0);
  }
}

void HandleList::LoadFromBundle(u32 list, u32 resource, u32, u32 load) {
  Clear(list);
  const u32 n = DataBundle::GetEntryCount(resource);
  Resize(list, n);
  if (SmallHandleObjectAt(list)->entries == 0) return;
  guest::StackFrame frame;
  const u32 name = frame.Alloc(16);
  const u32 entryName = frame.Alloc(17);
  for (u32 i = 0; i < n; ++i) {
    const u32 entry = DataBundle::GetEntry(resource, static_cast<s32>(i));
    // The entry's name field holds 16 bytes and need not end in a zero: at most 15 are taken.
    std::memcpy(guest::HostAddress(entryName), guest::HostAddress(entry), 16);
    guest::Store8(entryName + 16, 0);
    CopyName16(name, entryName);
    FoldName16(name);
    CreateEntryObject(EntryAddress(list, i), name, i, DataBundle::GetEntryData(resource, static_cast<s32>(i)),
                      DataBundle::GetEntrySize(resource, static_cast<s32>(i)), load);
  }
}

void HandleList::Destruct(u32 list) {
  SmallHandleObjectAt(list)->classTable = SmallHandleObjectTable.address();
  Clear(list);
}

void HandleList::DeletingDestructor(u32 list, u32 flags) {
  Destruct(list);
  if ((flags & 1) != 0) FreeHeapBlock(list, 1);
}

GUEST_FUNCTION_AUTO(HandleList::DeletingDestructor);
GUEST_CLASS_TABLE(SmallHandleObjectTable, {HandleList::DeletingDestructor});

}  // namespace game
