// The asynchronous archive I/O layer's records: one request (queued or cached), its states, the
// completion record a caller hands in, the 8-byte handle that names a request, and the record
// pool that both the request queue and the result cache are built on.
#pragma once

#include "game/core/mutex.h"
#include "game/system/archive_index.h"
#include "game/system/node_list.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// Stored in the records and tested by the request handles' users, so the numbers are fixed.
enum IoRequestState : u32 {
  kIoFree = 0,
  kIoQueued = 1,
  kIoOpenPending = 2,
  kIoSeek = 3,
  kIoSeekPending = 4,
  kIoRead = 5,
  kIoReadPending = 6,
  kIoClose = 7,
  kIoClosePending = 8,
  kIoComplete = 9,
  kIoCached = 11,
  kIoCancelIo = 13,
  kIoCancelPending = 14,
  kIoCancelCleanup = 15,
  kIoCancelled = 16,
  kIoOpenFailed = 17,
  kIoSeekFailed = 18,
  kIoReadFailed = 19,
  kIoCloseFailed = 20,
  kIoDiscError = 21,
};

// cancelState values.
inline constexpr u32 kIoCancelNone = 0;
inline constexpr u32 kIoFileOpen = 1;
inline constexpr u32 kIoCancelRequested = 2;

// bufferHeap value selecting the I/O heap.
inline constexpr s32 kIoHeapSelector = -2;

// The caller's completion: callback(buffer, byte count, context); the last two words are carried.
struct IoCompletion {
  /*0x00*/ be<u32> callback;
  /*0x04*/ be<u32> context;
  /*0x08*/ be<u32> carried[2];
};
GUEST_SIZE(IoCompletion, 16);

struct IoRequestHandle {
  /*0x00*/ be<u32> key;  // the entry's data position
  /*0x04*/ be<u16> serial;
  /*0x06*/ be<u16> zero;
};
GUEST_SIZE(IoRequestHandle, 8);

struct IoRequest {
  /*0x00*/ Mutex lock;
  /*0x24*/ ArchiveEntryInfo entry;
  /*0x4C*/ IoCompletion completion;
  /*0x5C*/ be<u32> file;
  /*0x60*/ be<u32> buffer;
  /*0x64*/ be<u32> state;
  /*0x68*/ be<u32> cancelState;
  /*0x6C*/ be<s32> bufferHeap;
  /*0x70*/ be<u16> serial;
  /*0x72*/ u8 readTries;  // reads issued again because the file was gone; bounded
  /*0x73*/ u8 pad_73;
  /*0x74*/ be<u32> storeInCache;
  /*0x78*/ be<u32> ownsBuffer;

  // Every field but the lock to zero (state Free).
  static void Clear(u32 request);
  static u32 ByteCount(u32 request);
  // The sectors a read covers: the byte count padded to whole sectors.
  static u32 SectorCount(u32 request);
};
GUEST_OFFSET(IoRequest, entry, 0x24);
GUEST_OFFSET(IoRequest, completion, 0x4C);
GUEST_OFFSET(IoRequest, file, 0x5C);
GUEST_OFFSET(IoRequest, state, 0x64);
GUEST_OFFSET(IoRequest, serial, 0x70);
GUEST_SIZE(IoRequest, 0x7C);

// A fixed array of records kept in a node list whose order is the pool's order. The operations
// take no lock: the caller holds the derived object's lock.
struct IoRecordPool {
  /*0x00*/ NodeList list;
  /*0x20*/ be<u32> records;  // the array, as many as the list has nodes

  // The list's nodes come from `heap`; the records from the calling thread's heap.
  static u32 Construct(u32 pool, u32 recordCount, u32 heap);
  static void Destruct(u32 pool);
  static void DeletingDestructor(u32 pool, u32 flags);

  // The first Free or Cached record in list order, cleared; 0 when there is none.
  static u32 TakeFreeRecord(u32 pool);
  // The first record in list order that `handle` names, or 0.
  static u32 FindByHandle(u32 pool, u32 handle);
  static void MoveToBack(u32 pool, u32 record);
  static void MoveToFront(u32 pool, u32 record);
  // The record of the last node, 0 for an empty pool.
  static u32 Oldest(u32 pool);
  // Calls `visit(record)` in list order until it returns true; that record, or 0.
  template <typename Visit>
  static u32 FindIf(u32 pool, Visit visit);
  template <typename Visit>
  static u32 FindIfFromBack(u32 pool, Visit visit);
};
GUEST_OFFSET(IoRecordPool, records, 0x20);
GUEST_SIZE(IoRecordPool, 0x24);

extern guest::ClassTable IoRecordPoolTable;

inline IoRequest* Request(u32 request) { return guest::View<IoRequest>(request); }

template <typename Visit>
u32 IoRecordPool::FindIf(u32 pool, Visit visit) {
  for (u32 node = guest::View<IoRecordPool>(pool)->list.first; node != 0;) {
    const NodeListNode* n = guest::View<NodeListNode>(node);
    if (visit(static_cast<u32>(n->value))) return n->value;
    node = n->next;
  }
  return 0;
}

template <typename Visit>
u32 IoRecordPool::FindIfFromBack(u32 pool, Visit visit) {
  for (u32 node = guest::View<IoRecordPool>(pool)->list.last; node != 0;) {
    const NodeListNode* n = guest::View<NodeListNode>(node);
    if (visit(static_cast<u32>(n->value))) return n->value;
    node = n->previous;
  }
  return 0;
}

}  // namespace game
