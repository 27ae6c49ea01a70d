#include "game/render/handle_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, RenderObjectHandles, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, RenderObjectHandlesOwner, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SecondRenderHandles, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SecondRenderHandlesOwner, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, RenderResourceHandles, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, RenderResourceHandlesOwner, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, VertexDeclarationHandles, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, VertexDeclarationHandlesOwner, guest::kDataSegment);

namespace {

HandleTable* HandleTableAt(u32 table) { return guest::View<HandleTable>(table); }

// The array's three words, as ResizeEntries takes them.
constexpr u32 kEntriesOffset = offsetof(HandleTable, begin);

// Entries [from, to) become free, each linking to the next; the last links to `to`.
void ChainFree(u32 table, u32 from, u32 to) {
  for (u32 i = from; i < to; ++i) {
    HandleTableEntry* e = HandleTable::Entry(table, i);
    e->id = i + 1;
    e->object = 0;
  }
}

void Publish(guest::Global<be<u32>>& user, guest::Global<be<u32>>& owner, u32 table) {
  *user = table;
  *owner = table;
}

void Unpublish(guest::Global<be<u32>>& user, guest::Global<be<u32>>& owner, u32 table) {
  *user = 0;
  *owner = 0;
  if (table != 0) HandleTable::FreeEntries(table);
}

}  // namespace

u32 HandleTable::EntryCount(u32 table) {
  const HandleTable* t = HandleTableAt(table);
  return (static_cast<u32>(t->end) - static_cast<u32>(t->begin)) / sizeof(HandleTableEntry);
}

HandleTableEntry* HandleTable::Entry(u32 table, u32 index) {
  return guest::View<HandleTableEntry>(HandleTableAt(table)->begin + index * sizeof(HandleTableEntry));
}

u32 HandleTable::Construct(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep) {
  HandleTable* t = HandleTableAt(table);
  t->serial = 1;
  t->freeHead = 0;
  t->begin = 0;
  t->capacityEnd = 0;
  t->end = 0;
  t->heapIndex = heapIndex;
  t->initialCount = initialCount;
  t->growthStep = growthStep;
  if (initialCount != 0) {
    ThreadHeapScope heap(heapIndex);
    ResizeEntries(table + kEntriesOffset, initialCount);
    ChainFree(table, 0, EntryCount(table));
  }
  return table;
}

void HandleTable::ResizeEntries(u32 entries, u32 count) {
  be<u32>* words = guest::View<be<u32>>(entries);  // begin, capacity end, end
  const u32 begin = words[0];
  const u32 current = (static_cast<u32>(words[2]) - begin) / sizeof(HandleTableEntry);
  if (current >= count) {
    words[2] = begin + count * sizeof(HandleTableEntry);
    return;
  }
  const u64 bytes = static_cast<u64>(count) * sizeof(HandleTableEntry);
  const u32 array = bytes > 0xFFFFFFFFu ? 0 : OperatorNewArray(static_cast<u32>(bytes));
  if (array == 0) {
    // Nothing is copied into a missing array: the table keeps what it has.
    zix::RenderLog().error("Handle table: no room for {} entries; the table stays at {}", count, current);
    return;
  }
  std::memset(guest::HostAddress(array), 0, static_cast<size_t>(bytes));
  if (current != 0) std::memcpy(guest::HostAddress(array), guest::HostAddress(begin), current * 8);
  if (begin != 0) FreeHeapBlock(begin, 2);
  words[0] = array;
  words[1] = array + static_cast<u32>(bytes);
  words[2] = array + static_cast<u32>(bytes);
}

void HandleTable::Add(u32 outId, u32 table, u32 object) {
  const u32 head = HandleTableAt(table)->freeHead;
  const u32 count = EntryCount(table);
  if (head >= count) {
    const u32 step = HandleTableAt(table)->initialCount != 0 ? 10 : static_cast<u32>(HandleTableAt(table)->growthStep);
    // Past 65,536 entries an index no longer fits its 16 bits.
    const u32 wanted = static_cast<u32>(std::min<u64>(static_cast<u64>(head) + step, kMaxEntries));
    if (wanted > count) {
      ThreadHeapScope heap(HandleTableAt(table)->heapIndex);
      ResizeEntries(table + kEntriesOffset, wanted);
      ChainFree(table, count, EntryCount(table));
    }
    if (head >= EntryCount(table)) {
      zix::RenderLog().error("Handle table {:08X}: full at {} entries; object {:08X} not added", table,
                             EntryCount(table), object);
      guest::Store32(outId, 0);
      return;
    }
  }
  HandleTableEntry* e = Entry(table, head);
  // The whole link: the last entry of a 65,536-entry table links to 65,536, which must not wrap to
  // entry 0.
  HandleTableAt(table)->freeHead = e->id;
  const u32 id = (static_cast<u32>(HandleTableAt(table)->serial) & 0xFFFF) << 16 | head;
  e->id = id;
  e->object = object;
  HandleTableAt(table)->serial = HandleTableAt(table)->serial + 2;
  guest::Store32(outId, id);
}

u32 HandleTable::Remove(u32 table, u32 idAddress) {
  const u32 id = guest::Load32(idAddress);
  const u32 index = id & 0xFFFF;
  if (index >= EntryCount(table)) return 0;
  HandleTableEntry* e = Entry(table, index);
  if (e->id != id) return 0;
  const u32 object = e->object;
  e->id = HandleTableAt(table)->freeHead;
  e->object = 0;
  HandleTableAt(table)->freeHead = index;
  return object;
}

u32 HandleTable::Lookup(u32 table, u32 id) {
  if (table == 0) return 0;
  const u32 index = id & 0xFFFF;
  if (index >= EntryCount(table)) return 0;
  const HandleTableEntry* e = Entry(table, index);
  return e->id == id ? static_cast<u32>(e->object) : 0;
}

void HandleTable::FreeEntries(u32 table) {
  HandleTable* t = HandleTableAt(table);
  if (t->begin != 0) {
    FreeHeapBlock(t->begin, 2);
    t->begin = 0;
    t->capacityEnd = 0;
    t->end = 0;
  }
}

void Handle::Clear(u32 handle) {
  Handle* h = guest::View<Handle>(handle);
  h->id = static_cast<u32>(h->id) & 0xFFFF0000u;
  h->object = 0;
}

namespace {

// Clears the handle, adds the object and stores {new id, object}; a table that could not take it
// leaves the handle {0, 0}.
void BindInto(u32 table, u32 handle, u32 object) {
  Handle* h = guest::View<Handle>(handle);
  h->id = 0;
  h->object = 0;
  if (table == 0) {
    zix::RenderLog().error("Handle: bind of {:08X} before its table exists", object);
    return;
  }
  HandleTable::Add(handle, table, object);
  h = guest::View<Handle>(handle);
  h->object = h->id != 0 ? object : 0;
}

}  // namespace

void Handle::BindNamedEffect(u32 handle, u32 record) { BindInto(*RenderResourceHandles, handle, record); }

void Handle::BindVertexDeclaration(u32 handle, u32 record) { BindInto(*VertexDeclarationHandles, handle, record); }

void Handle::RefreshFont(u32 handle) {
  Handle* h = guest::View<Handle>(handle);
  h->object = HandleTable::Lookup(*SecondRenderHandles, h->id);
}

void Handle::BindFont(u32 handle, u32 object) { BindInto(*SecondRenderHandles, handle, object); }

void Handle::DestroyFont(u32 handle) {
  RefreshFont(handle);
  const u32 table = *SecondRenderHandles;
  const u32 object = table != 0 ? HandleTable::Remove(table, handle) : 0;
  if (object != 0) guest::CallVirtual<void>(object, 0, 1u);
  guest::View<Handle>(handle)->object = 0;
}

u32 CreateRenderObjectTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep) {
  HandleTable::Construct(table, heapIndex, initialCount, growthStep);
  Publish(RenderObjectHandles, RenderObjectHandlesOwner, table);
  return table;
}

u32 CreateSecondRenderTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep) {
  HandleTable::Construct(table, heapIndex, initialCount, growthStep);
  Publish(SecondRenderHandles, SecondRenderHandlesOwner, table);
  return table;
}

u32 CreateNamedEffectTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep) {
  HandleTable::Construct(table, heapIndex, initialCount, growthStep);
  Publish(RenderResourceHandles, RenderResourceHandlesOwner, table);
  return table;
}

u32 CreateVertexDeclarationTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep) {
  HandleTable::Construct(table, heapIndex, initialCount, growthStep);
  Publish(VertexDeclarationHandles, VertexDeclarationHandlesOwner, table);
  return table;
}

void DestroyRenderObjectTable(u32 table) { Unpublish(RenderObjectHandles, RenderObjectHandlesOwner, table); }
void DestroySecondRenderTable(u32 table) { Unpublish(SecondRenderHandles, SecondRenderHandlesOwner, table); }
void DestroyNamedEffectTable(u32 table) { Unpublish(RenderResourceHandles, RenderResourceHandlesOwner, table); }
void DestroyVertexDeclarationTable(u32 table) {
  Unpublish(VertexDeclarationHandles, VertexDeclarationHandlesOwner, table);
}

}  // namespace game
