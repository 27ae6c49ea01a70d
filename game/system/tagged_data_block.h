// Tagged relocatable data blocks: prepared data held as a stream of chunks {four-character tag,
// big-endian payload size, payload}. A data chunk is copied into a new aligned heap block, and the
// relocation chunk that follows it turns the block's stored offsets into console addresses.
//
// Relocation code: a cursor walks the block in 32-bit words from word 0; bytes 00-3F do nothing,
// 40-7F advance (byte & 3F) words, 80-BF advance a 14-bit and C0-FF a 30-bit big-endian count
// (the low six bits and the following one or three bytes); every advance then adds the block's
// address to the word under the cursor.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Chunk kinds: skipped chunks, the relocation chunk; any other kind is a data kind. A tag that is
// in no entry of the table has kind 0.
inline constexpr s32 kTagKindSkip = -1;
inline constexpr s32 kTagKindRelocation = 1;
inline constexpr u32 kTagKindTableSize = 4;
inline constexpr u32 kChunkHeaderSize = 8;

struct TagKindEntry {
  /*0x00*/ char tag[4];
  /*0x04*/ be<s32> kind;
};
GUEST_SIZE(TagKindEntry, 8);

extern guest::Constant<TagKindEntry[kTagKindTableSize]> TagKindTable;
// Routines that allocate (size, alignment) and free (block) tagged blocks in place of the heap;
// 0 when not installed.
extern guest::Global<be<u32>> TaggedBlockAllocHook;
extern guest::Global<be<u32>> TaggedBlockFreeHook;

// Loads the next data chunk of the `streamSize`-byte stream at `stream`, starting at the offset in
// the word at inoutOffset (0 when that is 0), skipping kind -1 chunks. Returns the new block (aligned
// to `alignment`, owned by the caller, freed with FreeThroughHook) and writes, to those output words
// that are not 0, the data kind, the relocation chunk's size and the offset just past it. Returns 0,
// outputs untouched, when a chunk runs past the stream, the data chunk is not followed by a
// relocation chunk, a relocation leaves the block, or there is no room.
u32 LoadTaggedDataBlock(u32 stream, u32 streamSize, u32 outKind, u32 outRelocationSize, u32 inoutOffset,
                        u32 alignment);

// The kind of the four characters at `tag`.
s32 FindTagKind(u32 tag);

// Runs `length` bytes of relocation code at `code` over the `blockSize`-byte block. 1 when done; 0
// (logged) when an advance leaves the block or an operation is cut off by the end of the code.
// Words patched before the fault stay patched.
u32 ApplyRelocations(u32 code, u32 length, u32 block, u32 blockSize);

// Releases a block from LoadTaggedDataBlock: through the free hook when installed, else
// FreeHeapBlock(block, 0); nothing for 0.
void FreeThroughHook(u32 block);

}  // namespace game
