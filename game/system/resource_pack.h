// Resource packs: blocks of game data with numbered entries. A "PACH" block (little-endian numbers)
// holds the magic, an entry count N, N 12-byte entries {key, offset from the payload, stored size}
// sorted by key, then the payload. Any other block is a pack of one entry, key 0, that is the whole
// block. Entry data beginning "BPE " or "ZLIB" is coded and carries its unpacked size.
//
// A pack is refused when its table does not fit its block, an entry's data leaves the payload or
// the keys are out of order: the refusal is logged once, on attaching, and the pack then has no
// entries.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kPackHeaderSize = 8;
inline constexpr u32 kPackEntrySize = 12;

// A view of a pack block; a plain value that games embed in their objects.
struct ResourcePack {
  /*0x00*/ be<u32> data;  // the block; 0 for an empty pack
  // Bytes of the block. A "PACH" block's payload offset, 8 + 12 × N, follows from its count.
  /*0x04*/ be<u32> size;
  /*0x08*/ be<u32> ownsData;  // 1 when Release frees the block (FreeHeapBlock, kind 0)

  // Binds the view at `pack` to the `size` bytes at `data` and checks a "PACH" table against
  // them. The owns-data word stays as it was.
  static void Attach(u32 pack, u32 data, u32 size);
  // Attach, then stores ownsData (0 or 1).
  static void Init(u32 pack, u32 data, u32 size, u32 ownsData);
  // Frees the block when the view owns it. The view is not unbound.
  static void Release(u32 pack);

  // Entries of the view: N of a "PACH" block (0 when refused), 1 for raw data, 0 without data.
  static u32 GetEntryCount(u32 pack);
  // Entry index of the 16-bit key (the upper half of the word is ignored), or -1.
  static s32 FindKey(u32 pack, u32 key);
  // The low 16 bits of the entry's key; 0 for an index past the table, and for raw data.
  static u32 GetEntryKey(u32 pack, u32 index);
  // Console address of the entry's stored data; 0 for an index past the table.
  static u32 GetEntryData(u32 pack, u32 index);
  // Stored bytes of the entry; 0 for an index past the table.
  static u32 GetEntrySize(u32 pack, u32 index);
  // 1 when the entry's stored data is "BPE " or "ZLIB" coded; 0 for stored data or an index past
  // the table.
  static u32 IsEntryCoded(u32 pack, u32 index);
  // The stored data / stored size of the entry with the 16-bit key; 0 when the key is absent.
  static u32 FindEntryData(u32 pack, u32 key);
  static u32 FindEntrySize(u32 pack, u32 key);
  // Bytes of the entry once unpacked: from the coding header for "BPE " and "ZLIB" data, else
  // the stored size. 0 for an index past the table.
  static u32 GetUnpackedSize(u32 pack, u32 index);

  // Writes the unpacked entry to destination. 1 when written; 0 for an index past the table, a
  // positive capacity below the unpacked size, or an entry that does not decode (logged). A
  // capacity of 0 or less declares the destination large enough for the unpacked size.
  static u32 ExtractEntry(u32 pack, u32 destination, u32 index, s32 capacity);
  // A new heap block (kind 0, the thread's current heap and direction) holding the unpacked entry,
  // owned by the caller; 0 for an invalid index, an empty entry, no room or an entry that does not
  // decode.
  static u32 LoadEntry(u32 pack, u32 index);
  // A new pack object (operator new) over a loaded copy of the entry, owning the copy; or 0. The
  // caller releases it with Release and frees the object with operator delete.
  static u32 OpenEntryAsPack(u32 pack, u32 index);
  // Makes the view at destinationPack a view of the entry with `key`: a "BPE " or "ZLIB" entry is
  // loaded into a block the view owns; stored data is viewed in place (the view borrows the source
  // block); an absent key leaves {0, 0, 0}.
  static void OpenSubPackByKey(u32 destinationPack, u32 sourcePack, u32 key);
};
GUEST_OFFSET(ResourcePack, data, 0x00);
GUEST_OFFSET(ResourcePack, size, 0x04);
GUEST_OFFSET(ResourcePack, ownsData, 0x08);
GUEST_SIZE(ResourcePack, 12);

}  // namespace game
