#include "game/save/save_data_worker.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "console/sysapi/error_codes.h"
#include "console/sysapi/files.h"
#include "console/sysapi/last_error.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/render/relaxed_word.h"
#include "game/system/utf8.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace sys = console::sysapi;

GUEST_GLOBAL(be<u32>, SaveDataWorkerInstance, guest::kDataSegment);

namespace {

constexpr SaveFileNameTable MakeGameSaveFileNames() {
  SaveFileNameTable t{};
  auto put = [](char* to, const char* text) {
    for (u32 i = 0; text[i] != 0; ++i) to[i] = text[i];
  };
  put(t.rootName, "save");
  put(t.mainFileName, "PROGRESS.SAV");
  // File names: two digits, then the kind's ending. Display names: the number, the prefix (whose
  // first character the listing reads third) and, after a '.', the text the listing shows.
  const char* files[kSaveFileKindCount] = {"%02dRECORD.QR1", "%02dEXTRA.QR2", "%02dSHOT.QR3", "%02dSLOT.QSL"};
  for (u32 k = 0; k < kSaveFileKindCount; ++k) {
    put(t.kinds[k].fileNameFormat, files[k]);
    put(t.kinds[k].displayNameFormat, "%02d%s.%s");
  }
  return t;
}

}  // namespace

GUEST_DATA(SaveFileNameTable, GameSaveFileNames, guest::kDataSegment, MakeGameSaveFileNames());
GUEST_DATA(char[15], SaveDataWorkerName, guest::kDataSegment, "SaveDataWorker");

namespace {

// The localized text that names the main save on the storage devices.
constexpr u32 kMainSaveDisplayStringId = 24998;
// Console values of the file calls.
constexpr u32 kAccessRead = 0x80000000;
constexpr u32 kAccessReadWrite = 0xC0000000;
constexpr u32 kCreateAlways = 2;
constexpr u32 kOpenExisting = 3;
constexpr u32 kFileFlagsNormal = 128;
constexpr u32 kContentFlagsCreateAlways = 2066;
constexpr u32 kContentFlagsOpenExisting = 3;
constexpr u32 kSeekFromStart = 0;
constexpr u32 kSeekFromCurrent = 1;
// The console path of a content's file: "<root name>:\<file>", within 32 characters.
constexpr u32 kContentPathSize = 32;

SaveDataWorker* Self(u32 worker) { return guest::View<SaveDataWorker>(worker); }
u32 LockOf(u32 worker) { return worker + offsetof(SaveDataWorker, lock); }
u32 NameTableOf(u32 worker) { return Self(worker)->nameTable; }
u32 RootNameOf(u32 worker) { return NameTableOf(worker) + offsetof(SaveFileNameTable, rootName); }

void SetStatus(u32 worker, u32 status) { Self(worker)->status = status; }

// The outcome c of a failed open: c on the write side, 13 on the read side.
u32 OpenOutcome(u32 mode, u32 c) { return mode != 0 ? c : kSaveStatusReadDeviceLost; }

bool IsDeviceLost(u32 error) {
  switch (error) {
    case sys::kErrorNotReady:
    case sys::kErrorHandleEof:
    case sys::kErrorMediaChanged:
    case sys::kErrorDeviceNotConnected:
    case sys::kErrorDeviceRemoved:
    case sys::kResultNotReady:
    case sys::kResultMediaChanged: return true;
    default: return false;
  }
}

void ClearDeviceData(u32 worker) { std::memset(static_cast<void*>(&Self(worker)->deviceData), 0, sizeof(sys::XDeviceData)); }
void ClearContentData(u32 worker) { std::memset(static_cast<void*>(&Self(worker)->contentData), 0, sizeof(sys::XContentData)); }
u32 ReadDeviceData(u32 worker) {
  return sys::XamContentGetDeviceData(Self(worker)->deviceId, worker + offsetof(SaveDataWorker, deviceData));
}

// The display name of the main save (its localized text as wide characters) into `wide`.
void MainSaveDisplayName(u32 wide) {
  guest::Store16(wide, 0);
  const u32 table = *LocalizedStringTablePtr;
  if (table == 0) return;
  const u32 text = guest::CallVirtual<u32>(table, kLocalizedStringGetStringSlot, kMainSaveDisplayStringId);
  Utf8ToWide(text, text + kSaveDisplayNameSize * 4, wide, kSaveDisplayNameSize);
}

// Opens (mode 0) or creates (mode non-zero) the content `fileName` and its file; 1, or 0 with
// `status` set.
u32 OpenSaveContent(u32 worker, u32 mode, const char* fileName, u32 displayName, u32 contentFlags, u32 access,
                    u32 creation, u32 fileFlags) {
  SaveDataWorker* w = Self(worker);
  w->writeMode = mode;
  w->openedDirect = 0;
  ClearContentData(worker);
  w->contentData.deviceId = u32{w->deviceId};
  w->contentData.contentType = sys::kContentTypeSavedGame;
  for (u32 i = 0; i < kSaveDisplayNameSize - 1; ++i) {
    const u16 c = guest::Load16(displayName + 2 * i);
    if (c == 0) break;
    w->contentData.displayName[i] = c;
  }
  std::memcpy(w->contentData.fileName, fileName, strnlen(fileName, kSaveFileNameSize));

  const u32 result = sys::XamContentCreateEx(w->userIndex, RootNameOf(worker), worker + offsetof(SaveDataWorker, contentData),
                                             contentFlags, 0, 0, 0);
  if (result == sys::kErrorFileCorrupt && mode == 0) {
    SetStatus(worker, kSaveStatusDamaged);
    sys::XamContentClose(RootNameOf(worker), 0);
    return 0;
  }
  if (result != sys::kErrorSuccess && result != sys::kErrorFileCorrupt) {
    if (result == sys::kErrorPathNotFound) SetStatus(worker, mode != 0 ? kSaveStatusWriteFailed : kSaveStatusMissing);
    else if (result == sys::kErrorAlreadyExists) SetStatus(worker, OpenOutcome(mode, kSaveStatusWriteFailed));
    else if (IsDeviceLost(result)) SetStatus(worker, OpenOutcome(mode, kSaveStatusWriteDeviceLost));
    else SetStatus(worker, mode != 0 ? kSaveStatusWriteFailed : kSaveStatusReadFailed);
    return 0;
  }

  guest::StackFrame frame;
  const u32 path = frame.Alloc(kContentPathSize, 4);
  const std::string text = std::string(guest::View<SaveFileNameTable>(NameTableOf(worker))->rootName,
                                       strnlen(guest::View<SaveFileNameTable>(NameTableOf(worker))->rootName, kSaveRootNameSize)) +
                           ":\\" + sys::kContentDataFileName;
  std::memcpy(guest::HostAddress(path), text.c_str(), text.size() + 1);
  const u32 handle = sys::CreateFile(path, access, 0, 0, creation, fileFlags, 0);
  Self(worker)->fileHandle = handle;
  if (handle != sys::kInvalidHandleValue) return 1;
  const u32 error = sys::GetLastError();
  if (error == sys::kErrorPathNotFound) SetStatus(worker, OpenOutcome(mode, kSaveStatusWriteNoRoom));
  else if (error == sys::kErrorNotReady || error == sys::kErrorMediaChanged || error == sys::kErrorDeviceRemoved)
    SetStatus(worker, OpenOutcome(mode, kSaveStatusWriteDeviceLost));
  else SetStatus(worker, mode != 0 ? kSaveStatusWriteFailed : kSaveStatusReadFailed);
  // The content stays closed: a made one that never got its file is not swapped in.
  sys::XamContentClose(RootNameOf(worker), 0);
  return 0;
}

// Closes the file and the content in work; 1, or 0 with `status` set when the content close failed
// (for any code but 140).
u32 CloseSaveContent(u32 worker, u32 code) {
  SaveDataWorker* w = Self(worker);
  if (w->fileHandle == SaveDataWorker::kNoFile) return 1;
  sys::CloseHandle(w->fileHandle);
  w->fileHandle = SaveDataWorker::kNoFile;
  if (w->openedDirect == 1) return 1;
  if (sys::XamContentClose(RootNameOf(worker), 0) != 0 && code != kSaveRequestCloseIgnoringFailure) {
    SetStatus(worker, w->writeMode != 0 ? kSaveStatusWriteFailed : kSaveStatusReadFailed);
    return 0;
  }
  return 1;
}

u32 WriteSaveFile(u32 worker, u32 buffer, u32 size) {
  guest::StackFrame frame;
  const u32 written = frame.Alloc(4, 4);
  if (sys::WriteFile(Self(worker)->fileHandle, buffer, size, written, 0) != 0 && guest::Load32(written) == size) return 1;
  const u32 error = sys::GetLastError();
  if (error == sys::kErrorMediaChanged || error == sys::kErrorNotReady || error == sys::kErrorDeviceRemoved) {
    SetStatus(worker, kSaveStatusWriteDeviceLost);
  } else if (error == sys::kErrorDiskFull) {
    SetStatus(worker, kSaveStatusWriteNoRoom);
  } else {
    SetStatus(worker, kSaveStatusWriteFailed);
  }
  return 0;
}

u32 ReadSaveFile(u32 worker, u32 buffer, u32 size) {
  guest::StackFrame frame;
  const u32 read = frame.Alloc(4, 4);
  guest::Store32(read, 0);
  if (sys::ReadFile(Self(worker)->fileHandle, buffer, size, read, 0) != 0) {
    if (guest::Load32(read) == size) return 1;
    // What was read is not what was asked for: the file is damaged.
    zix::AppLog().warn("Save data: {} holds {} bytes where {} were asked for; it is damaged",
                       Self(worker)->contentData.fileName, guest::Load32(read), size);
    SetStatus(worker, kSaveStatusDamaged);
    return 0;
  }
  const u32 error = sys::GetLastError();
  if (error == sys::kErrorDiskCorrupt) SetStatus(worker, kSaveStatusDamaged);
  else if (error == sys::kErrorNotReady || error == sys::kErrorMediaChanged || error == sys::kErrorDeviceRemoved)
    SetStatus(worker, kSaveStatusReadDeviceLost);
  else SetStatus(worker, kSaveStatusReadFailed);
  return 0;
}

u32 SeekSaveFile(u32 worker, u32 method, s32 distance) {
  if (sys::SetFilePointerEx(Self(worker)->fileHandle, distance, 0, method) != 0) return 1;
  const u32 mode = Self(worker)->writeMode;
  const u32 error = sys::GetLastError();
  if (error == sys::kErrorDiskFull) SetStatus(worker, mode != 0 ? kSaveStatusWriteNoRoom : kSaveStatusReadFailed);
  else if (error == sys::kErrorMediaChanged) SetStatus(worker, mode != 0 ? kSaveStatusWriteDeviceLost : kSaveStatusReadDeviceLost);
  else SetStatus(worker, mode != 0 ? kSaveStatusWriteFailed : kSaveStatusReadFailed);
  return 0;
}

void DeleteSaveContent(u32 worker, u32 code) {
  CloseSaveContent(worker, code);
  const u32 result = sys::XamContentDelete(Self(worker)->userIndex, worker + offsetof(SaveDataWorker, contentData), 0);
  if (result == sys::kErrorSuccess) SetStatus(worker, kSaveStatusDeleted);
  else if (IsDeviceLost(result) && result != sys::kErrorHandleEof) SetStatus(worker, kSaveStatusDeleteDeviceLost);
  else SetStatus(worker, kSaveStatusDeleteFailed);
}

void FindMainSave(u32 worker) {
  ClearDeviceData(worker);
  ClearContentData(worker);
  SaveDataWorker* w = Self(worker);
  guest::StackFrame frame;
  const u32 words = frame.Alloc(12, 4);  // buffer size, handle, count
  const u32 created = sys::XamContentCreateEnumerator(w->userIndex, w->deviceId, sys::kContentTypeSavedGame, 0,
                                                      kEnumeratedContentCount, words, words + 4);
  if (created != 0) {
    SetStatus(worker, created == sys::kResultInvalidArgument ? kSaveStatusListingRefused : kSaveStatusListingFailed);
    return;
  }
  const u32 handle = guest::Load32(words + 4);
  Self(worker)->enumCount = 0;
  const u32 listed = sys::XamEnumerate(handle, 0, worker + offsetof(SaveDataWorker, enumBuffer),
                                       kEnumeratedContentCount * sizeof(sys::XContentData), words + 8, 0);
  if (listed != 0) {
    SetStatus(worker, listed == sys::kErrorNoMoreFiles ? kSaveStatusMainNotFound : kSaveStatusListingFailed);
  } else {
    SetStatus(worker, kSaveStatusMainNotFound);
    const u32 count = std::min<u32>(guest::Load32(words + 8), kEnumeratedContentCount);
    Self(worker)->enumCount = count;
    const char* mainName = guest::View<SaveFileNameTable>(NameTableOf(worker))->mainFileName;
    for (u32 i = 0; i < count; ++i) {
      const sys::XContentData& record = Self(worker)->enumBuffer[i];
      if (strncmp(record.fileName, mainName, kSaveFileNameSize) == 0) {
        SetStatus(worker, kSaveStatusMainFound);
        Self(worker)->contentData = record;
        break;
      }
    }
  }
  sys::CloseHandle(handle);
  if (ReadDeviceData(worker) != 0) SetStatus(worker, kSaveStatusListingFailed);
}

void WriteMainSave(u32 worker, u32 code) {
  guest::StackFrame frame;
  const u32 display = frame.Alloc(kSaveDisplayNameSize * 2, 4);
  MainSaveDisplayName(display);
  const char* mainName = guest::View<SaveFileNameTable>(NameTableOf(worker))->mainFileName;
  const std::string name(mainName, strnlen(mainName, kSaveFileNameSize));
  if (OpenSaveContent(worker, 1, name.c_str(), display, kContentFlagsCreateAlways, kAccessReadWrite, kCreateAlways,
                      kFileFlagsNormal) == 0) {
    return;
  }
  if (WriteSaveFile(worker, Self(worker)->writeBuffer, Self(worker)->writeSize) != 0) {
    if (CloseSaveContent(worker, code) != 0) SetStatus(worker, kSaveStatusWritten);
  } else {
    const u32 failed = Self(worker)->status;
    // The content is dropped at the close; a failed write answers with its own status.
    if (CloseSaveContent(worker, code) == 0) SetStatus(worker, failed);
  }
}

void ReadMainSave(u32 worker, u32 code) {
  guest::StackFrame frame;
  const u32 display = frame.Alloc(kSaveDisplayNameSize * 2, 4);
  MainSaveDisplayName(display);
  const char* mainName = guest::View<SaveFileNameTable>(NameTableOf(worker))->mainFileName;
  const std::string name(mainName, strnlen(mainName, kSaveFileNameSize));
  if (OpenSaveContent(worker, 0, name.c_str(), display, kContentFlagsOpenExisting, kAccessRead, kOpenExisting,
                      kFileFlagsNormal) != 0) {
    if (ReadSaveFile(worker, Self(worker)->readBuffer, Self(worker)->readSize) != 0) {
      if (CloseSaveContent(worker, code) != 0) SetStatus(worker, kSaveStatusRead);
    } else {
      CloseSaveContent(worker, code);
    }
  }
  if (Self(worker)->status == kSaveStatusMissing && ReadDeviceData(worker) != 0) SetStatus(worker, kSaveStatusReadFailed);
}

void RefreshDeviceData(u32 worker) {
  SetStatus(worker, kSaveStatusDeviceSelected);
  if (ReadDeviceData(worker) != 0) SetStatus(worker, kSaveStatusNoUsableDevice);
}

void CloseSaveFile(u32 worker, u32 code) {
  const u32 closed = CloseSaveContent(worker, code);
  Self(worker)->fileNumber = -1;
  if (closed != 0 && code != kSaveRequestCloseIgnoringFailure) {
    SetStatus(worker, Self(worker)->writeMode != 0 ? kSaveStatusWritten : kSaveStatusRead);
  }
}

}  // namespace

u64 ContentBytesForData(u64 bytes) {
  constexpr u64 kMiB = 1 << 20;
  return (sys::XContentCalculateSize(bytes, 0) + kMiB - 1) / kMiB * kMiB;
}

u32 ContentMiBForData(u64 bytes) { return static_cast<u32>(ContentBytesForData(bytes) >> 20); }

u32 SaveDataWorker::Construct(u32 worker, u32 descriptor) {
  Thread::Construct(worker, descriptor);
  SaveDataWorker* w = Self(worker);
  w->thread.classTable = SaveDataWorkerTable.address();
  w->lock.held = 0;
  w->lock.initialised = 0;
  Mutex::Init(LockOf(worker));
  w = Self(worker);
  w->nameTable = 0;
  w->pending = 0;
  w->status = 0;
  w->writeBuffer = 0;
  w->writeSize = 0;
  w->readBuffer = 0;
  w->readSize = 0;
  w->requiredBytes = 0;
  w->deviceId = 0;
  ClearDeviceData(worker);
  w->enumCount = 0;
  w->fileList = 0;
  w->seekOffset = 0;
  w->fileSize = 0;
  w->slotStatusRecord = 0;
  w->fileNumber = -1;
  w->fileHandle = kNoFile;
  w->writeMode = 0;
  w->openedDirect = 0;
  *SaveDataWorkerInstance = worker;
  return worker;
}

void SaveDataWorker::Destruct(u32 worker) {
  Self(worker)->thread.classTable = SaveDataWorkerTable.address();
  if (*SaveDataWorkerInstance == worker) *SaveDataWorkerInstance = 0;
  Mutex::Release(LockOf(worker));
  Thread::Destruct(worker);
}

void SaveDataWorker::DeletingDestructor(u32 worker, u32 flags) {
  Destruct(worker);
  if ((flags & 1) != 0) FreeHeapBlock(worker, 1);
}

void SaveDataWorker::StopAndJoin(u32 worker) {
  const u32 handle = Self(worker)->thread.handle;
  if (handle == 0) return;
  // A thread never resumed runs now only to see the stop request.
  console::sysapi::ResumeThread(handle);
  JoinEngineThread(handle, "save-data worker");
  Self(worker)->thread.handle = 0;
  zix::AppLog().info("Save-data worker: joined");
}

u32 SaveDataWorker::PostRequest(u32 worker, u32 code, u32 userIndex) {
  if (worker == 0) return 0;
  Mutex::Lock(LockOf(worker));
  u32 posted = 0;
  if (AcquireLoad(Self(worker)->pending) == 0) {
    Self(worker)->requestCode = code;
    Self(worker)->userIndex = userIndex;
    ReleaseStore(Self(worker)->pending, 1);
    posted = 1;
  }
  Mutex::Unlock(LockOf(worker));
  return posted;
}

void SaveDataWorker::RunRequest(u32 worker, u32 code) {
  SetStatus(worker, kSaveStatusRunning);
  switch (code) {
    case kSaveRequestFindMain: FindMainSave(worker); break;
    case kSaveRequestWriteMain:
    case kSaveRequestWriteMainAgain: WriteMainSave(worker, code); break;
    case kSaveRequestReadMain:
    case kSaveRequestReadMainAgain: ReadMainSave(worker, code); break;
    case kSaveRequestRefreshDevice: RefreshDeviceData(worker); break;
    case kSaveRequestSeekForward:
    case kSaveRequestSeekTo:
      if (SeekSaveFile(worker, code == kSaveRequestSeekForward ? kSeekFromCurrent : kSeekFromStart,
                       Self(worker)->seekOffset) != 0) {
        SetStatus(worker, kSaveStatusRead);
      }
      break;
    case kSaveRequestWriteKind1:
    case kSaveRequestWriteKind3:
    case kSaveRequestWriteKind4:
      if (WriteSaveFile(worker, Self(worker)->writeBuffer, Self(worker)->writeSize) != 0) {
        SetStatus(worker, kSaveStatusWritten);
      }
      break;
    case kSaveRequestReadKind1:
    case kSaveRequestReadKind3:
    case kSaveRequestReadKind4:
      if (ReadSaveFile(worker, Self(worker)->readBuffer, Self(worker)->readSize) != 0) SetStatus(worker, kSaveStatusRead);
      break;
    case kSaveRequestCloseKind1:
    case kSaveRequestCloseKind2:
    case kSaveRequestCloseKind3:
    case kSaveRequestCloseKind4:
    case kSaveRequestCloseIgnoringFailure: CloseSaveFile(worker, code); break;
    case kSaveRequestDeleteKind2:
    case kSaveRequestDeleteKind4: DeleteSaveContent(worker, code); break;
    default: break;  // 105 and codes outside 100..140 do nothing
  }
}

u32 SaveDataWorker::ThreadMain(u32 worker) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  zix::AppLog().info("Save-data worker: started");
  for (;;) {
    if (IsEngineStopRequested() != 0) break;
    // The requesters poll `pending` without the lock: it hands the request and its result over.
    if (AcquireLoad(Self(worker)->pending) == 0) {
      console::sysapi::Sleep(kIdleSleepMs);
      continue;
    }
    const u32 code = Self(worker)->requestCode;
    if (code >= kFirstSaveRequest && code <= kLastSaveRequest) RunRequest(worker, code);
    else SetStatus(worker, kSaveStatusRunning);
    Mutex::Lock(LockOf(worker));
    ReleaseStore(Self(worker)->pending, 0);
    Mutex::Unlock(LockOf(worker));
  }
  zix::AppLog().info("Save-data worker: stopped");
  return 0;
}

void SaveDataWorker::SetWriteBuffer(u32 worker, u32 buffer, u32 size) {
  Self(worker)->writeBuffer = buffer;
  Self(worker)->writeSize = size;
}
void SaveDataWorker::SetReadBuffer(u32 worker, u32 buffer, u32 size) {
  Self(worker)->readBuffer = buffer;
  Self(worker)->readSize = size;
}
void SaveDataWorker::SetRequiredBytes(u32 worker, u64 bytes) { Self(worker)->requiredBytes = bytes; }
u32 SaveDataWorker::GetDeviceId(u32 worker) { return Self(worker)->deviceId; }
void SaveDataWorker::SetDeviceId(u32 worker, u32 id) { Self(worker)->deviceId = id; }
u64 SaveDataWorker::GetDeviceFreeBytes(u32 worker) { return Self(worker)->deviceData.freeBytes; }
u32 SaveDataWorker::GetContentData(u32 worker) { return worker + offsetof(SaveDataWorker, contentData); }
void SaveDataWorker::SetFileNumber(u32 worker, s32 number) { Self(worker)->fileNumber = number; }
void SaveDataWorker::SetSeekOffset(u32 worker, s32 offset) { Self(worker)->seekOffset = offset; }

u32 CreateSaveDataWorker(u32 descriptor, u32 nameTable) {
  const u32 worker = OperatorNew(sizeof(SaveDataWorker));
  if (worker == 0) {
    zix::AppLog().error("Save-data worker: no room for it");
    return 0;
  }
  SaveDataWorker::Construct(worker, descriptor);
  Self(worker)->nameTable = nameTable;
  return worker;
}

GUEST_FUNCTION_AUTO(SaveDataWorker::ThreadMain);
GUEST_FUNCTION_AUTO(SaveDataWorker::DeletingDestructor);
GUEST_CLASS_TABLE(SaveDataWorkerTable, {SaveDataWorker::DeletingDestructor});

void SetSaveWorkerLaunchExtra(u32 worker, u32 value) {
  if (worker != 0) SaveDataWorker::SetDeviceId(worker, value);
}

u32 GetSaveWorkerUserBlock(u32 worker) {
  return worker != 0 ? worker + static_cast<u32>(offsetof(SaveDataWorker, deviceData)) : 0;
}

}  // namespace game
