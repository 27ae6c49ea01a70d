// Asynchronous archive I/O: any thread submits a read of an archive entry by path and gets a
// handle; the request machine, stepped by the processor-4 worker, reads the entry through the file
// service (or takes it from the result cache) and hands the buffer to the requester's completion
// routine. One request is worked on at a time, in submission order.
//
// Lock order: the I/O service lock, then a request's lock, then the result cache's lock or the
// request queue's lock, never both at once. A submission locks the record it has just taken while
// holding the queue's.
#pragma once

#include "game/core/mutex.h"
#include "game/system/io_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct IoRequestQueue {
  /*0x00*/ IoRecordPool pool;
  /*0x24*/ Mutex lock;  // the order, the states as the pool sees them, the current request
  /*0x48*/ be<u16> nextSerial;
  /*0x4A*/ u8 pad_4A[2];

  static u32 Construct(u32 queue, u32 recordCount, u32 heap);
  static void DeletingDestructor(u32 queue, u32 flags);
  // A Free or Cached record, cleared, with the next serial, Queued; 0 when every record is in use.
  static u32 Allocate(u32 queue);
  // The first record whose state is Queued, CancelIo or CancelCleanup, or 0.
  static u32 NextRunnable(u32 queue);
  static u32 CountQueued(u32 queue);
  // Records in a state other than Free and Cached.
  static u32 CountBusy(u32 queue);
};
GUEST_OFFSET(IoRequestQueue, lock, 0x24);
GUEST_OFFSET(IoRequestQueue, nextSerial, 0x48);
GUEST_SIZE(IoRequestQueue, 0x4C);

struct IoCacheConfig {
  /*0x00*/ be<u32> recordCount;
  /*0x04*/ be<s32> ioHeap;
  /*0x08*/ be<u32> enabled;
  /*0x0C*/ be<u32> carried;
};
GUEST_SIZE(IoCacheConfig, 16);

// Recently loaded entries, most recent first, their buffers in the I/O heap; also the I/O heap's
// allocator, giving up the least recently used entries for room.
struct IoResultCache {
  /*0x00*/ IoRecordPool pool;
  /*0x24*/ Mutex lock;
  /*0x48*/ IoCacheConfig config;

  static u32 Construct(u32 cache, u32 config);
  static void DeletingDestructor(u32 cache, u32 flags);
  // 1 when the request's entry is cached (the request then has its data), else 0.
  static u32 Lookup(u32 cache, u32 request);
  // 1 when the cache took over the request's buffer, else 0.
  static u32 Store(u32 cache, u32 request);
  static u32 Adopt(u32 cache, u32 request);
  static u32 CopyIn(u32 cache, u32 request);
  // A block of the I/O heap, giving up cached entries for room; 0 when even an empty cache leaves
  // no room.
  static u32 Allocate(u32 cache, u32 size, u32 alignment);
  // One attempt in the calling thread's heap, without giving anything up.
  static u32 TryAllocate(u32 cache, u32 size, u32 alignment);
  static u32 CountEvictable(u32 cache);
  // 1 after giving up the least recently used entry, 0 when nothing is cached.
  static u32 EvictOldest(u32 cache);
  static void FreeBuffer(u32 cache, u32 pointer);
  // The cached record of that name (moved to the front), or 0.
  static u32 FindByName(u32 cache, u32 name);
  static void Flush(u32 cache);
};
GUEST_OFFSET(IoResultCache, lock, 0x24);
GUEST_OFFSET(IoResultCache, config, 0x48);
GUEST_SIZE(IoResultCache, 0x58);

struct IoServiceConfig {
  /*0x00*/ be<u32> unused;
  /*0x04*/ be<u32> requestCount;
  /*0x08*/ be<u32> directoryBufferSize;
  /*0x0C*/ be<u32> directoryBuffer;
  /*0x10*/ be<u32> baseSectorOffset;
  /*0x14*/ be<u32> bufferSupplied;
  /*0x18*/ be<u32> useFileThread;  // 0 immediate file operations, otherwise queued ones
};
GUEST_SIZE(IoServiceConfig, 28);

extern guest::ClassTable IoRequestQueueTable;
extern guest::ClassTable IoResultCacheTable;
extern guest::Global<be<u32>> IoServiceLock;
extern guest::Global<IoServiceConfig> IoServiceSettings;
extern guest::Global<be<u32>> IoRequestQueueInstance;
extern guest::Global<be<u32>> IoResultCacheInstance;
extern guest::Global<be<u32>> CurrentIoRequest;

// Set-up and shutdown (main game thread). `config` and `cacheConfig` may be 0 for the defaults.
void InitIoServices(u32 config, u32 cacheConfig);
void CreateIoResultCache(u32 cacheConfig);
// Leaves the layer without its lock and archive directory: whatever steps it must have stopped
// first. Stepping, asking, syncing and submitting afterwards do nothing.
void ShutdownIoServices();

// The request machine (processor-4 worker only).
void StepIoService();
u32 IsIoServiceBusy();
void RunIoRequestMachine();

// Requests. The submissions fill and return `handleOut`; all zero when the request was refused.
u32 SubmitIoRequest(u32 handleOut, u32 entry, u32 buffer, s32 heap, u32 completion);
u32 SubmitRead(u32 handleOut, u32 path, s32 heap, u32 completion);
// `buffer` must hold the entry padded to whole 2048-byte sectors.
u32 SubmitReadInto(u32 handleOut, u32 path, u32 buffer, u32 completion);
u32 GetArchiveEntrySize(u32 path);
u32 FindIoRequest(u32 handle);
// 0 while the request is being delivered (try again), else 1.
u32 CancelIoRequest(u32 request, u32 force);
u32 RequestIoCancel(u32 request);
// 1 after releasing a Cancelled request, else 0 (nothing changes).
u32 ReleaseCancelledIoRequest(u32 request);
void CancelIoRequestAndWait(u32 request);
u32 CountActiveIoRequests();

// The result cache.
s32 GetIoHeapIndex();
u32 IsIoResultCacheEnabled();
u32 AllocateFromIoHeap(u32 size);
// A request's buffer in `heap` (-2: the I/O heap), 0 when there is no room.
u32 AllocateIoBuffer(u32 size, s32 heap);
// Empties the result cache while the machine cannot run.
void SyncIoServices();

// Logs once that the layer was used after its shutdown (or before its set-up); true then.
bool IoServicesGone(const char* operation);

// RAII for a game Mutex at a console address.
class MutexHold {
 public:
  explicit MutexHold(u32 mutex) : mutex_(mutex) { Mutex::Lock(mutex_); }
  ~MutexHold() { Mutex::Unlock(mutex_); }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  u32 mutex_;
};

inline u32 QueueLock(u32 queue) { return queue + offsetof(IoRequestQueue, lock); }
inline u32 CacheLock(u32 cache) { return cache + offsetof(IoResultCache, lock); }

}  // namespace game
