#include "game/system/file_cache_control.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/sysapi/file_cache.h"
#include "game/core/heap.h"
#include "game/system/file_service.h"
#include "game/system/file_stream.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

GUEST_GLOBAL(be<u32>, FileCacheControlInstance, guest::kDataSegment);
GUEST_DATA(FileCacheSettings, DefaultFileCacheSettings, guest::kDataSegment,
           FileCacheSettings{{0x100000C0, 0x4000, 0, 2, 0, 0, 0}});

namespace {

FileCacheControl* Control(u32 control) { return guest::View<FileCacheControl>(control); }
u32 ControlLockOf(u32 control) { return control + offsetof(FileCacheControl, lock); }

// One read of a whole file through a stream: the buffer (kind 0, 16-byte aligned, rounded up to
// whole sectors) and the file's size; false when any step fails.
bool ReadWholeFile(u32 path, u32 writeThrough, u32* buffer, u64* size) {
  guest::StackFrame frame;
  const u32 stream = frame.Alloc(sizeof(FileStream));
  const u32 sizeWord = frame.Alloc(8);
  const u32 bytesRead = frame.Alloc(4);
  FileStream::Construct(stream);
  bool ok = FileStream::Open(stream, path, kFileStreamRead, writeThrough) == kFileStreamOk &&
            FileStream::GetSize(stream, sizeWord) == kFileStreamOk;
  if (ok) {
    *size = guest::Load64(sizeWord);
    const u64 rounded = (*size + kFileSectorSize - 1) / kFileSectorSize * kFileSectorSize;
    // Only files below 4 GiB fit one buffer.
    ok = rounded <= 0xFFFFFFFFull;
    if (ok) {
      // An empty file still gets a buffer, so that two empty reads compare equal.
      *buffer = AllocateHeapBlockAligned(std::max<u32>(static_cast<u32>(rounded), 16), 16, 0);
      ok = *buffer != 0 &&
           FileStream::Read(stream, *buffer, static_cast<u32>(rounded), static_cast<u32>(rounded), bytesRead) ==
               kFileStreamOk &&
           guest::Load32(bytesRead) == *size;
    }
  }
  FileStream::Destruct(stream);
  return ok;
}

}  // namespace

u32 FileCacheControl::Construct(u32 control, u32 settings) {
  FileCacheControl* c = Control(control);
  c->classTable = FileCacheControlTable.address();
  c->lock.held = 0;
  c->lock.initialised = 0;
  Mutex::Init(ControlLockOf(control));
  *FileCacheControlInstance = control;
  Control(control)->active = 0;
  Control(control)->mode = 0;
  Start(control, settings);
  return control;
}

void FileCacheControl::Destruct(u32 control) {
  Control(control)->classTable = FileCacheControlTable.address();
  if (Control(control)->active != 0) {
    console::sysapi::FileCacheShutdown();
    console::sysapi::FileCacheRelease();
  }
  if (*FileCacheControlInstance == control) *FileCacheControlInstance = 0;
  Mutex::Release(ControlLockOf(control));
}

void FileCacheControl::DeletingDestructor(u32 control, u32 flags) {
  Destruct(control);
  if ((flags & 1) != 0) FreeHeapBlock(control, 1);
}

s32 FileCacheControl::Start(u32 control, u32 settings) {
  Mutex::Lock(ControlLockOf(control));
  if (Control(control)->active != 0) {
    console::sysapi::FileCacheShutdown();
    Control(control)->active = 0;
  }
  const FileCacheSettings s =
      *guest::View<FileCacheSettings>(settings != 0 ? settings : DefaultFileCacheSettings.address());
  if (console::sysapi::FileCacheInit(s.words[0], s.words[2], s.words[3], s.words[4], s.words[5]) == 0 &&
      console::sysapi::FileCacheStartStep(0, s.words[6], 0) >= 0) {
    Control(control)->active = 1;
  }
  if (Control(control)->active != 0 && console::sysapi::FileCacheSetMode(console::sysapi::kFileCacheModeOff) == 0) {
    Control(control)->mode = 0;
  }
  console::sysapi::FileCacheRegisterVeto(guest::FunctionAddress(&FileCacheVeto), control);
  Mutex::Unlock(ControlLockOf(control));
  return 0;
}

s32 FileCacheControl::Stop(u32 control) {
  Mutex::Lock(ControlLockOf(control));
  if (Control(control)->active != 0) {
    console::sysapi::FileCacheShutdown();
    Control(control)->active = 0;
  }
  Mutex::Unlock(ControlLockOf(control));
  return 0;
}

s32 FileCacheControl::SetMode(u32 control, u32 on) {
  if (Control(control)->active == 0) return kFileCacheInactive;
  const u32 mode = on != 0 ? console::sysapi::kFileCacheModeOn : console::sysapi::kFileCacheModeOff;
  if (console::sysapi::FileCacheSetMode(mode) != 0) return kFileCacheInactive;
  Control(control)->mode = on;
  return 0;
}

s32 FileCacheControl::Query(u32 control, u32 statistics) {
  if (Control(control)->active == 0) return kFileCacheInactive;
  return console::sysapi::FileCacheQueryStatistics(statistics) == 0 ? 0 : kFileCacheInactive;
}

s32 FileCacheControl::ApplyList(u32 control, u32 mode, u32 list, u32 count) {
  if (Control(control)->active == 0) return kFileCacheInactive;
  return console::sysapi::FileCacheApplyList(mode, list, count) == 0 ? 0 : kFileCacheInactive;
}

u32 SameBytes(u32 first, u32 second, u32 size) {
  return std::memcmp(guest::HostAddress(first), guest::HostAddress(second), size) == 0 ? 1 : 0;
}

u32 FileCacheVeto(u32 context) {
  return context != 0 && Control(context)->mode == 0 ? kFileCacheVetoed : 0;
}

s32 CompareFileReads(u32 control, u32 path, u32 equalOut) {
  if (Control(control)->active == 0 || equalOut == 0) return kFileCacheInactive;
  guest::Store32(equalOut, 0);
  guest::StackFrame frame;
  const u32 writeThrough = frame.Alloc(4);
  guest::Store32(writeThrough, 1);
  u32 first = 0;
  u32 second = 0;
  u64 firstSize = 0;
  u64 secondSize = 0;
  if (ReadWholeFile(path, writeThrough, &first, &firstSize) && ReadWholeFile(path, 0, &second, &secondSize) &&
      firstSize == secondSize && SameBytes(first, second, static_cast<u32>(firstSize)) != 0) {
    guest::Store32(equalOut, 1);
  }
  FreeHeapBlock(first, 0);
  FreeHeapBlock(second, 0);
  return 0;
}

GUEST_FUNCTION_AUTO(FileCacheControl::DeletingDestructor);
GUEST_FUNCTION_AUTO(FileCacheVeto);
GUEST_CLASS_TABLE(FileCacheControlTable, {FileCacheControl::DeletingDestructor});

}  // namespace game
