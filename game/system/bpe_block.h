// Byte-pair ("BPE ") coded pack entries.
//
// Entry layout (little-endian): "BPE ", 8 unread bytes, the unpacked size (u32), then blocks of
// {pair table, packed length (u16), packed bytes}. Each block's pair table maps a code to a pair of
// codes or to itself (a literal); packed bytes expand through it, left part first.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Bytes before the first block: magic, 8 unread bytes, unpacked size.
inline constexpr u32 kBpeHeaderSize = 16;

// Decodes the "BPE " entry of `storedSize` bytes at `source` into `destination`, which holds the
// unpacked size. The caller has tested the magic. Returns 1 when the entry decoded to exactly its
// unpacked size, 0 (with a log line) when it is malformed: a read past the stored size, a pair table
// that runs past 256 codes, an expansion past the unpacked size or a cyclic pair table. Nothing is
// ever written outside [destination, destination + unpacked size).
u32 DecodeBpeBlock(u32 source, u32 destination, u32 storedSize);

}  // namespace game
