// The save-data worker: the one thread that does the game's storage work. The save tasks on the main
// game thread fill its parameters, post one request code at a time and poll `pending`; the worker
// runs the request and leaves a small status value. It reads the engine stop request at every wake
// and is joined at shutdown.
#pragma once

#include "console/sysapi/content.h"
#include "game/core/mutex.h"
#include "game/system/thread.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSaveRootNameSize = 13;
inline constexpr u32 kSaveFileNameSize = 42;
inline constexpr u32 kSaveDisplayNameSize = 128;
inline constexpr u32 kSaveFileKindCount = 4;
inline constexpr u32 kEnumeratedContentCount = 70;

// The names of the game's save content: the root name a content is opened under, the main save
// file, and for each of the four kinds of numbered file a file-name and a display-name format.
struct SaveFileKindNames {
  char fileNameFormat[kSaveFileNameSize];
  char displayNameFormat[kSaveDisplayNameSize];
};
struct SaveFileNameTable {
  /*0x000*/ char rootName[kSaveRootNameSize];
  /*0x00D*/ char mainFileName[kSaveFileNameSize];
  /*0x037*/ SaveFileKindNames kinds[kSaveFileKindCount];
};
GUEST_OFFSET(SaveFileNameTable, kinds, 0x37);
GUEST_SIZE(SaveFileNameTable, 0x2DF);

// Request codes.
enum SaveRequest : u32 {
  kSaveRequestFindMain = 100,
  kSaveRequestWriteMain = 101,
  kSaveRequestWriteMainAgain = 102,
  kSaveRequestReadMain = 103,
  kSaveRequestReadMainAgain = 104,
  kSaveRequestNothing = 105,
  kSaveRequestRefreshDevice = 109,
  kSaveRequestSeekForward = 110,
  kSaveRequestSeekTo = 111,
  kSaveRequestCloseKind1 = 115,
  kSaveRequestWriteKind1 = 116,
  kSaveRequestReadKind1 = 117,
  kSaveRequestCloseKind2 = 121,
  kSaveRequestDeleteKind2 = 124,
  kSaveRequestCloseKind3 = 128,
  kSaveRequestWriteKind3 = 129,
  kSaveRequestReadKind3 = 130,
  kSaveRequestCloseKind4 = 134,
  kSaveRequestWriteKind4 = 135,
  kSaveRequestReadKind4 = 136,
  kSaveRequestDeleteKind4 = 137,
  kSaveRequestCloseIgnoringFailure = 140,
  kFirstSaveRequest = 100,
  kLastSaveRequest = 140,
};

// Status values.
enum SaveStatus : u32 {
  kSaveStatusRunning = 0,
  kSaveStatusMainFound = 1,
  kSaveStatusMainNotFound = 2,
  kSaveStatusListingFailed = 3,
  kSaveStatusListingRefused = 4,
  kSaveStatusWritten = 5,
  kSaveStatusWriteFailed = 6,
  kSaveStatusWriteDeviceLost = 7,
  kSaveStatusWriteNoRoom = 8,
  kSaveStatusRead = 9,
  kSaveStatusReadFailed = 10,
  kSaveStatusDamaged = 11,
  kSaveStatusMissing = 12,
  kSaveStatusReadDeviceLost = 13,
  kSaveStatusDeleted = 15,
  kSaveStatusDeleteFailed = 16,
  kSaveStatusDeleteDeviceLost = 17,
  kSaveStatusDeviceSelected = 18,
  kSaveStatusNoDeviceChosen = 19,
  kSaveStatusNoUsableDevice = 20,
};

struct SaveDataWorker {
  /*0x0000*/ Thread thread;
  /*0x0010*/ Mutex lock;  // guards requestCode, userIndex and pending
  /*0x0034*/ be<u32> nameTable;
  /*0x0038*/ be<u32> requestCode;
  /*0x003C*/ be<u32> pending;
  /*0x0040*/ be<u32> status;
  /*0x0044*/ be<u32> userIndex;
  /*0x0048*/ be<s32> fileNumber;
  /*0x004C*/ be<u32> writeBuffer;
  /*0x0050*/ be<u32> writeSize;
  /*0x0054*/ be<u32> readBuffer;
  /*0x0058*/ be<u32> readSize;
  /*0x005C*/ u8 pad_5C[4];
  /*0x0060*/ be<u64> requiredBytes;
  /*0x0068*/ be<u32> deviceId;
  /*0x006C*/ u8 pad_6C[4];
  /*0x0070*/ console::sysapi::XDeviceData deviceData;
  /*0x00C0*/ console::sysapi::XContentData enumBuffer[kEnumeratedContentCount];
  /*0x54F8*/ be<u32> enumCount;
  /*0x54FC*/ console::sysapi::XContentData contentData;
  /*0x5630*/ be<u32> fileHandle;
  /*0x5634*/ be<u32> writeMode;
  /*0x5638*/ be<u32> fileList;
  /*0x563C*/ char displayText[kSaveDisplayNameSize];
  /*0x56BC*/ be<u32> prefixFlag;
  /*0x56C0*/ be<u32> prefixVariant;
  /*0x56C4*/ be<u32> directAccess;
  /*0x56C8*/ be<u32> openedDirect;
  /*0x56CC*/ be<s32> seekOffset;
  /*0x56D0*/ be<u32> fileSize;
  /*0x56D4*/ be<u32> slotStatusRecord;

  static constexpr u32 kNoFile = 0xFFFFFFFF;
  // How long the idle worker sleeps between looks at `pending`.
  static constexpr u32 kIdleSleepMs = 16;

  // Sets the worker up (thread suspended, created from `descriptor`) and publishes it.
  static u32 Construct(u32 worker, u32 descriptor);
  // Unpublishes the worker; the thread was stopped and joined beforehand (StopAndJoin).
  static void Destruct(u32 worker);
  static void DeletingDestructor(u32 worker, u32 flags);
  // After RequestEngineStop: waits for the thread to end and closes its handle.
  static void StopAndJoin(u32 worker);

  // 1 when the request was posted; 0 while another is pending (nothing changes) or without a worker.
  static u32 PostRequest(u32 worker, u32 code, u32 userIndex);
  // Runs one request on the calling thread (the worker's): `status` is left as its result.
  static void RunRequest(u32 worker, u32 code);
  // The thread body; returns once the engine stop request is seen.
  static u32 ThreadMain(u32 worker);

  static void SetWriteBuffer(u32 worker, u32 buffer, u32 size);
  static void SetReadBuffer(u32 worker, u32 buffer, u32 size);
  static void SetRequiredBytes(u32 worker, u64 bytes);
  static u32 GetDeviceId(u32 worker);
  static void SetDeviceId(u32 worker, u32 id);
  static u64 GetDeviceFreeBytes(u32 worker);
  static u32 GetContentData(u32 worker);
  static void SetFileNumber(u32 worker, s32 number);
  static void SetSeekOffset(u32 worker, s32 offset);
};
GUEST_OFFSET(SaveDataWorker, lock, 0x10);
GUEST_OFFSET(SaveDataWorker, requiredBytes, 0x60);
GUEST_OFFSET(SaveDataWorker, deviceId, 0x68);
GUEST_OFFSET(SaveDataWorker, deviceData, 0x70);
GUEST_OFFSET(SaveDataWorker, enumBuffer, 0xC0);
GUEST_OFFSET(SaveDataWorker, contentData, 0x54FC);
GUEST_OFFSET(SaveDataWorker, fileHandle, 0x5630);
GUEST_OFFSET(SaveDataWorker, slotStatusRecord, 0x56D4);
GUEST_SIZE(SaveDataWorker, 0x56D8);

// The size that content holding `bytes` bytes of data takes on a device, in whole MiB: as bytes,
// and as a count of MiB.
u64 ContentBytesForData(u64 bytes);
u32 ContentMiBForData(u64 bytes);

// Makes the worker in the calling thread's current heap from `descriptor`, with `nameTable`, its
// thread suspended; 0 (nothing published) when there is no room.
u32 CreateSaveDataWorker(u32 descriptor, u32 nameTable);

// What the start-up hands on through the worker. A relaunch carries the storage device the game
// used before: it becomes the selected device (`deviceId`); nothing without a worker.
void SetSaveWorkerLaunchExtra(u32 worker, u32 value);
// The block the start-up hands the platform provider when the user's storage is known: the selected
// device's data (`deviceData`); 0 without a worker.
u32 GetSaveWorkerUserBlock(u32 worker);

extern guest::Global<be<u32>> SaveDataWorkerInstance;
extern guest::ClassTable SaveDataWorkerTable;
// The game's names of its save content.
extern guest::Constant<SaveFileNameTable> GameSaveFileNames;

}  // namespace game
