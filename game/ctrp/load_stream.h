// The reading state of one CTRP block load: where reading stands in the block and what is left of
// the arena that the definition's records are taken from. Reads and takes never go past either;
// a refusal copies and takes nothing.
#pragma once

#include "runtime/base/types.h"

namespace game {

struct CtrpLoadStream {
  u32 readPointer = 0;
  u32 arenaPointer = 0;
  u32 bytesLeft = 0;
  u32 arenaBytesLeft = 0;
  // Where the block and the arena start, for the offsets of refusals and for freeing.
  u32 blockStart = 0;
  u32 arenaStart = 0;

  void Clear() { *this = CtrpLoadStream{}; }
  void Init(u32 data, u32 size);
  // Copies `count` bytes to `destination` (console memory) and advances: 1. With fewer bytes left
  // nothing is copied: 0.
  u32 Read(u32 count, u32 destination);
  // The same into host memory.
  bool ReadHost(u32 count, void* destination);
  // A 16-byte aligned, zero-filled arena of `size` bytes from the current heap; false when the
  // heap has none.
  bool ReserveArena(u32 size);
  // `size` arena bytes: the arena pointer, which then advances. 0, changing nothing, when size is
  // not a multiple of 4 or more than is left (u64: a count times a size is passed as it is).
  u32 TakeArena(u64 size);
  // Reads an 8-byte chunk tag: whether it equals `tag` (compared up to the terminator). `ended`
  // tells a block that ends before the tag from one whose tag differs.
  bool ReadTag(const char* tag, bool& ended);
  // The offset in the block where reading stands.
  u32 Offset() const { return readPointer - blockStart; }
};

}  // namespace game
