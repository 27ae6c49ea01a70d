#include "game/system/io_request.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

IoRecordPool* IoRecordPoolAt(u32 pool) { return guest::View<IoRecordPool>(pool); }

u32 NodeOf(u32 pool, u32 record) { return NodeList::Find(pool, record, 0); }

// Takes `node` out of the chain, keeping it counted and owned by the list.
void Unlink(NodeList& l, u32 node) {
  NodeListNode* n = guest::View<NodeListNode>(node);
  if (l.first == node) {
    l.first = n->next.get();
  } else {
    guest::View<NodeListNode>(n->previous)->next = n->next.get();
  }
  if (l.last == node) {
    l.last = n->previous.get();
  } else {
    guest::View<NodeListNode>(n->next)->previous = n->previous.get();
  }
}

}  // namespace

void IoRequest::Clear(u32 request) {
  std::memset(guest::HostAddress(request + sizeof(Mutex)), 0, sizeof(IoRequest) - sizeof(Mutex));
}

u32 IoRequest::ByteCount(u32 request) { return Request(request)->entry.sizeWord * 256u; }

u32 IoRequest::SectorCount(u32 request) { return (Request(request)->entry.sizeWord + 7u) / 8u; }

u32 IoRecordPool::Construct(u32 pool, u32 recordCount, u32 heap) {
  NodeList::Construct(pool, heap, recordCount);
  IoRecordPool* p = IoRecordPoolAt(pool);
  p->list.classTable = IoRecordPoolTable.address();
  p->records = 0;
  const u64 bytes = static_cast<u64>(recordCount) * sizeof(IoRequest);
  const u32 records = bytes > 0xFFFF'0000ull ? 0 : OperatorNewArray(static_cast<u32>(bytes));
  if (records == 0) {
    if (recordCount != 0) zix::SystemLog().error("I/O records: no memory for {} records", recordCount);
    return pool;
  }
  std::memset(guest::HostAddress(records), 0, static_cast<size_t>(bytes));
  p->records = records;
  for (u32 i = 0; i < recordCount; ++i) {
    const u32 record = records + i * sizeof(IoRequest);
    Mutex::Init(record);
    // A record the list cannot hold is never handed out; the pool is that much smaller.
    if (NodeList::PushBack(pool, record) == 0) {
      zix::SystemLog().error("I/O records: only {} of {} records could be listed", i, recordCount);
      break;
    }
  }
  return pool;
}

void IoRecordPool::Destruct(u32 pool) {
  IoRecordPool* p = IoRecordPoolAt(pool);
  p->list.classTable = IoRecordPoolTable.address();
  if (p->records != 0) {
    FindIfFromBack(pool, [](u32 record) {
      Mutex::Release(record);
      return false;
    });
    OperatorDelete(p->records);
    p->records = 0;
  }
  NodeList::Destruct(pool);
}

void IoRecordPool::DeletingDestructor(u32 pool, u32 flags) {
  Destruct(pool);
  if ((flags & 1) != 0) FreeHeapBlock(pool, kHeapBlockObject);
}

u32 IoRecordPool::TakeFreeRecord(u32 pool) {
  const u32 record = FindIf(pool, [](u32 r) {
    const u32 state = Request(r)->state;
    return state == kIoFree || state == kIoCached;
  });
  if (record != 0) IoRequest::Clear(record);
  return record;
}

u32 IoRecordPool::FindByHandle(u32 pool, u32 handle) {
  const IoRequestHandle* h = guest::View<IoRequestHandle>(handle);
  const u32 key = h->key;
  const u16 serial = h->serial;
  return FindIf(pool, [&](u32 r) { return Request(r)->entry.dataPosition == key && Request(r)->serial == serial; });
}

// Relinks the record's own node, so a move never allocates and never frees the list's blocks.
void IoRecordPool::MoveToBack(u32 pool, u32 record) {
  const u32 node = NodeOf(pool, record);
  if (node == 0) return;
  NodeList& l = IoRecordPoolAt(pool)->list;
  if (l.last == node) return;
  Unlink(l, node);
  NodeListNode* n = guest::View<NodeListNode>(node);
  n->previous = l.last.get();
  n->next = 0;
  if (l.last != 0) guest::View<NodeListNode>(l.last)->next = node;
  l.last = node;
  if (l.first == 0) l.first = node;
}

void IoRecordPool::MoveToFront(u32 pool, u32 record) {
  const u32 node = NodeOf(pool, record);
  if (node == 0) return;
  NodeList& l = IoRecordPoolAt(pool)->list;
  if (l.first == node) return;
  Unlink(l, node);
  NodeListNode* n = guest::View<NodeListNode>(node);
  n->next = l.first.get();
  n->previous = 0;
  if (l.first != 0) guest::View<NodeListNode>(l.first)->previous = node;
  l.first = node;
  if (l.last == 0) l.last = node;
}

u32 IoRecordPool::Oldest(u32 pool) {
  const u32 last = IoRecordPoolAt(pool)->list.last;
  return last == 0 ? 0 : static_cast<u32>(guest::View<NodeListNode>(last)->value);
}

GUEST_FUNCTION_AUTO(IoRecordPool::DeletingDestructor);
GUEST_CLASS_TABLE(IoRecordPoolTable, {IoRecordPool::DeletingDestructor});

}  // namespace game
