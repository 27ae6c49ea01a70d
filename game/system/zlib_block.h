// "ZLIB" coded pack entries: a 16-byte header, then a zlib stream (RFC 1950).
//
// Header (little-endian): "ZLIB", the zlib version number (u16, 0x1230), 2 unread bytes, the packed
// size (u32, bytes of the stream), the unpacked size (u32).
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kZlibHeaderSize = 16;
// Streams written by zlib 1.2.3.
inline constexpr u16 kZlibEntryVersion = 0x1230;

// Inflates the "ZLIB" entry of `storedSize` bytes at `source` into `destinationSize` bytes at
// `destination` (the unpacked size from the header). 1 when the stream was inflated completely or
// ended early, 0 (with a log line) for a wrong magic or version, a stream that runs past the stored
// size, and every inflate failure (bad data, a destination too small, a truncated stream).
u32 DecompressZlibBlock(u32 destination, u32 destinationSize, u32 source, u32 storedSize);

}  // namespace game
