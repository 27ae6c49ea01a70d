// The file service: the game's only way to read its data files. It owns 512 requests; a request is
// at once an open file (the caller's file is the request's address) and the record of one
// operation on it. Operations run on the caller's thread or are queued to the service's own
// thread, which wakes every 8 ms and carries out the first queued request. Queued reads move at
// most 4 MiB per platform call. Positions and counts of the file API are in 2048-byte sectors.
#pragma once

#include "console/sysapi/files.h"
#include "game/core/mutex.h"
#include "game/system/thread.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kFileSectorSize = 2048;
inline constexpr u32 kFileRequestCount = 512;
inline constexpr u32 kFileChunkSize = 0x400000;
inline constexpr u32 kFilePathCapacity = 260;

// Queued operations.
inline constexpr u32 kFileOperationOpen = 256;
inline constexpr u32 kFileOperationRead = 257;
inline constexpr u32 kFileOperationClose = 258;

// Request states.
inline constexpr u32 kFileStateIdle = 0;
inline constexpr u32 kFileStateQueued = 1;
inline constexpr u32 kFileStateTaken = 2;
inline constexpr u32 kFileStateComplete = 3;

// Transfer phases; kFilePhaseNoFile is what the phase query answers without an open file.
inline constexpr u32 kFilePhaseNone = 0;
inline constexpr u32 kFilePhaseInFlight = 1;
inline constexpr u32 kFilePhaseDone = 2;
inline constexpr u32 kFilePhaseNoFile = 3;

// Open flags: 2 buffered access (open always), 8 or 0x10 read and write; the game passes 4.
inline constexpr u32 kFileOpenBuffered = 0x02;
inline constexpr u32 kFileOpenRead = 0x04;
inline constexpr u32 kFileOpenWriteMask = 0x18;

struct FileRequest {
  /*0x000*/ be<u32> classTable;  // deleting destructor
  /*0x004*/ Mutex lock;
  /*0x028*/ be<u32> handle;  // 0 without a file; 0xFFFFFFFF after a failed queued open
  /*0x02C*/ char path[kFilePathCapacity];
  /*0x130*/ be<u32> access;
  /*0x134*/ be<u32> shareMode;
  /*0x138*/ be<u32> disposition;
  /*0x13C*/ be<u32> attributes;
  /*0x140*/ be<u32> sizeHigh;
  /*0x144*/ be<u32> sizeLow;
  /*0x148*/ be<u32> buffer;
  /*0x14C*/ be<u32> byteCount;
  /*0x150*/ be<u32> transferred;
  // Its last word carries the completion's context: the request, or the transferred word.
  /*0x154*/ console::sysapi::Overlapped overlapped;
  /*0x168*/ be<u32> chunkSize;
  /*0x16C*/ be<u32> remaining;
  /*0x170*/ be<u32> operation;
  /*0x174*/ be<u32> state;
  /*0x178*/ be<s32> result;  // 0 pending, 1 success, -1 failure
  /*0x17C*/ be<u32> phase;
  /*0x180*/ be<u32> cancel;
  /*0x184*/ be<u32> inUse;

  static u32 Construct(u32 request);
  static void DeletingDestructor(u32 request, u32 flags);
  // Clears everything but the lock and the table: the request is free.
  static void Reset(u32 request);
  static u32 IsFree(u32 request);
  static void SetOpenParams(u32 request, u32 path, u32 access, u32 shareMode, u32 disposition, u32 attributes);
  // The caller holds the lock.
  static void Queue(u32 request, u32 operation);
  // 1 when the file opened (its size read), else 0.
  static u32 OpenNow(u32 request);
  static void SetReadParams(u32 request, u32 buffer, u32 bytes, u32 chunkSize);
  // The whole read in one platform call on the calling thread. 1, or 0 when the platform refused it.
  static u32 ReadNow(u32 request);
  // Issues the next chunk of a queued read on the service thread.
  static u32 IssueChunk(u32 request);
  // Marks a queued or taken read to be abandoned: 1, else 0.
  static u32 RequestCancel(u32 request);
  static void CloseNow(u32 request);
  // Completion routines: (error code, bytes, overlapped record).
  static void ReadDone(u32 error, u32 bytes, u32 overlapped);
  static void ChunkDone(u32 error, u32 bytes, u32 overlapped);
};
GUEST_OFFSET(FileRequest, handle, 0x28);
GUEST_OFFSET(FileRequest, overlapped, 0x154);
GUEST_OFFSET(FileRequest, inUse, 0x184);
GUEST_SIZE(FileRequest, 0x188);

struct FileService {
  /*0x00*/ Thread thread;
  /*0x10*/ Mutex lock;
  /*0x34*/ be<u32> requests;  // kFileRequestCount request addresses, 0 where one could not be allocated
  /*0x38*/ be<u32> requestCount;
  /*0x3C*/ be<u32> stop;  // set under the lock when the service is destroyed; the thread then ends

  static u32 Construct(u32 service, u32 descriptor);
  // Stops and joins the thread, then deletes the requests.
  static void Destruct(u32 service);
  static void DeletingDestructor(u32 service, u32 flags);
  // The service thread's start routine; returns once the service is being destroyed.
  static u32 Run(u32 service);
  // One pass of the loop: the 8 ms alertable sleep, then at most one queued request. 0 once the
  // service is to stop (nothing is taken then), else 1.
  static u32 RunOnce(u32 service);
  // Takes the first queued request and carries out its step: 1, or 0 when none was queued.
  static u32 ServeQueuedRequest(u32 service);

  static u32 AcquireRequest(u32 service);
  static u32 TakeQueuedRequest(u32 service);
  static u32 Open(u32 service, u32 path, u32 flags, u32 ignored, u32 queued);
  static u32 Read(u32 service, u32 request, u32 buffer, u32 bytes, u32 queued);
  static void Close(u32 service, u32 request, u32 queued);
  static u32 Cancel(u32 service, u32 request, u32 noWait);
  static u32 Seek(u32 service, u32 request, u32 offsetLow, u32 offsetHigh, u32 method, u32 queued);
  static u32 ClearTransferred(u32 service, u32 request);
  static u32 GetSize(u32 service, u32 request, u32 highOut);
  static u32 Poll(u32 service, u32 request, u32 resultOut);
  static u32 GetPhase(u32 service, u32 request);
};
GUEST_OFFSET(FileService, lock, 0x10);
GUEST_OFFSET(FileService, requests, 0x34);
GUEST_SIZE(FileService, 0x40);

// The program's file service, 0 when there is none.
extern guest::Global<be<u32>> FileServiceInstance;

// The service thread's descriptor (the start-up's thread descriptor 8).
extern guest::ImageDatum& FileServiceThreadDescriptor;

extern guest::ClassTable FileRequestTable;
extern guest::ClassTable FileServiceTable;

// The file API over the program's service. A file is a request address; 0 is never a file.
u32 FileOpen(u32 path, u32 flags, u32 ignored);
u32 FileOpenAsync(u32 path, u32 flags, u32 ignored);
s32 FileSeekSectors(u32 file, u32 sector, u32 offsetHigh, u32 method);
s32 FileSeekSectorsAsync(u32 file, u32 sector, u32 offsetHigh, u32 method);
// On success the file's size in whole sectors (not the count read); 0 on failure.
u32 FileReadSectors(u32 file, u32 buffer, u32 sectors);
s32 FileReadSectorsAsync(u32 file, u32 buffer, u32 sectors);
s32 FileClose(u32 file);
s32 FileCloseAsync(u32 file);
s32 FileCancelAndWait(u32 file);
s32 FileCancel(u32 file);
// 1 pending, 0 completed with success, -1 completed with failure.
s32 FilePoll(u32 file);
u32 FileGetSize(u32 file, u32 highOut);
u32 FileGetPhase(u32 file);
// 1 when the file opened (the given out words written), else 0 (nothing written).
u32 FileGetSizeByPath(u32 path, u32 highOut, u32 lowOut);

}  // namespace game
