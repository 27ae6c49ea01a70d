#include <cstring>

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/io_services.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

IoResultCache* Cache(u32 cache) { return guest::View<IoResultCache>(cache); }

// Names compare without one leading '/' on each side.
const char* Key(const char* name) { return name[0] == '/' ? name + 1 : name; }

bool SameName(const char* a, const char* b) { return std::strcmp(Key(a), Key(b)) == 0; }

// An empty name is never a key: every entry whose path did not fit the copy has one.
bool HasKey(const ArchiveEntryInfo& entry) {
  return std::memchr(entry.path, '\0', sizeof(entry.path)) != nullptr && Key(entry.path)[0] != '\0';
}

bool IsHolding(const IoRequest& r) { return r.state == kIoCached && r.buffer != 0; }

// The cached record holding the request's very entry: same name, directory section and position.
u32 FindEntry(u32 cache, const IoRequest& q) {
  if (!HasKey(q.entry)) return 0;
  return IoRecordPool::FindIf(cache, [&](u32 r) {
    const IoRequest& c = *Request(r);
    return IsHolding(c) && SameName(c.entry.path, q.entry.path) && c.entry.node == q.entry.node &&
           c.entry.dataPosition == q.entry.dataPosition;
  });
}

bool ValidHeap(s32 heap) { return heap >= 0 && static_cast<u32>(heap) < *HeapCount; }

// Gives up a Cached record's data and clears it.
void Drop(u32 cache, u32 record) {
  IoRequest* r = Request(record);
  if (r->state == kIoCached && r->buffer != 0) IoResultCache::FreeBuffer(cache, r->buffer);
  IoRequest::Clear(record);
}

void MakeCached(u32 cache, u32 victim, const IoRequest& q, u32 buffer) {
  IoRequest* v = Request(victim);
  std::memcpy(&v->entry, &q.entry, sizeof(ArchiveEntryInfo));
  v->buffer = buffer;
  v->bufferHeap = Cache(cache)->config.ioHeap.get();
  v->storeInCache = 1;
  v->file = 0;
  v->ownsBuffer = 0;
  v->state = kIoCached;
  IoRecordPool::MoveToFront(cache, victim);
}

}  // namespace

u32 IoResultCache::Construct(u32 cache, u32 config) {
  IoRecordPool::Construct(cache, guest::Load32(config), GetThreadHeapIndex());
  Cache(cache)->pool.list.classTable = IoResultCacheTable.address();
  std::memset(guest::HostAddress(CacheLock(cache)), 0, sizeof(Mutex));
  Mutex::Init(CacheLock(cache));
  std::memcpy(&Cache(cache)->config, guest::HostAddress(config), sizeof(IoCacheConfig));
  return cache;
}

void IoResultCache::DeletingDestructor(u32 cache, u32 flags) {
  Flush(cache);
  Mutex::Release(CacheLock(cache));
  IoRecordPool::DeletingDestructor(cache, flags);
}

u32 IoResultCache::Lookup(u32 cache, u32 request) {
  MutexHold hold(CacheLock(cache));
  if (Cache(cache)->config.enabled == 0) return 0;
  IoRequest& q = *Request(request);
  const u32 hit = FindEntry(cache, q);
  if (hit == 0) return 0;
  IoRecordPool::MoveToFront(cache, hit);
  const u32 cached = Request(hit)->buffer;
  const u32 bytes = IoRequest::ByteCount(request);
  if (q.buffer == 0) {
    if (q.bufferHeap == kIoHeapSelector) {
      q.buffer = cached;
      q.ownsBuffer = 0;
      return 1;
    }
    if (!ValidHeap(q.bufferHeap)) return 0;
    u32 copy = 0;
    {
      ThreadHeapScope scope(static_cast<u32>(q.bufferHeap.get()));
      copy = TryAllocate(cache, bytes, 64);
    }
    // No room for the copy: a miss, and the entry is read from the disc instead.
    if (copy == 0) return 0;
    q.buffer = copy;
    q.ownsBuffer = 1;
    CopyMemory(copy, cached, bytes);
    return 1;
  }
  CopyMemory(q.buffer, cached, bytes);
  return 1;
}

u32 IoResultCache::Store(u32 cache, u32 request) {
  MutexHold hold(CacheLock(cache));
  const IoRequest& q = *Request(request);
  if (Cache(cache)->config.enabled == 0 || !HasKey(q.entry) || q.buffer == 0) return 0;
  const s32 ioHeap = Cache(cache)->config.ioHeap;
  if (!ValidHeap(ioHeap)) return 0;
  // An entry already cached (every hit) is only moved to the front; checked before the heap's
  // statistics, which walk the whole heap.
  if (const u32 existing = FindEntry(cache, q); existing != 0) {
    IoRecordPool::MoveToFront(cache, existing);
    return 0;
  }
  {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(static_cast<u32>(ioHeap), statistics);
    if (IoRequest::ByteCount(request) >= guest::View<HeapStatistics>(statistics)->totalBytes) return 0;
  }
  if (q.ownsBuffer != 0 && q.bufferHeap == kIoHeapSelector) return Adopt(cache, request);
  CopyIn(cache, request);
  return 0;
}

u32 IoResultCache::Adopt(u32 cache, u32 request) {
  MutexHold hold(CacheLock(cache));
  const u32 victim = IoRecordPool::Oldest(cache);
  if (victim == 0) return 0;
  Drop(cache, victim);
  MakeCached(cache, victim, *Request(request), Request(request)->buffer);
  return 1;
}

u32 IoResultCache::CopyIn(u32 cache, u32 request) {
  MutexHold hold(CacheLock(cache));
  const u32 bytes = IoRequest::ByteCount(request);
  const u32 block = Allocate(cache, bytes, 64);
  if (block == 0) return 0;
  const u32 victim = IoRecordPool::Oldest(cache);
  if (victim == 0) {
    FreeBuffer(cache, block);
    return 0;
  }
  Drop(cache, victim);
  CopyMemory(block, Request(request)->buffer, bytes);
  MakeCached(cache, victim, *Request(request), block);
  return 0;
}

u32 IoResultCache::Allocate(u32 cache, u32 size, u32 alignment) {
  MutexHold hold(CacheLock(cache));
  const s32 ioHeap = Cache(cache)->config.ioHeap;
  if (!ValidHeap(ioHeap)) return 0;
  ThreadHeapScope scope(static_cast<u32>(ioHeap));
  for (;;) {
    if (const u32 block = AllocateHeapBlockAligned(size, alignment, 0); block != 0) return block;
    if (EvictOldest(cache) == 0) {
      zix::SystemLog().error("I/O cache: no room for {} bytes in heap {} with nothing left to give up", size,
                             ioHeap);
      return 0;
    }
  }
}

u32 IoResultCache::TryAllocate(u32, u32 size, u32 alignment) { return AllocateHeapBlockAligned(size, alignment, 0); }

u32 IoResultCache::CountEvictable(u32 cache) {
  MutexHold hold(CacheLock(cache));
  u32 count = 0;
  IoRecordPool::FindIf(cache, [&](u32 r) {
    if (IsHolding(*Request(r))) ++count;
    return false;
  });
  return count;
}

u32 IoResultCache::EvictOldest(u32 cache) {
  MutexHold hold(CacheLock(cache));
  const u32 victim = IoRecordPool::FindIfFromBack(cache, [](u32 r) { return Request(r)->state == kIoCached; });
  if (victim == 0) return 0;
  Drop(cache, victim);
  return 1;
}

void IoResultCache::FreeBuffer(u32, u32 pointer) {
  if (pointer != 0) FreeHeapBlock(pointer, 0);
}

u32 IoResultCache::FindByName(u32 cache, u32 name) {
  MutexHold hold(CacheLock(cache));
  const char* wanted = reinterpret_cast<const char*>(guest::HostAddress(name));
  if (Key(wanted)[0] == '\0') return 0;
  const u32 found = IoRecordPool::FindIf(
      cache, [&](u32 r) { return IsHolding(*Request(r)) && SameName(Request(r)->entry.path, wanted); });
  if (found != 0) IoRecordPool::MoveToFront(cache, found);
  return found;
}

void IoResultCache::Flush(u32 cache) {
  MutexHold hold(CacheLock(cache));
  IoRecordPool::FindIf(cache, [&](u32 r) {
    if (Request(r)->state == kIoCached) Drop(cache, r);
    return false;
  });
}

s32 GetIoHeapIndex() {
  const u32 cache = *IoResultCacheInstance;
  if (cache == 0) return 0;
  MutexHold hold(CacheLock(cache));
  return Cache(cache)->config.ioHeap;
}

u32 IsIoResultCacheEnabled() {
  const u32 cache = *IoResultCacheInstance;
  return cache != 0 && Cache(cache)->config.enabled != 0 ? 1 : 0;
}

u32 AllocateFromIoHeap(u32 size) {
  const u32 cache = *IoResultCacheInstance;
  if (cache == 0) return 0;
  MutexHold hold(CacheLock(cache));
  return IoResultCache::Allocate(cache, size, 2048);
}

u32 AllocateIoBuffer(u32 size, s32 heap) {
  const s32 ioHeap = GetIoHeapIndex();
  if (heap == kIoHeapSelector) heap = ioHeap;
  bool fromIoHeap = heap == ioHeap;
  if (fromIoHeap && IsIoResultCacheEnabled() == 0) {
    heap = static_cast<s32>(GetThreadHeapIndex());
    fromIoHeap = false;
  }
  if (size > 0xFFFF'F800u) return 0;
  size = (size + 2047u) & ~2047u;
  if (fromIoHeap) return AllocateFromIoHeap(size);
  if (!ValidHeap(heap)) {
    zix::SystemLog().error("I/O buffer: heap {} does not exist", heap);
    return 0;
  }
  ThreadHeapScope scope(static_cast<u32>(heap));
  return AllocateHeapBlockAligned(size, 64, 0);
}

void SyncIoServices() {
  if (IoServicesGone("a sync")) return;
  MutexHold serviceHold(*IoServiceLock);
  const u32 cache = *IoResultCacheInstance;
  if (cache == 0) return;
  MutexHold hold(CacheLock(cache));
  IoResultCache::Flush(cache);
}

GUEST_FUNCTION_AUTO(IoResultCache::DeletingDestructor);
GUEST_CLASS_TABLE(IoResultCacheTable, {IoResultCache::DeletingDestructor});

}  // namespace game
