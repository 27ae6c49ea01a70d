#include "game/system/tagged_data_block.h"

#include <cstring>

#include "game/core/heap.h"
#include "game/system/data_block_allocation.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The data format of the streams this game ships is not known here; these tags give each role one
// readable name: relocations, two kinds of chunks to skip (padding and notes) and one data kind.
GUEST_DATA(TagKindEntry[kTagKindTableSize], TagKindTable, guest::kDataSegment,
           {{{'R', 'E', 'L', 'O'}, kTagKindRelocation},
            {{'P', 'A', 'D', ' '}, kTagKindSkip},
            {{'N', 'O', 'T', 'E'}, kTagKindSkip},
            {{'D', 'A', 'T', 'A'}, 2}});
GUEST_GLOBAL(be<u32>, TaggedBlockAllocHook, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, TaggedBlockFreeHook, guest::kDataSegment);

namespace {

u32 AllocateTaggedBlock(u32 size, u32 alignment) {
  const u32 hook = TaggedBlockAllocHook.value();
  if (hook != 0) return guest::Call<u32>(hook, size, alignment);
  return AllocateHeapBlockAligned(size, alignment, kHeapBlockData);
}

// The chunk at `offset` of the stream, when its header and payload lie inside it.
struct Chunk {
  s32 kind;
  u32 size;
};

bool ReadChunk(u32 stream, u32 streamSize, u32 offset, Chunk& chunk) {
  if (offset > streamSize || streamSize - offset < kChunkHeaderSize) {
    zix::SystemLog().error("tagged stream at {:08X}: a chunk header at offset {} runs past the {}-byte stream", stream,
                           offset, streamSize);
    return false;
  }
  chunk.kind = FindTagKind(stream + offset);
  chunk.size = guest::Load32(stream + offset + 4);
  if (chunk.size > streamSize - offset - kChunkHeaderSize) {
    zix::SystemLog().error("tagged stream at {:08X}: the {}-byte chunk at offset {} runs past the {}-byte stream",
                           stream, chunk.size, offset, streamSize);
    return false;
  }
  return true;
}

}  // namespace

s32 FindTagKind(u32 tag) {
  const char* text = reinterpret_cast<const char*>(guest::HostAddress(tag));
  for (const TagKindEntry& entry : TagKindTable.value()) {
    if (std::strncmp(text, entry.tag, 4) == 0) return entry.kind;
  }
  return 0;
}

u32 LoadTaggedDataBlock(u32 stream, u32 streamSize, u32 outKind, u32 outRelocationSize, u32 inoutOffset,
                        u32 alignment) {
  if (!guest::RangeFits(stream, streamSize)) {
    zix::SystemLog().error("tagged stream at {:08X}: a size of {} bytes runs past console memory", stream, streamSize);
    return 0;
  }
  u32 dataAt = inoutOffset != 0 ? guest::Load32(inoutOffset) : 0;
  Chunk data{};
  for (;;) {
    if (!ReadChunk(stream, streamSize, dataAt, data)) return 0;
    if (data.kind != kTagKindSkip) break;
    dataAt += kChunkHeaderSize + data.size;
  }
  const u32 relocationAt = dataAt + kChunkHeaderSize + data.size;
  Chunk relocation{};
  if (!ReadChunk(stream, streamSize, relocationAt, relocation)) return 0;
  if (relocation.kind != kTagKindRelocation) {
    zix::SystemLog().error("tagged stream at {:08X}: the data chunk at offset {} is not followed by a relocation chunk",
                           stream, dataAt);
    return 0;
  }

  const u32 block = AllocateTaggedBlock(data.size, alignment);
  if (block == 0) {
    zix::SystemLog().warn("tagged stream at {:08X}: no room for the {}-byte block at offset {}", stream, data.size,
                          dataAt);
    return 0;
  }
  std::memcpy(guest::HostAddress(block), guest::HostAddress(stream + dataAt + kChunkHeaderSize), data.size);
  if (ApplyRelocations(stream + relocationAt + kChunkHeaderSize, relocation.size, block, data.size) == 0) {
    FreeThroughHook(block);
    return 0;
  }
  if (outKind != 0) guest::Store32(outKind, static_cast<u32>(data.kind));
  if (outRelocationSize != 0) guest::Store32(outRelocationSize, relocation.size);
  if (inoutOffset != 0) guest::Store32(inoutOffset, relocationAt + kChunkHeaderSize + relocation.size);
  return block;
}

u32 ApplyRelocations(u32 code, u32 length, u32 block, u32 blockSize) {
  const u8* in = guest::HostAddress(code);
  u64 cursor = 0;  // in words
  u32 i = 0;
  while (i < length) {
    const u32 op = in[i];
    u32 opLength = 1;
    if (op >= 0xC0) {
      opLength = 4;
    } else if (op >= 0x80) {
      opLength = 2;
    }
    if (op < 0x40) {
      ++i;
      continue;
    }
    if (length - i < opLength) {
      zix::SystemLog().error("relocations at {:08X}: the operation at byte {} is cut off by the end of the code", code,
                             i);
      return 0;
    }
    u32 advance = op & 0x3F;
    for (u32 k = 1; k < opLength; ++k) advance = (advance << 8) | in[i + k];
    i += opLength;
    cursor += advance;
    if (cursor * 4 + 4 > blockSize) {
      zix::SystemLog().error("relocations at {:08X}: the operation at byte {} moves to word {}, past the {}-byte block",
                             code, i - opLength, cursor, blockSize);
      return 0;
    }
    const u32 word = block + static_cast<u32>(cursor * 4);
    guest::Store32(word, guest::Load32(word) + block);
  }
  return 1;
}

void FreeThroughHook(u32 block) {
  if (block == 0) return;
  const u32 hook = TaggedBlockFreeHook.value();
  if (hook != 0) {
    guest::Call<void>(hook, block);
  } else {
    FreeHeapBlock(block, kHeapBlockData);
  }
}

}  // namespace game
