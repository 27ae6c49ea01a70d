#include "game/entity/script/keyed_stream_block.h"

#include <cstring>

#include "game/system/little_endian.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, DefaultMotionTable, guest::kDataSegment);

namespace {

// The magic words as console-order reads give them: "sKMY" and "sBMY".
constexpr u32 kMotionBlockMagic = 0x734B4D59;
constexpr u32 kOtherBlockMagic = 0x73424D59;
constexpr u32 kKeyedEntriesOffset = kKeyedBlockCountOffset + 4;
constexpr u8 kLongItemByte = 96;

bool IsKeyedBlockMagic(u32 word) { return word == kMotionBlockMagic || word == kOtherBlockMagic; }

// The block start of a list place: the pointer, or 16 bytes before it when no magic is there.
u32 KeyedBlockStart(u32 pointer) {
  return IsKeyedBlockMagic(guest::Load32(pointer)) ? pointer : pointer - kKeyedBlockHeaderSize;
}

s32 KeyedKey(s32 k1, s32 k2, s32 k3) {
  return static_cast<s32>(static_cast<u32>(k1) * 65536u + (static_cast<u32>(k2) & 255u) * 256u +
                          (static_cast<u32>(k3) & 255u));
}

// Reads the block's words in file order (little-endian) or console order.
struct KeyedBlockReader {
  bool consoleOrder;
  u32 Word(u32 address) const {
    return consoleOrder ? guest::Load32(address) : ReadLE32(guest::HostAddress(address));
  }
};

// Checks one entry's item list: `count` items from `list` within [list, end).
bool KeyedItemListFits(u32 list, u64 end, u32 count) {
  u64 at = list;
  u64 items = 0;
  while (items < count) {
    if (at >= end) return false;
    const u8 c = guest::Load8(static_cast<u32>(at++));
    if (c < kLongItemByte) {
      items += c;
      continue;
    }
    u64 length = static_cast<u64>(c) - kLongItemByte;
    if (c == kLongItemByte) {
      if (at + 2 > end) return false;
      length = ReadLE16(guest::HostAddress(static_cast<u32>(at)));
      at += 2;
    }
    if (at + length > end) return false;
    at += length;
    ++items;
  }
  return true;
}

// What is wrong with the block whose count word lies at `countAt`, or nullptr.
const char* KeyedBlockFault(u32 countAt, u64 end, const KeyedBlockReader& read) {
  if (static_cast<u64>(countAt) + 4 > end) return "too short for its count";
  const u32 count = read.Word(countAt);
  const u64 dataAt = static_cast<u64>(countAt) + 4 + static_cast<u64>(count) * kKeyedBlockEntrySize;
  if (dataAt > end) return "too short for its entries";
  s32 previousKey = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 entry = countAt + 4 + i * kKeyedBlockEntrySize;
    const s32 key = static_cast<s32>(read.Word(entry));
    if (i > 0 && key < previousKey) return "keys out of order";
    previousKey = key;
    const u32 offset = read.Word(entry + 4);
    const u32 items = read.Word(entry + 8);
    if (offset == kKeyedEntryNoItems || items == 0) continue;
    const u64 listAt = dataAt + offset;
    if (listAt >= end || !KeyedItemListFits(static_cast<u32>(listAt), end, items)) return "an item list past its end";
  }
  return nullptr;
}

void SwapKeyedWord(u32 address) { guest::Store32(address, ReadLE32(guest::HostAddress(address))); }

}  // namespace

u32 ConvertYmBlockByteOrder(u32 block, u32 size) {
  if (block == 0 || size < 4 || !guest::RangeFits(block, size)) {
    zix::EntityLog().warn("Keyed stream block at {:#x} ({} bytes): no block; refused", block, size);
    return 0;
  }
  const u64 end = static_cast<u64>(block) + size;
  const u32 fileMagic = ReadLE32(guest::HostAddress(block));
  const bool inConsoleOrder = IsKeyedBlockMagic(guest::Load32(block));
  const bool headed = inConsoleOrder || IsKeyedBlockMagic(fileMagic);
  if (!headed && block < kKeyedBlockHeaderSize) {
    zix::EntityLog().warn("Keyed stream block at {:#x}: headerless below address 16; refused", block);
    return 0;
  }
  const u32 countAt = (headed ? block : block - kKeyedBlockHeaderSize) + kKeyedBlockCountOffset;
  if (const char* fault = KeyedBlockFault(countAt, end, KeyedBlockReader{inConsoleOrder})) {
    zix::EntityLog().warn("Keyed stream block at {:#x} ({} bytes): {}; refused, left as it was", block, size, fault);
    return 0;
  }
  if (inConsoleOrder) return 1;
  if (headed) {
    SwapKeyedWord(block);
    SwapKeyedWord(block + 4);
  }
  SwapKeyedWord(countAt);
  const u32 count = guest::Load32(countAt);
  for (u32 i = 0; i < count; ++i) {
    const u32 entry = countAt + 4 + i * kKeyedBlockEntrySize;
    SwapKeyedWord(entry);
    SwapKeyedWord(entry + 4);
    SwapKeyedWord(entry + 8);
    guest::Store32(entry + 12, 0);
  }
  return 1;
}

void InitBlockList(u32 list, u32 block) {
  std::memset(guest::HostAddress(list), 0, kBlockListPlaces * 4);
  guest::Store32(list, block);
}

u32 FindKeyedEntry(u32 list, s32 k1, s32 k2, s32 k3, s32* outIndex) {
  const s32 key = KeyedKey(k1, k2, k3);
  for (u32 place = 0; place < kBlockListPlaces; ++place) {
    const u32 pointer = guest::Load32(list + place * 4);
    if (pointer == 0) continue;
    const u32 countAt = KeyedBlockStart(pointer) + kKeyedBlockCountOffset;
    const s32 count = static_cast<s32>(guest::Load32(countAt));
    if (count <= 0) continue;
    const KeyedStreamEntry* entries = guest::View<KeyedStreamEntry>(countAt + 4);
    if (key < entries[0].key || entries[count - 1].key < key) continue;
    s32 lo = 0;
    s32 hi = count - 1;
    while (lo <= hi) {
      const s32 mid = (lo + hi) >> 1;
      const s32 midKey = entries[mid].key;
      if (midKey == key) {
        if (outIndex != nullptr) *outIndex = mid;
        return countAt;
      }
      if (key < midKey) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
  }
  return 0;
}

u32 LookupEntry16(u32 list, s32 k1, s32 k2, s32 k3) {
  s32 index = 0;
  const u32 countAt = FindKeyedEntry(list, k1, k2, k3, &index);
  if (countAt == 0) return 0;
  const u32 entry = countAt + 4 + static_cast<u32>(index) * kKeyedBlockEntrySize;
  guest::View<KeyedStreamEntry>(entry)->backLink = countAt;
  return entry;
}

u32 GetStreamItem(u32 /*list*/, u32 entry, s32 d, u32* outLength, u32* outBody) {
  if (entry == 0) return 0;
  const KeyedStreamEntry* e = guest::View<KeyedStreamEntry>(entry);
  // Unsigned: a negative index is past the count too.
  if (static_cast<u32>(d) >= e->itemCount) return kStreamItemOutOfRange;
  const u32 countAt = e->backLink;
  if (e->itemListOffset == kKeyedEntryNoItems || countAt == 0) return 0;
  const u32 blockStart = countAt - kKeyedBlockCountOffset;
  if (outBody != nullptr) *outBody = blockStart + kKeyedBlockHeaderSize;
  const u32 dataAt = countAt + 4 + guest::Load32(countAt) * kKeyedBlockEntrySize;
  u32 at = dataAt + e->itemListOffset;
  u32 s = 0;
  for (;;) {
    const u8 c = guest::Load8(at++);
    if (c < kLongItemByte) {
      if (static_cast<u32>(d) < s + c) return 0;
      s += c;
      continue;
    }
    u32 length = c - kLongItemByte;
    if (c == kLongItemByte) {
      length = ReadLE16(guest::HostAddress(at));
      at += 2;
    }
    if (static_cast<u32>(d) == s) {
      if (outLength != nullptr) *outLength = length;
      return at;
    }
    at += length;
    ++s;
  }
}

u32 FindStreamItem(u32 list, s32 k1, s32 k2, s32 k3, s32 d, u32* outLength, u32* outBody) {
  const u32 entry = LookupEntry16(list, k1, k2, k3);
  return entry == 0 ? 0 : GetStreamItem(list, entry, d, outLength, outBody);
}

u32 ContainsKey(u32 list, s32 k1, s32 k2, s32 k3) { return FindKeyedEntry(list, k1, k2, k3, nullptr) != 0 ? 1 : 0; }

u32 CountAllEntries(u32 list) {
  u32 total = 0;
  for (u32 place = 0; place < kBlockListPlaces; ++place) {
    const u32 pointer = guest::Load32(list + place * 4);
    if (pointer != 0) total += guest::Load32(pointer + kKeyedBlockCountOffset);
  }
  return total;
}

u32 GetEntryByOrdinal(u32 list, u32 n) {
  for (u32 place = 0; place < kBlockListPlaces; ++place) {
    const u32 pointer = guest::Load32(list + place * 4);
    if (pointer == 0) continue;
    const u32 count = guest::Load32(pointer + kKeyedBlockCountOffset);
    if (n < count) return pointer + kKeyedBlockCountOffset + 4 + n * kKeyedBlockEntrySize;
    n -= count;
  }
  return 0;
}

}  // namespace game
