// A small synchronous file object: opens a file by path on the calling thread, reads, writes,
// seeks and measures it, and reports every failure with a fixed status. Out words are written only
// on success and may be 0.
#pragma once

#include "game/core/mutex.h"
#include "game/core/value_record_base.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr s32 kFileStreamOk = 0;
inline constexpr s32 kFileStreamAlreadyOpen = -9997;
inline constexpr s32 kFileStreamNotOpenForSize = -9998;
// Not open (every operation but GetSize), or the platform call failed.
inline constexpr s32 kFileStreamFailed = -9999;

// Open modes.
inline constexpr u32 kFileStreamRead = 0x02;
inline constexpr u32 kFileStreamWrite = 0x04;
inline constexpr u32 kFileStreamReadWrite = 0x08;
inline constexpr u32 kFileStreamCreate = 0x10;  // create, replacing an existing file

struct FileStream {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ Mutex lock;          // no operation takes it: a stream belongs to one thread at a time
  /*0x28*/ ValueRecordBase value;
  /*0x2C*/ be<u32> handle;      // 0xFFFFFFFF while closed
  /*0x30*/ be<u32> asyncBlock[5];
  /*0x44*/ be<u32> asyncWord;

  static u32 Construct(u32 stream);
  static void Destruct(u32 stream);
  static void DeletingDestructor(u32 stream, u32 flags);

  // `writeThrough`: 0, or the address of a word that asks write-through when non-zero.
  static s32 Open(u32 stream, u32 path, u32 mode, u32 writeThrough);
  static s32 Close(u32 stream);
  // `capacity` is not used; callers pass `count`.
  static s32 Read(u32 stream, u32 buffer, u32 capacity, u32 count, u32 bytesReadOut);
  static s32 Write(u32 stream, u32 buffer, u32 count, u32 bytesWrittenOut);
  // Origin 0 start, 1 current position, 2 end; any other counts as 0. The position as a
  // big-endian 64-bit value at newPositionOut.
  static s32 Seek(u32 stream, u32 origin, s64 distance, u32 newPositionOut);
  // The size as a big-endian 64-bit value at sizeOut.
  static s32 GetSize(u32 stream, u32 sizeOut);
};
GUEST_OFFSET(FileStream, value, 0x28);
GUEST_OFFSET(FileStream, handle, 0x2C);
GUEST_SIZE(FileStream, 0x48);

extern guest::ClassTable FileStreamTable;

}  // namespace game
