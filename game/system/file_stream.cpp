#include "game/system/file_stream.h"

#include <cstddef>

#include "console/sysapi/files.h"
#include "console/sysapi/sync.h"
#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

using console::sysapi::kInvalidHandleValue;
using console::sysapi::kAccessRead;
using console::sysapi::kAccessWrite;
using console::sysapi::kAccessReadWrite;
using console::sysapi::kCreateAlways;
using console::sysapi::kOpenExisting;
using console::sysapi::kShareRead;

constexpr u32 kAttributesNormal = 0x80;
constexpr u32 kAttributesWriteThrough = 0x80000000;

FileStream* Stream(u32 stream) { return guest::View<FileStream>(stream); }
bool IsOpen(u32 stream) { return Stream(stream)->handle != kInvalidHandleValue; }

void ClearAsyncBlock(u32 stream) {
  FileStream* s = Stream(stream);
  for (be<u32>& word : s->asyncBlock) word = 0;
  s->asyncWord = 0;
}

}  // namespace

u32 FileStream::Construct(u32 stream) {
  FileStream* s = Stream(stream);
  s->classTable = FileStreamTable.address();
  s->lock.held = 0;
  s->lock.initialised = 0;
  Mutex::Init(stream + offsetof(FileStream, lock));
  ValueRecordBase::Construct(stream + offsetof(FileStream, value));
  Stream(stream)->handle = kInvalidHandleValue;
  ClearAsyncBlock(stream);
  return stream;
}

void FileStream::Destruct(u32 stream) {
  Stream(stream)->classTable = FileStreamTable.address();
  Close(stream);
  ValueRecordBase::Destruct(stream + offsetof(FileStream, value));
  Mutex::Release(stream + offsetof(FileStream, lock));
}

void FileStream::DeletingDestructor(u32 stream, u32 flags) {
  Destruct(stream);
  if ((flags & 1) != 0) FreeHeapBlock(stream, 1);
}

s32 FileStream::Open(u32 stream, u32 path, u32 mode, u32 writeThrough) {
  if (IsOpen(stream)) return kFileStreamAlreadyOpen;
  u32 access = 0;
  if ((mode & kFileStreamRead) != 0) access = kAccessRead;
  if ((mode & kFileStreamWrite) != 0) access |= kAccessWrite;
  if ((mode & kFileStreamReadWrite) != 0) access = kAccessReadWrite;
  const u32 disposition = (mode & kFileStreamCreate) != 0 ? kCreateAlways : kOpenExisting;
  u32 attributes = kAttributesNormal;
  if (writeThrough != 0 && guest::Load32(writeThrough) != 0) attributes |= kAttributesWriteThrough;
  const u32 handle = console::sysapi::CreateFile(path, access, kShareRead, 0, disposition, attributes, 0);
  if (handle == kInvalidHandleValue) return kFileStreamFailed;
  Stream(stream)->handle = handle;
  return kFileStreamOk;
}

s32 FileStream::Close(u32 stream) {
  if (IsOpen(stream)) {
    console::sysapi::CloseHandle(Stream(stream)->handle);
    Stream(stream)->handle = kInvalidHandleValue;
    ClearAsyncBlock(stream);
  }
  return kFileStreamOk;
}

s32 FileStream::Read(u32 stream, u32 buffer, u32 /*capacity*/, u32 count, u32 bytesReadOut) {
  if (!IsOpen(stream)) return kFileStreamFailed;
  guest::StackFrame frame;
  const u32 done = frame.Alloc(4);
  // A failed read is reported as such, so that no caller takes a buffer it did not get for data.
  if (console::sysapi::ReadFile(Stream(stream)->handle, buffer, count, done, 0) == 0) return kFileStreamFailed;
  if (bytesReadOut != 0) guest::Store32(bytesReadOut, guest::Load32(done));
  return kFileStreamOk;
}

s32 FileStream::Write(u32 stream, u32 buffer, u32 count, u32 bytesWrittenOut) {
  if (!IsOpen(stream)) return kFileStreamFailed;
  guest::StackFrame frame;
  const u32 done = frame.Alloc(4);
  if (console::sysapi::WriteFile(Stream(stream)->handle, buffer, count, done, 0) == 0) return kFileStreamFailed;
  if (bytesWrittenOut != 0) guest::Store32(bytesWrittenOut, guest::Load32(done));
  return kFileStreamOk;
}

s32 FileStream::Seek(u32 stream, u32 origin, s64 distance, u32 newPositionOut) {
  if (!IsOpen(stream)) return kFileStreamFailed;
  guest::StackFrame frame;
  const u32 position = frame.Alloc(8);
  if (console::sysapi::SetFilePointerEx(Stream(stream)->handle, distance, position, origin <= 2 ? origin : 0) == 0) {
    return kFileStreamFailed;
  }
  if (newPositionOut != 0) guest::Store64(newPositionOut, guest::Load64(position));
  return kFileStreamOk;
}

s32 FileStream::GetSize(u32 stream, u32 sizeOut) {
  if (!IsOpen(stream)) return kFileStreamNotOpenForSize;
  guest::StackFrame frame;
  const u32 size = frame.Alloc(8);
  if (console::sysapi::GetFileSizeEx(Stream(stream)->handle, size) == 0) return kFileStreamFailed;
  if (sizeOut != 0) guest::Store64(sizeOut, guest::Load64(size));
  return kFileStreamOk;
}

GUEST_FUNCTION_AUTO(FileStream::DeletingDestructor);
GUEST_CLASS_TABLE(FileStreamTable, {FileStream::DeletingDestructor});

}  // namespace game
