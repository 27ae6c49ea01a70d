#include <string>

#include "console/sysapi/disc_error.h"
#include "console/sysapi/threads.h"
#include "game/core/heap.h"
#include "game/system/file_service.h"
#include "game/system/io_services.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

// The file service's open flags for reading, and the word its open ignores.
constexpr u32 kArchiveOpenFlags = kFileOpenRead;
constexpr u32 kArchiveOpenIgnored = 0x1FF;
// A read finding no open file is issued again this often before it counts as failed.
constexpr u8 kReadTries = 3;

bool Queued() { return IoServiceSettings->useFileThread != 0; }

// States change under the queue lock too: the pool operations read every record's state under it.
void SetState(IoRequest& r, u32 state) {
  MutexHold hold(QueueLock(*IoRequestQueueInstance));
  r.state = state;
}

bool CancelRequested(const IoRequest& r) { return r.cancelState == kIoCancelRequested; }

std::string ArchiveName(const IoRequest& r) {
  return r.entry.node != 0 ? std::string(guest::View<DirectoryNode>(r.entry.node)->name) : std::string("(no archive)");
}

// Ends the current request under the queue lock.
void EndCurrent(u32 queue) {
  MutexHold hold(QueueLock(queue));
  *CurrentIoRequest = 0;
}

[[noreturn]] void DiscError(IoRequest& r, u32 retryState, const char* step) {
  // Only the retry state is kept; the message never returns, so no other error state runs.
  SetState(r, retryState);
  console::sysapi::ShowDiscErrorAndExit(0, ArchiveName(r), step);
}

enum class Next { kContinue, kEnd };

// The whole start holds the cache's lock; the state is set after it is left, as the queue's lock
// is never taken inside the cache's (a submission takes them the other way round).
Next Begin(u32 request) {
  IoRequest& r = *Request(request);
  const u32 cache = *IoResultCacheInstance;
  const u32 path = r.entry.node;  // the node's first field is its archive file's name
  u32 next = kIoOpenPending;
  {
    MutexHold cacheHold(cache != 0 ? CacheLock(cache) : request);
    if (cache != 0 && IoResultCache::Lookup(cache, request) != 0) {
      next = kIoComplete;
    } else if (path == 0) {
      // Not in the directory (logged at submission): the open has nothing to open.
      next = kIoOpenFailed;
    } else {
      if (r.buffer == 0) {
        r.buffer = AllocateIoBuffer(IoRequest::ByteCount(request), r.bufferHeap);
        r.ownsBuffer = r.buffer != 0 ? 1 : 0;
      }
      if (r.buffer == 0) {
        // Nothing to read into: no file is opened, and the owner releases the cancelled request.
        zix::SystemLog().error("I/O requests: no buffer of {} bytes in heap {} for \"{}\"; the request is cancelled",
                               IoRequest::ByteCount(request), static_cast<s32>(r.bufferHeap), r.entry.path);
        next = kIoCancelCleanup;
      } else {
        r.file = Queued() ? FileOpenAsync(path, kArchiveOpenFlags, kArchiveOpenIgnored)
                          : FileOpen(path, kArchiveOpenFlags, kArchiveOpenIgnored);
        next = r.file != 0 ? kIoOpenPending : kIoOpenFailed;
      }
    }
  }
  SetState(r, next);
  if (next == kIoOpenPending) r.cancelState = kIoFileOpen;
  return next == kIoOpenFailed ? Next::kEnd : Next::kContinue;
}

void Deliver(u32 queue, u32 request) {
  IoRequest& r = *Request(request);
  const u32 cache = *IoResultCacheInstance;
  if (r.storeInCache != 0 && cache != 0) IoResultCache::Store(cache, request);
  {
    MutexHold hold(QueueLock(queue));
    IoRecordPool::MoveToBack(queue, request);
  }
  if (const u32 callback = r.completion.callback; callback != 0) {
    guest::Call<void>(callback, r.buffer.get(), IoRequest::ByteCount(request), r.completion.context.get());
  }
  // Cleared under the queue lock, so the record is not handed out while it is being cleared.
  MutexHold hold(QueueLock(queue));
  IoRequest::Clear(request);
  *CurrentIoRequest = 0;
}

Next Run(u32 queue, u32 request, u32 state) {
  IoRequest& r = *Request(request);
  const bool queued = Queued();
  switch (state) {
    case kIoQueued:
      return Begin(request);
    case kIoOpenPending: {
      const s32 poll = queued ? FilePoll(r.file) : 0;
      if (poll == 1) return Next::kEnd;
      if (poll == -1) {
        // A failed queued open is freed by the poll.
        r.file = 0;
        SetState(r, kIoOpenFailed);
        return Next::kEnd;
      }
      SetState(r, kIoSeek);
      return Next::kContinue;
    }
    case kIoSeek:
      if (CancelRequested(r)) {
        SetState(r, kIoCancelIo);
        return Next::kEnd;
      }
      if (queued) {
        FileSeekSectorsAsync(r.file, r.entry.dataPosition, 0, 0);
      } else {
        FileSeekSectors(r.file, r.entry.dataPosition, 0, 0);
      }
      SetState(r, kIoSeekPending);
      return Next::kContinue;
    case kIoSeekPending: {
      const s32 poll = queued ? FilePoll(r.file) : 0;
      if (poll == 1) return Next::kEnd;
      SetState(r, poll == -1 ? kIoSeekFailed : kIoRead);
      return poll == -1 ? Next::kEnd : Next::kContinue;
    }
    case kIoRead:
      if (CancelRequested(r)) {
        SetState(r, kIoCancelIo);
        return Next::kEnd;
      }
      if (queued) {
        FileReadSectorsAsync(r.file, r.buffer, IoRequest::SectorCount(request));
      } else {
        FileReadSectors(r.file, r.buffer, IoRequest::SectorCount(request));
      }
      SetState(r, kIoReadPending);
      return Next::kContinue;
    case kIoReadPending:
      if (!queued) {
        const u32 phase = FileGetPhase(r.file);
        if (phase == kFilePhaseDone) {
          SetState(r, kIoClose);
          return Next::kContinue;
        }
        if (phase == kFilePhaseNoFile) {
          // Issued again in the next step, a bounded number of times.
          r.readTries = static_cast<u8>(r.readTries + 1);
          SetState(r, r.readTries >= kReadTries ? kIoReadFailed : kIoRead);
        }
        return Next::kEnd;
      } else {
        const s32 poll = FilePoll(r.file);
        if (poll == 0) SetState(r, kIoClose);
        if (poll == -1) SetState(r, kIoReadFailed);
        return Next::kEnd;
      }
    case kIoClose:
      if (queued) {
        FileCloseAsync(r.file);
      } else {
        // Closed and freed at once: the record forgets it, so nothing closes it twice.
        FileClose(r.file);
        r.file = 0;
      }
      SetState(r, kIoClosePending);
      return Next::kEnd;
    case kIoClosePending:
      if (queued) {
        // Waits for the close to finish even when a cancel came meanwhile: the poll that sees it
        // finished frees the file request.
        const s32 poll = FilePoll(r.file);
        if (poll == 1) return Next::kEnd;
        r.file = 0;
        if (CancelRequested(r)) {
          SetState(r, kIoCancelCleanup);
          return Next::kEnd;
        }
        if (poll == -1) {
          SetState(r, kIoCloseFailed);
          return Next::kEnd;
        }
      }
      SetState(r, kIoComplete);
      return Next::kContinue;
    case kIoComplete:
      if (CancelRequested(r)) {
        SetState(r, kIoCancelIo);
        return Next::kEnd;
      }
      Deliver(queue, request);
      return Next::kEnd;
    case kIoCancelIo: {
      if (r.file == 0) {
        SetState(r, kIoCancelCleanup);
        return Next::kEnd;
      }
      const u32 phase = FileGetPhase(r.file);
      if (phase == kFilePhaseInFlight) {
        if (queued) {
          FileCancelAndWait(r.file);
        } else {
          FileCancel(r.file);
        }
        SetState(r, kIoCancelPending);
      } else if (phase == kFilePhaseNoFile) {
        SetState(r, kIoCancelCleanup);  // the cleanup frees the file request
      } else {
        SetState(r, kIoClose);
      }
      return Next::kEnd;
    }
    case kIoCancelPending: {
      const u32 phase = FileGetPhase(r.file);
      if (phase == kFilePhaseNone || phase == kFilePhaseDone) SetState(r, kIoCancelCleanup);
      return Next::kEnd;
    }
    case kIoCancelCleanup:
      // A file still held here has no operation in flight: close it so its request is freed.
      if (r.file != 0) FileClose(r.file);
      r.file = 0;
      SetState(r, kIoCancelled);
      if (r.buffer != 0 && r.ownsBuffer != 0) {
        FreeHeapBlock(r.buffer, 0);
        r.buffer = 0;
      }
      EndCurrent(queue);
      return Next::kEnd;
    case kIoOpenFailed:
      DiscError(r, kIoQueued, "opening");
    case kIoSeekFailed:
      DiscError(r, kIoSeek, "the seek");
    case kIoReadFailed:
      DiscError(r, kIoRead, "the read");
    case kIoCloseFailed:
      DiscError(r, kIoClose, "the close");
    case kIoDiscError:
      DiscError(r, kIoDiscError, "reading");
    default:
      return Next::kEnd;
  }
}

}  // namespace

void RunIoRequestMachine() {
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0) return;
  u32 request = 0;
  {
    MutexHold hold(QueueLock(queue));
    if (*CurrentIoRequest == 0) *CurrentIoRequest = IoRequestQueue::NextRunnable(queue);
    request = *CurrentIoRequest;
  }
  if (request == 0) return;
  MutexHold requestHold(request);
  {
    // A forced cancel may have ended it before its lock was ours.
    MutexHold hold(QueueLock(queue));
    if (*CurrentIoRequest != request) return;
  }
  for (;;) {
    const u32 state = Request(request)->state;
    if (state < kIoQueued || state > kIoDiscError) return;
    if (Run(queue, request, state) == Next::kEnd) return;
  }
}

void StepIoService() {
  if (IoServicesGone("a step")) return;
  MutexHold hold(*IoServiceLock);
  RunIoRequestMachine();
}

u32 IsIoServiceBusy() {
  if (IoServicesGone("a busy check")) return 0;
  MutexHold serviceHold(*IoServiceLock);
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0) return 0;
  MutexHold hold(QueueLock(queue));
  if (*CurrentIoRequest != 0) return 1;
  return IoRequestQueue::CountBusy(queue) != 0 ? 1 : 0;
}

}  // namespace game
