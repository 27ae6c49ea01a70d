#include <cstring>

#include "console/sysapi/threads.h"
#include "game/core/heap.h"
#include "game/system/file_service.h"
#include "game/system/io_services.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

IoRequestQueue* IoRequestQueueAt(u32 queue) { return guest::View<IoRequestQueue>(queue); }

u32 CountWhere(u32 queue, bool (*test)(u32 state)) {
  u32 count = 0;
  IoRecordPool::FindIf(queue, [&](u32 r) {
    if (test(Request(r)->state)) ++count;
    return false;
  });
  return count;
}

void ZeroHandle(u32 handleOut) {
  if (handleOut != 0) std::memset(guest::HostAddress(handleOut), 0, sizeof(IoRequestHandle));
}

// How long a forced cancel waits for a queued file operation of the current request to finish.
constexpr u32 kQueuedOperationWaitMs = 10000;

// Stops and closes the current request's file. A queued operation is let finish first, so the file
// request is never closed under the service thread; the poll that sees a close or a failed open
// finished has freed it already.
void StopFile(IoRequest& r) {
  const u32 file = r.file;
  if (file == 0) return;
  FileCancelAndWait(file);
  if (IoServiceSettings->useFileThread != 0) {
    s32 poll = FilePoll(file);
    for (u32 waited = 0; poll == 1 && waited < kQueuedOperationWaitMs; ++waited) {
      console::sysapi::Sleep(1);
      poll = FilePoll(file);
    }
    if (poll == 1) {
      zix::SystemLog().error("I/O requests: the file operation on \"{}\" did not finish; its file is left open",
                             r.entry.path);
      return;
    }
    if (r.state == kIoClosePending || (r.state == kIoOpenPending && poll == -1)) return;
  }
  FileClose(file);
}

}  // namespace

u32 IoRequestQueue::Construct(u32 queue, u32 recordCount, u32 heap) {
  IoRecordPool::Construct(queue, recordCount, heap);
  IoRequestQueueAt(queue)->pool.list.classTable = IoRequestQueueTable.address();
  std::memset(guest::HostAddress(QueueLock(queue)), 0, sizeof(Mutex));
  Mutex::Init(QueueLock(queue));
  IoRequestQueueAt(queue)->nextSerial = 0;
  return queue;
}

void IoRequestQueue::DeletingDestructor(u32 queue, u32 flags) {
  Mutex::Release(QueueLock(queue));
  IoRecordPool::DeletingDestructor(queue, flags);
}

u32 IoRequestQueue::Allocate(u32 queue) {
  MutexHold hold(QueueLock(queue));
  const u32 record = IoRecordPool::TakeFreeRecord(queue);
  if (record == 0) return 0;
  IoRequestQueue* q = IoRequestQueueAt(queue);
  Request(record)->serial = q->nextSerial;
  q->nextSerial = static_cast<u16>(q->nextSerial + 1);
  Request(record)->state = kIoQueued;
  return record;
}

u32 IoRequestQueue::NextRunnable(u32 queue) {
  MutexHold hold(QueueLock(queue));
  return IoRecordPool::FindIf(queue, [](u32 r) {
    const u32 state = Request(r)->state;
    return state == kIoQueued || state == kIoCancelIo || state == kIoCancelCleanup;
  });
}

u32 IoRequestQueue::CountQueued(u32 queue) {
  MutexHold hold(QueueLock(queue));
  return CountWhere(queue, [](u32 state) { return state == kIoQueued; });
}

u32 IoRequestQueue::CountBusy(u32 queue) {
  MutexHold hold(QueueLock(queue));
  return CountWhere(queue, [](u32 state) { return state != kIoFree && state != kIoCached; });
}

u32 SubmitIoRequest(u32 handleOut, u32 entry, u32 buffer, s32 heap, u32 completion) {
  ZeroHandle(handleOut);
  if (IoServicesGone("a submission")) return handleOut;
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0) return handleOut;
  // Read before the queue's lock is taken: the cache's lock is never taken inside it.
  const u32 storeInCache = (IsIoResultCacheEnabled() != 0 && heap != GetIoHeapIndex()) ? 1 : 0;
  MutexHold queueHold(QueueLock(queue));
  const u32 r = IoRequestQueue::Allocate(queue);
  if (r == 0) {
    // Refused rather than carried on with no record: the caller sees the all-zero handle.
    zix::SystemLog().error("I/O requests: every record is in use; the read of \"{}\" is refused",
                           guest::View<ArchiveEntryInfo>(entry)->path);
    return handleOut;
  }
  MutexHold requestHold(r);
  IoRequest* q = Request(r);
  q->file = 0;
  q->buffer = buffer;
  q->bufferHeap = heap;
  q->storeInCache = storeInCache;
  std::memcpy(&q->entry, guest::HostAddress(entry), sizeof(ArchiveEntryInfo));
  if (completion != 0) {
    std::memcpy(&q->completion, guest::HostAddress(completion), sizeof(IoCompletion));
  } else {
    std::memset(guest::HostAddress(r + offsetof(IoRequest, completion)), 0, sizeof(IoCompletion));
  }
  if (handleOut != 0) {
    IoRequestHandle* h = guest::View<IoRequestHandle>(handleOut);
    h->key = q->entry.dataPosition.get();
    h->serial = q->serial.get();
  }
  return handleOut;
}

namespace {

u32 SubmitByPath(u32 handleOut, u32 path, u32 buffer, s32 heap, u32 completion) {
  guest::StackFrame frame;
  const u32 entry = frame.Alloc(sizeof(ArchiveEntryInfo));
  if (FindArchiveEntry(path, entry) == 0) {
    // Submitted all the same: the open fails when the request runs, as for the console.
    zix::SystemLog().error("I/O requests: \"{}\" is not in the archive directory",
                           path != 0 ? reinterpret_cast<const char*>(guest::HostAddress(path)) : "");
    std::memset(guest::HostAddress(entry), 0, sizeof(ArchiveEntryInfo));
  }
  return SubmitIoRequest(handleOut, entry, buffer, heap, completion);
}

}  // namespace

u32 SubmitRead(u32 handleOut, u32 path, s32 heap, u32 completion) {
  return SubmitByPath(handleOut, path, 0, heap, completion);
}

u32 SubmitReadInto(u32 handleOut, u32 path, u32 buffer, u32 completion) {
  return SubmitByPath(handleOut, path, buffer, GetHeapIndexOfBlock(buffer), completion);
}

u32 GetArchiveEntrySize(u32 path) {
  guest::StackFrame frame;
  const u32 entry = frame.Alloc(sizeof(ArchiveEntryInfo));
  if (FindArchiveEntry(path, entry) == 0) return 0;
  return guest::View<ArchiveEntryInfo>(entry)->sizeWord * 256u;
}

u32 FindIoRequest(u32 handle) {
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0 || handle == 0) return 0;
  MutexHold hold(QueueLock(queue));
  return IoRecordPool::FindByHandle(queue, handle);
}

u32 CancelIoRequest(u32 request, u32 force) {
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0 || request == 0) return 1;
  MutexHold requestHold(request);
  MutexHold queueHold(QueueLock(queue));
  IoRequest* r = Request(request);
  const u32 state = r->state;
  if (state == kIoFree || state == kIoCached) return 1;
  if (state == kIoComplete) return 0;
  if (force == 0) {
    r->cancelState = kIoCancelRequested;
    if (r->file == 0) {
      r->state = kIoCancelCleanup;
    } else if (state == kIoReadPending && IoServiceSettings->useFileThread == 0) {
      r->state = kIoCancelIo;
    }
    return 1;
  }
  if (*CurrentIoRequest == request) {
    StopFile(*r);
    if (r->buffer != 0 && r->ownsBuffer != 0) FreeHeapBlock(r->buffer, 0);
    *CurrentIoRequest = 0;
  }
  IoRequest::Clear(request);
  IoRecordPool::MoveToBack(queue, request);
  return 1;
}

u32 RequestIoCancel(u32 request) { return CancelIoRequest(request, 0); }

u32 ReleaseCancelledIoRequest(u32 request) {
  if (request == 0) return 0;
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0) return 0;
  MutexHold hold(request);
  {
    MutexHold queueHold(QueueLock(queue));
    if (Request(request)->state != kIoCancelled) return 0;
  }
  CancelIoRequest(request, 1);
  return 1;
}

void CancelIoRequestAndWait(u32 request) {
  while (CancelIoRequest(request, 1) == 0) console::sysapi::Sleep(1);
}

u32 CountActiveIoRequests() {
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0) return 0;
  MutexHold hold(QueueLock(queue));
  return IoRequestQueue::CountQueued(queue) + (*CurrentIoRequest != 0 ? 1 : 0);
}

GUEST_FUNCTION_AUTO(IoRequestQueue::DeletingDestructor);
GUEST_CLASS_TABLE(IoRequestQueueTable, {IoRequestQueue::DeletingDestructor});

}  // namespace game
