// The cursor through which keyed tuning streams are read: little-endian 8-, 16- and 32-bit
// integers and 32-bit floats, each assembled byte by byte, so a value may start at any offset. A
// plain value that its caller keeps on its own stack for one stream; it owns nothing.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct BinaryStreamReader {
  /*0x00*/ be<u32> buffer;    // the stream's first byte; 0: every read yields 0
  /*0x04*/ be<u32> position;  // offset of the next byte to read
  /*0x08*/ be<u32> size;      // bytes of the stream

  // Binds the reader to `size` bytes at `buffer` (0 allowed), position 0.
  static void Init(u32 reader, u32 buffer, u32 size);
  // Each read returns the value at the position and moves past it. A reader without a buffer, or
  // a value that would end past `size`, yields 0 and leaves the position where it is.
  static u32 ReadU8(u32 reader);
  static u32 ReadU16(u32 reader);
  static u32 ReadU32(u32 reader);
  // The bits ReadU32 would give, taken as a float.
  static f32 ReadFloat(u32 reader);
  // buffer + position (0 without a buffer); the position does not move.
  static u32 GetCurrentPointer(u32 reader);
};
GUEST_OFFSET(BinaryStreamReader, position, 4);
GUEST_SIZE(BinaryStreamReader, 12);

}  // namespace game
