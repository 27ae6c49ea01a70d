// Data bundles and the base of render objects. A bundle is a little-endian block of named entries:
// header {entry count, word, converted word, entry-table offset}, then 32-byte entries {name[16],
// word, data size, data offset (0: none), word}. Attaching converts it in place to console order
// and turns its offsets into addresses, once: a block that was converted before is left as it is.
// Every count and offset is checked against the block's size first; a block that does not hold
// what it claims is refused (logged) and the resource then has no block.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct DataBundleHeader {
  /*0x00*/ be<u32> entryCount;
  /*0x04*/ be<u32> word1;
  /*0x08*/ be<u32> converted;  // 0 as stored, 1 once converted
  /*0x0C*/ be<u32> entries;    // offset as stored, address once converted
};
GUEST_SIZE(DataBundleHeader, 16);

struct DataBundleEntry {
  /*0x00*/ char name[16];
  /*0x10*/ be<u32> word4;
  /*0x14*/ be<u32> size;
  /*0x18*/ be<u32> data;  // offset as stored, address once converted; 0 for none
  /*0x1C*/ be<u32> word7;
};
GUEST_OFFSET(DataBundleEntry, size, 0x14);
GUEST_OFFSET(DataBundleEntry, data, 0x18);
GUEST_SIZE(DataBundleEntry, 32);

struct ByteSwappedResource {
  /*0x00*/ be<u32> ownsData;     // non-zero: Release frees the block
  /*0x04*/ be<u32> word1;
  /*0x08*/ be<u32> data;         // the block, 0 for none
  /*0x0C*/ be<u32> allocations;  // one pointer per entry, 0 for none

  // Binds the `size` bytes at `data` and converts them (see above); the other words become 0.
  static void Attach(u32 resource, u32 data, u32 size);
  static void ConvertByteOrder(u32 resource, u32 size);
  static void Release(u32 resource);
};
GUEST_SIZE(ByteSwappedResource, 16);

// Getters over an attached resource; 0 without a block or for an index outside [0, count).
struct DataBundle {
  static u32 GetEntryCount(u32 resource);
  static u32 GetEntry(u32 resource, s32 index);
  static u32 GetEntryData(u32 resource, s32 index);
  static u32 GetEntrySize(u32 resource, s32 index);
};

struct RenderObjectBase {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> pad_04[3];
  /*0x10*/ char name[16];  // lower case
  /*0x20*/ be<s32> id;     // -1 after construction
  /*0x24*/ be<u32> words[8];

  static constexpr u32 kFlagWord = 5;         // the sixth word
  static constexpr u32 kSecondStateWord = 6;  // the seventh

  static u32 Construct(u32 object);
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
  static u32 SetFlag(u32 object);
  static void ClearStateWords(u32 object);
  static u32 SetSecondStateWord(u32 object);
  static void ClearSecondStateWord(u32 object);
};
GUEST_OFFSET(RenderObjectBase, name, 0x10);
GUEST_OFFSET(RenderObjectBase, id, 0x20);
GUEST_SIZE(RenderObjectBase, 0x44);

// The render-object list of the CTRP classes: a class table, then the handle array and its count.
struct SmallHandleObject {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> entries;  // Handle array, 0 when empty
  /*0x08*/ be<s32> count;
  /*0x0C*/ be<s32> reserved;
  /*0x10*/ be<u32> unpackToTemporary;

  // Class table with the deleting destructor; no entries, reserved -1.
  static u32 Construct(u32 object);
};
GUEST_SIZE(SmallHandleObject, 20);

extern guest::ClassTable RenderObjectBaseTable;
extern guest::ClassTable SmallHandleObjectTable;

}  // namespace game
