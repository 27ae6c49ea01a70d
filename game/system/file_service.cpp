#include "game/system/file_service.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "runtime/base/byte_order.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/kernel/console_range.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>, FileServiceInstance, guest::kDataSegment);

namespace {

using console::sysapi::kInvalidHandleValue;
using console::sysapi::kAccessRead;
using console::sysapi::kAccessReadWrite;
using console::sysapi::kShareRead;
using console::sysapi::kOpenExisting;
using console::sysapi::kOpenAlways;

// Platform open parameters.
constexpr u32 kAttributesOverlapped = 0x40000000;
constexpr u32 kAttributesUnbuffered = 0x60000000;

// The service thread wakes this often to look for queued work.
constexpr u32 kServiceSleepMs = 8;
// A waiting cancel looks at the phase this often.
constexpr u32 kCancelPollMs = 1;
// The service thread reads its stop word every kServiceSleepMs; one that has not ended after this
// long is stuck in a platform call, and the title cannot shut down cleanly past it.
constexpr u32 kStopTimeoutMs = 5000;
constexpr u32 kStopFailureCode = 0x46530001;

// The service thread's descriptor values (console-image data). Its body is short and keeps no
// large locals, so 64 KiB of stack is ample; one step above normal priority lets it take queued
// work while the frame's threads are busy, which it leaves at once for its I/O.
constexpr u32 kServiceStackSize = 0x10000;
constexpr u32 kServiceProcessor = 2;
constexpr s32 kServicePriority = 1;

GUEST_DATA(char[18], FileServiceEventName, guest::kDataSegment, "FileServiceThread");

// A thread descriptor names its start routine and its event's name by console address, which are
// known only once the function table and the data segment are laid out.
class ServiceThreadDescriptor final : public guest::ImageDatum {
 public:
  ServiceThreadDescriptor()
      : ImageDatum("FileServiceThreadDescriptor", guest::kDataSegment, sizeof(ThreadDescriptor), 4) {}

  bool Write(u8* dest, std::string* error) const override {
    const u32 start = guest::FunctionAddress(&FileService::Run);
    if (start == 0) {
      if (error != nullptr) *error = "FileServiceThreadDescriptor: FileService::Run is not registered";
      return false;
    }
    const u32 words[5] = {kServiceStackSize, start, kServiceProcessor, static_cast<u32>(kServicePriority),
                          FileServiceEventName.address()};
    for (u32 i = 0; i < 5; ++i) guest::StoreBigEndian(dest + 4 * i, words[i]);
    return true;
  }
};
ServiceThreadDescriptor g_serviceThreadDescriptor;

FileRequest* FileRequestAt(u32 request) { return guest::View<FileRequest>(request); }
FileService* Service(u32 service) { return guest::View<FileService>(service); }
u32 RequestLockOf(u32 request) { return request + offsetof(FileRequest, lock); }
u32 RequestAt(u32 service, u32 index) { return guest::Load32(Service(service)->requests + 4 * index); }

class RequestLock {
 public:
  explicit RequestLock(u32 request) : lock_(RequestLockOf(request)) { Mutex::Lock(lock_); }
  ~RequestLock() { Mutex::Unlock(lock_); }
  RequestLock(const RequestLock&) = delete;
  RequestLock& operator=(const RequestLock&) = delete;

 private:
  u32 lock_;
};

bool HasFile(u32 request) {
  const u32 handle = FileRequestAt(request)->handle;
  return handle != 0 && handle != kInvalidHandleValue;
}

// The length of the path at `path`, or kFilePathCapacity when it does not fit the path field
// (terminator included) or is not console memory.
u32 PathLength(u32 path) {
  for (u32 i = 0; i < kFilePathCapacity; ++i) {
    if (!zix::kernel::IsAccessibleRange(path + i, 1)) return kFilePathCapacity;
    if (guest::Load8(path + i) == 0) return i;
  }
  return kFilePathCapacity;
}

u64 FileOffset(const FileRequest& r) {
  return (static_cast<u64>(r.overlapped.offsetHigh) << 32) | r.overlapped.offset;
}

void SetFileOffset(FileRequest& r, u64 offset) {
  r.overlapped.offset = static_cast<u32>(offset);
  r.overlapped.offsetHigh = static_cast<u32>(offset >> 32);
}

u32 Instance() { return *FileServiceInstance; }

}  // namespace

guest::ImageDatum& FileServiceThreadDescriptor = g_serviceThreadDescriptor;

// ---- Requests ----

u32 FileRequest::Construct(u32 request) {
  FileRequestAt(request)->lock.held = 0;
  FileRequestAt(request)->lock.initialised = 0;
  Mutex::Init(RequestLockOf(request));
  FileRequestAt(request)->classTable = FileRequestTable.address();
  Reset(request);
  return request;
}

void FileRequest::DeletingDestructor(u32 request, u32 flags) {
  // A file still open when the service goes away is closed rather than left to the end of the process.
  if (HasFile(request)) CloseNow(request);
  Mutex::Release(RequestLockOf(request));
  if ((flags & 1) != 0) FreeHeapBlock(request, 1);
}

void FileRequest::Reset(u32 request) {
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  u8* const first = reinterpret_cast<u8*>(&r->handle);
  std::memset(first, 0, sizeof(FileRequest) - offsetof(FileRequest, handle));
}

u32 FileRequest::IsFree(u32 request) {
  RequestLock lock(request);
  return FileRequestAt(request)->inUse == 0 ? 1 : 0;
}

void FileRequest::SetOpenParams(u32 request, u32 path, u32 access, u32 shareMode, u32 disposition, u32 attributes) {
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  // The caller has checked that the path fits, terminator included.
  const u32 length = std::min(PathLength(path), kFilePathCapacity - 1);
  std::memcpy(r->path, guest::HostAddress(path), length);
  r->path[length] = '\0';
  r->access = access;
  r->shareMode = shareMode;
  r->disposition = disposition;
  r->attributes = attributes;
}

void FileRequest::Queue(u32 request, u32 operation) {
  FileRequest* r = FileRequestAt(request);
  r->operation = operation;
  r->state = kFileStateQueued;
  r->result = 0;
}

u32 FileRequest::OpenNow(u32 request) {
  RequestLock lock(request);
  const u32 path = request + offsetof(FileRequest, path);
  const FileRequest* r = FileRequestAt(request);
  const u32 handle = console::sysapi::CreateFile(path, r->access, r->shareMode, 0, r->disposition, r->attributes, 0);
  FileRequestAt(request)->handle = handle;
  if (handle == kInvalidHandleValue) return 0;
  FileRequestAt(request)->sizeLow = console::sysapi::GetFileSize(handle, request + offsetof(FileRequest, sizeHigh));
  return 1;
}

void FileRequest::SetReadParams(u32 request, u32 buffer, u32 bytes, u32 chunkSize) {
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  r->buffer = buffer;
  r->byteCount = bytes;
  r->chunkSize = chunkSize;
  r->remaining = bytes;
  // A cancel belongs to the read it was made for; a new read starts without one.
  r->cancel = 0;
}

u32 FileRequest::ReadNow(u32 request) {
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  r->phase = kFilePhaseInFlight;
  r->overlapped.event = request + offsetof(FileRequest, transferred);
  const u32 issued = console::sysapi::ReadFileEx(r->handle, r->buffer, r->byteCount,
                                                 request + offsetof(FileRequest, overlapped),
                                                 guest::FunctionAddress(&FileRequest::ReadDone));
  if (issued == 0) {
    // No completion will come: sleeping for one would never end.
    zix::SystemLog().error("File service: reading {} bytes of \"{}\" was refused", static_cast<u32>(r->byteCount),
                           r->path);
    r->transferred = 0;
    r->phase = kFilePhaseDone;
    return 0;
  }
  while (console::sysapi::SleepExResult(console::sysapi::kInfinite, 1) != console::sysapi::kWaitIoCompletion) {
  }
  FileRequestAt(request)->phase = kFilePhaseDone;
  return 1;
}

void FileRequest::ReadDone(u32 /*error*/, u32 bytes, u32 overlapped) {
  guest::Store32(guest::Load32(overlapped + offsetof(console::sysapi::Overlapped, event)), bytes);
}

u32 FileRequest::IssueChunk(u32 request) {
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  // Buffered files are read in chunks too, so that a queued read of one completes.
  const u32 chunk = std::min<u32>(r->remaining, r->chunkSize);
  r->remaining = r->remaining - chunk;
  r->phase = kFilePhaseInFlight;
  r->overlapped.event = request;
  const u32 issued = console::sysapi::ReadFileEx(r->handle, r->buffer + r->transferred, chunk,
                                                 request + offsetof(FileRequest, overlapped),
                                                 guest::FunctionAddress(&FileRequest::ChunkDone));
  if (issued == 0) {
    // No completion will come; the read ends here as failed.
    zix::SystemLog().error("File service: reading {} bytes of \"{}\" at {} was refused", chunk, r->path,
                           FileOffset(*r));
    r->result = -1;
    r->state = kFileStateComplete;
    r->phase = kFilePhaseDone;
    return 0;
  }
  r->state = kFileStateTaken;
  return 1;
}

void FileRequest::ChunkDone(u32 error, u32 bytes, u32 overlapped) {
  const u32 request = guest::Load32(overlapped + offsetof(console::sysapi::Overlapped, event));
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  if (r->cancel != 0) {
    r->phase = kFilePhaseNone;
    r->result = -1;
    r->state = kFileStateComplete;
    return;
  }
  r->transferred = r->transferred + bytes;
  // Reaching the end of the file ends a read that asked for more; any other error, or no progress
  // while bytes remain, fails it (issuing the chunk again would not get further).
  const bool atEnd = error == console::sysapi::kErrorHandleEof;
  const bool stalled = r->remaining != 0 && (error != 0 || bytes == 0);
  if ((error != 0 && !atEnd) || stalled) {
    zix::SystemLog().error("File service: a chunk of \"{}\" at {} ended with error {} after {} bytes", r->path,
                           FileOffset(*r), error, bytes);
    r->result = -1;
    r->state = kFileStateComplete;
    r->phase = kFilePhaseDone;
    return;
  }
  if (r->remaining != 0) {
    SetFileOffset(*r, FileOffset(*r) + bytes);
    r->operation = kFileOperationRead;
    r->result = 0;
    r->state = kFileStateQueued;
  } else {
    r->result = 1;
    r->state = kFileStateComplete;
    r->phase = kFilePhaseDone;
  }
}

u32 FileRequest::RequestCancel(u32 request) {
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  if (r->operation == kFileOperationRead && (r->state == kFileStateQueued || r->state == kFileStateTaken)) {
    r->cancel = 1;
    return 1;
  }
  return 0;
}

void FileRequest::CloseNow(u32 request) {
  RequestLock lock(request);
  console::sysapi::CloseHandle(FileRequestAt(request)->handle);
  FileRequestAt(request)->handle = 0;
}

// ---- The service ----

u32 FileService::Construct(u32 service, u32 descriptor) {
  Thread::Construct(service, descriptor);
  FileService* s = Service(service);
  s->thread.classTable = FileServiceTable.address();
  s->lock.held = 0;
  s->lock.initialised = 0;
  Mutex::Init(service + offsetof(FileService, lock));
  Service(service)->stop = 0;
  const u32 requests = OperatorNewArray(kFileRequestCount * 4);
  Service(service)->requests = requests;
  if (requests == 0) {
    zix::SystemLog().error("File service: no memory for its {} requests", kFileRequestCount);
    Service(service)->requestCount = 0;
  } else {
    for (u32 i = 0; i < kFileRequestCount; ++i) {
      u32 request = OperatorNew(sizeof(FileRequest));
      if (request != 0) FileRequest::Construct(request);
      guest::Store32(requests + 4 * i, request);
    }
    Service(service)->requestCount = kFileRequestCount;
  }
  *FileServiceInstance = service;
  return service;
}

void FileService::Destruct(u32 service) {
  const u32 lock = service + offsetof(FileService, lock);
  Mutex::Lock(lock);
  Service(service)->stop = 1;
  Mutex::Unlock(lock);
  if (const u32 handle = Service(service)->thread.handle; handle != 0) {
    // A thread never resumed runs now only to read its stop word.
    console::sysapi::ResumeThread(handle);
    if (console::sysapi::WaitForSingleObject(handle, kStopTimeoutMs) != console::sysapi::kWaitObject0) {
      zix::SystemLog().error("File service: its thread (id {}) did not end within {} ms",
                             static_cast<u32>(Service(service)->thread.threadId), kStopTimeoutMs);
      zix::kernel::KeBugCheck(kStopFailureCode);
    }
  }
  Service(service)->thread.classTable = FileServiceTable.address();
  if (*FileServiceInstance == service) *FileServiceInstance = 0;
  if (const u32 requests = Service(service)->requests; requests != 0) {
    for (u32 i = 0, count = Service(service)->requestCount; i < count; ++i) {
      if (const u32 request = RequestAt(service, i); request != 0) FileRequest::DeletingDestructor(request, 1);
    }
    FreeHeapBlock(requests, 2);
  }
  Service(service)->requests = 0;
  Service(service)->requestCount = 0;
  Mutex::Release(lock);
  Thread::Destruct(service);
}

void FileService::DeletingDestructor(u32 service, u32 flags) {
  Destruct(service);
  if ((flags & 1) != 0) FreeHeapBlock(service, 1);
}

u32 FileService::Run(u32 service) {
  while (RunOnce(service) != 0) {
  }
  return 0;
}

u32 FileService::RunOnce(u32 service) {
  // Chunk completions run here, and their arrival ends the sleep early.
  console::sysapi::SleepExResult(kServiceSleepMs, 1);
  const u32 lock = service + offsetof(FileService, lock);
  Mutex::Lock(lock);
  // The service's own stop, or the engine's at the end of the title.
  const bool stop = Service(service)->stop != 0 || IsEngineStopRequested() != 0;
  Mutex::Unlock(lock);
  if (stop) return 0;
  ServeQueuedRequest(service);
  return 1;
}

u32 FileService::ServeQueuedRequest(u32 service) {
  const u32 request = TakeQueuedRequest(service);
  if (request == 0) return 0;
  RequestLock held(request);
  FileRequest* r = FileRequestAt(request);
  switch (static_cast<u32>(r->operation)) {
    case kFileOperationOpen:
      if (r->cancel != 0) {
        r->result = -1;
      } else {
        const u32 opened = FileRequest::OpenNow(request);
        FileRequestAt(request)->result = opened != 0 ? 1 : -1;
      }
      FileRequestAt(request)->state = kFileStateComplete;
      break;
    case kFileOperationRead:
      if (r->cancel != 0) {
        // Cancelled while waiting for its next chunk: no transfer is left in flight.
        r->result = -1;
        r->state = kFileStateComplete;
        r->phase = kFilePhaseNone;
      } else {
        FileRequest::IssueChunk(request);
      }
      break;
    case kFileOperationClose:
      if (HasFile(request)) FileRequest::CloseNow(request);
      FileRequestAt(request)->result = 1;
      FileRequestAt(request)->state = kFileStateComplete;
      break;
    default:
      break;
  }
  return 1;
}

u32 FileService::AcquireRequest(u32 service) {
  for (u32 i = 0, count = Service(service)->requestCount; i < count; ++i) {
    const u32 request = RequestAt(service, i);
    if (request == 0) continue;
    RequestLock lock(request);
    if (FileRequestAt(request)->inUse == 0) {
      FileRequestAt(request)->inUse = 1;
      return request;
    }
  }
  return 0;
}

u32 FileService::TakeQueuedRequest(u32 service) {
  for (u32 i = 0, count = Service(service)->requestCount; i < count; ++i) {
    const u32 request = RequestAt(service, i);
    if (request == 0) continue;
    RequestLock lock(request);
    if (FileRequestAt(request)->state == kFileStateQueued) {
      FileRequestAt(request)->state = kFileStateTaken;
      return request;
    }
  }
  return 0;
}

u32 FileService::Open(u32 service, u32 path, u32 flags, u32 /*ignored*/, u32 queued) {
  if (PathLength(path) >= kFilePathCapacity) {
    zix::SystemLog().error("File service: the path at {:08X} is not a text of fewer than {} characters", path,
                           kFilePathCapacity);
    return 0;
  }
  const u32 request = AcquireRequest(service);
  if (request == 0) {
    zix::SystemLog().warn("File service: all {} files are open; \"{}\" is not opened", kFileRequestCount,
                          guest::View<const char>(path));
    return 0;
  }
  const bool buffered = (flags & kFileOpenBuffered) != 0;
  RequestLock lock(request);
  FileRequest::SetOpenParams(request, path, (flags & kFileOpenWriteMask) != 0 ? kAccessReadWrite : kAccessRead,
                             kShareRead, buffered ? kOpenAlways : kOpenExisting,
                             buffered ? kAttributesOverlapped : kAttributesUnbuffered);
  if (queued != 0) {
    FileRequest::Queue(request, kFileOperationOpen);
    return request;
  }
  if (FileRequest::OpenNow(request) == 0) {
    FileRequest::Reset(request);
    return 0;
  }
  return request;
}

u32 FileService::Read(u32 /*service*/, u32 request, u32 buffer, u32 bytes, u32 queued) {
  RequestLock lock(request);
  if (!HasFile(request)) return 0;
  FileRequest::SetReadParams(request, buffer, bytes, kFileChunkSize);
  if (queued != 0) {
    FileRequest::Queue(request, kFileOperationRead);
    return 1;
  }
  return FileRequest::ReadNow(request);
}

void FileService::Close(u32 /*service*/, u32 request, u32 queued) {
  RequestLock lock(request);
  if (queued != 0) {
    FileRequest::Queue(request, kFileOperationClose);
    return;
  }
  if (HasFile(request)) FileRequest::CloseNow(request);
  FileRequest::Reset(request);
}

u32 FileService::Cancel(u32 /*service*/, u32 request, u32 noWait) {
  const u32 lock = RequestLockOf(request);
  Mutex::Lock(lock);
  const u32 phase = FileRequestAt(request)->phase;
  if (phase == kFilePhaseDone) {
    Mutex::Unlock(lock);
    return 1;
  }
  if (phase != kFilePhaseInFlight) {
    Mutex::Unlock(lock);
    return 0;
  }
  if (noWait != 0) {
    FileRequestAt(request)->cancel = 1;
    Mutex::Unlock(lock);
    return 1;
  }
  const u32 marked = FileRequest::RequestCancel(request);
  Mutex::Unlock(lock);
  if (marked == 0) return 0;
  for (;;) {
    console::sysapi::SleepExResult(kCancelPollMs, 1);
    Mutex::Lock(lock);
    const u32 now = FileRequestAt(request)->phase;
    Mutex::Unlock(lock);
    if (now == kFilePhaseNone || now == kFilePhaseDone) return 1;
  }
}

u32 FileService::Seek(u32 /*service*/, u32 request, u32 offsetLow, u32 offsetHigh, u32 /*method*/, u32 queued) {
  RequestLock lock(request);
  if (!HasFile(request)) return 0;
  FileRequest* r = FileRequestAt(request);
  r->overlapped.offset = offsetLow;
  r->overlapped.offsetHigh = offsetHigh;
  if (queued != 0) {
    r->result = 1;
    r->state = kFileStateComplete;
  }
  return 1;
}

u32 FileService::ClearTransferred(u32 /*service*/, u32 request) {
  RequestLock lock(request);
  if (!HasFile(request)) return 0;
  FileRequestAt(request)->transferred = 0;
  return 1;
}

u32 FileService::GetSize(u32 /*service*/, u32 request, u32 highOut) {
  RequestLock lock(request);
  if (!HasFile(request)) return 0;
  if (highOut != 0) guest::Store32(highOut, FileRequestAt(request)->sizeHigh);
  return FileRequestAt(request)->sizeLow;
}

u32 FileService::Poll(u32 /*service*/, u32 request, u32 resultOut) {
  RequestLock lock(request);
  FileRequest* r = FileRequestAt(request);
  if (r->state != kFileStateComplete || resultOut == 0) return 0;
  const s32 result = r->result;
  guest::Store32(resultOut, static_cast<u32>(result));
  if ((r->operation == kFileOperationOpen && result == -1) || r->operation == kFileOperationClose) {
    FileRequest::Reset(request);
  }
  return 1;
}

u32 FileService::GetPhase(u32 /*service*/, u32 request) {
  RequestLock lock(request);
  if (!HasFile(request)) return kFilePhaseNoFile;
  return std::min<u32>(FileRequestAt(request)->phase, kFilePhaseNoFile);
}

// ---- The file API ----

namespace {

// The service and the file an API call works on; no service or a null file makes the call fail.
bool Usable(u32 file) { return file != 0 && Instance() != 0; }

// A seek by sector: sectors past 4 GiB carry into the high word rather than wrapping.
s32 SeekSectors(u32 file, u32 sector, u32 offsetHigh, u32 method, u32 queued) {
  if (!Usable(file)) return -1;
  const u64 low = static_cast<u64>(sector) * kFileSectorSize;
  const u32 high = offsetHigh + static_cast<u32>(low >> 32);
  return FileService::Seek(Instance(), file, static_cast<u32>(low), high, method <= 2 ? method : 0, queued) != 0 ? 0
                                                                                                            : -1;
}

// The byte count of `sectors` sectors; false (logged) when it does not fit one read.
bool SectorBytes(u32 sectors, u32* bytes) {
  const u64 total = static_cast<u64>(sectors) * kFileSectorSize;
  if (total > 0xFFFFFFFFull) {
    zix::SystemLog().error("File service: a read of {} sectors is larger than one read can be", sectors);
    return false;
  }
  *bytes = static_cast<u32>(total);
  return true;
}

}  // namespace

u32 FileOpen(u32 path, u32 flags, u32 ignored) {
  return Instance() != 0 ? FileService::Open(Instance(), path, flags, ignored, 0) : 0;
}

u32 FileOpenAsync(u32 path, u32 flags, u32 ignored) {
  return Instance() != 0 ? FileService::Open(Instance(), path, flags, ignored, 1) : 0;
}

s32 FileSeekSectors(u32 file, u32 sector, u32 offsetHigh, u32 method) {
  return SeekSectors(file, sector, offsetHigh, method, 0);
}

s32 FileSeekSectorsAsync(u32 file, u32 sector, u32 offsetHigh, u32 method) {
  return SeekSectors(file, sector, offsetHigh, method, 1);
}

u32 FileReadSectors(u32 file, u32 buffer, u32 sectors) {
  u32 bytes = 0;
  if (!Usable(file) || !SectorBytes(sectors, &bytes)) return 0;
  if (FileService::Read(Instance(), file, buffer, bytes, 0) == 0) return 0;
  const u64 size = FileService::GetSize(Instance(), file, 0);
  return static_cast<u32>((size + kFileSectorSize - 1) / kFileSectorSize);
}

s32 FileReadSectorsAsync(u32 file, u32 buffer, u32 sectors) {
  u32 bytes = 0;
  if (!Usable(file) || !SectorBytes(sectors, &bytes)) return -1;
  FileService::ClearTransferred(Instance(), file);
  return FileService::Read(Instance(), file, buffer, bytes, 1) != 0 ? 0 : -1;
}

s32 FileClose(u32 file) {
  if (Usable(file)) FileService::Close(Instance(), file, 0);
  return 0;
}

s32 FileCloseAsync(u32 file) {
  if (Usable(file)) FileService::Close(Instance(), file, 1);
  return 0;
}

s32 FileCancelAndWait(u32 file) {
  if (Usable(file)) FileService::Cancel(Instance(), file, 0);
  return 0;
}

s32 FileCancel(u32 file) {
  if (Usable(file)) FileService::Cancel(Instance(), file, 1);
  return 0;
}

s32 FilePoll(u32 file) {
  if (!Usable(file)) return -1;
  guest::StackFrame frame;
  const u32 result = frame.Alloc(4);
  if (FileService::Poll(Instance(), file, result) == 0) return 1;
  return static_cast<s32>(guest::Load32(result)) == 1 ? 0 : -1;
}

u32 FileGetSize(u32 file, u32 highOut) { return Usable(file) ? FileService::GetSize(Instance(), file, highOut) : 0; }

u32 FileGetPhase(u32 file) { return Usable(file) ? FileService::GetPhase(Instance(), file) : kFilePhaseNoFile; }

u32 FileGetSizeByPath(u32 path, u32 highOut, u32 lowOut) {
  if (Instance() == 0) return 0;
  const u32 file = FileService::Open(Instance(), path, kFileOpenRead, 0, 0);
  if (file == 0) return 0;
  const u32 low = FileService::GetSize(Instance(), file, highOut);
  if (lowOut != 0) guest::Store32(lowOut, low);
  FileService::Close(Instance(), file, 0);
  return 1;
}

GUEST_FUNCTION_AUTO(FileRequest::DeletingDestructor);
GUEST_FUNCTION_AUTO(FileRequest::ReadDone);
GUEST_FUNCTION_AUTO(FileRequest::ChunkDone);
GUEST_FUNCTION_AUTO(FileService::DeletingDestructor);
GUEST_FUNCTION_AUTO(FileService::Run);
GUEST_CLASS_TABLE(FileRequestTable, {FileRequest::DeletingDestructor});
GUEST_CLASS_TABLE(FileServiceTable, {FileService::DeletingDestructor});

}  // namespace game
