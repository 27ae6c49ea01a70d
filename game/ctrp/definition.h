// A loaded effect: CtrpDefinition::Load turns a CTRP block (little-endian: header, size block,
// up to 64 emitter chunks with their tracks, resource-name table) into one arena of records and
// a heap object per definition and per emitter. Nothing of the loaded definition points back into
// the block. Every count, size and offset of the block is checked against what the block and the
// arena really hold; a block that does not hold what it claims is refused with a log line naming
// what and where, and nothing allocated for it is kept.
#pragma once

#include "game/core/matrix.h"
#include "game/ctrp/block_format.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct CtrpLoadStream;

inline constexpr u32 kCtrpHeaderBytes = 24;
inline constexpr u32 kCtrpResourceNameBytes = 16;

// The block's first 24 bytes, converted (read into console memory, then converted in place).
struct CtrpBlockHeader {
  /*0x00*/ be<u32> magic;
  /*0x04*/ be<u32> version;
  /*0x08*/ be<u32> arenaSize;  // in-memory bytes with the size block's record sizes
  /*0x0C*/ be<u16> emitterCount;
  /*0x0E*/ be<u16> unused0E;
  /*0x10*/ be<u32> unused10;
  /*0x14*/ be<u32> unused14;
};
GUEST_SIZE(CtrpBlockHeader, 24);

// The sizes the block's records had when it was written, and how many of each it needs.
struct CtrpSizeBlock {
  /*0x00*/ be<u32> recordSize[ctrp_format::kRecordKinds];
  /*0x20*/ be<u32> recordCount[ctrp_format::kRecordKinds];
  /*0x40*/ be<u32> unused40;
};
GUEST_SIZE(CtrpSizeBlock, 68);

struct CtrpResourceNameTable {
  /*0x000*/ u8 pad_000[256];
  /*0x100*/ be<u32> count;
  /*0x104*/ u8 headerBytes[16];  // not converted
  /*0x114*/ be<u32> headerWord;
  /*0x118*/ be<u32> names;  // count 16-byte names, 0 when the count is 0
  /*0x11C*/ be<u32> namesOwned;

  // Reads the table's header and names into the arena; 0 (logged) when they are not there.
  static u32 Read(CtrpLoadStream& stream);
  // Frees the names when the table owns them.
  static void Release(u32 table);
};
GUEST_OFFSET(CtrpResourceNameTable, count, 0x100);
GUEST_OFFSET(CtrpResourceNameTable, names, 0x118);
GUEST_SIZE(CtrpResourceNameTable, 288);

// The arena's first record.
struct CtrpRootRecord {
  /*0x000*/ be<u32> passCounter;  // set to 0 by every start command
  /*0x004*/ be<u32> unused04;
  /*0x008*/ be<u32> arenaSize;
  /*0x00C*/ be<u32> emitterCount;
  /*0x010*/ be<u32> emitters[ctrp_format::kMaxEmitters];  // CtrpEmitter objects in chunk order
  /*0x110*/ be<u32> nameTable;
  /*0x114*/ be<u32> nameTableOwned;
  /*0x118*/ u8 pad_118[8];
};
GUEST_OFFSET(CtrpRootRecord, emitterCount, 0x0C);
GUEST_OFFSET(CtrpRootRecord, nameTable, 0x110);
GUEST_SIZE(CtrpRootRecord, 288);

struct CtrpDefinition {
  /*0x00*/ be<u32> root;  // CtrpRootRecord, the arena's start
  /*0x04*/ be<u32> pad_04[3];
  /*0x10*/ Matrix44 viewMatrices[2];
  /*0x90*/ be<u32> viewPointers[2];
  /*0x98*/ be<u32> frontIndex;  // the view captured last
  /*0x9C*/ be<u32> backIndex;   // the view the next capture goes to

  // Identity views, everything else 0.
  static void Construct(u32 definition);
  // The definition, or 0 (logged) for a block that is refused.
  static u32 Load(u32 data, u32 size);
  // Releases every emitter and the name table, frees the arena and the definition; 0 does nothing.
  static void Destroy(u32 definition);
  static u32 GetResourceNameCount(u32 definition);
  static void SetBackView(u32 definition, u32 matrix);
  // Every emitter's per-frame update, in root order.
  static void UpdateEmitters(u32 definition);
  // Both views cleared and pointed at, front 1, back 0, then Refresh.
  static void InitViews(u32 definition);
  // Between frames: the calling thread's render view into the back view, the views flipped, the
  // new front copied into the new back, and every emitter's views swapped.
  static void Refresh(u32 definition);

  // Converts the header's words at 0, 4, 8 and halves at 12, 14, with `full` also the words at 16
  // and 20.
  static void SwapHeader(u32 header, u32 full);
  // Sum over the record kinds of (program size − stored size) × stored count, 32-bit signed.
  static s32 ExtraArenaBytes(u32 sizeBlock, const u32 programSizes[ctrp_format::kRecordKinds]);
};
GUEST_OFFSET(CtrpDefinition, viewMatrices, 0x10);
GUEST_OFFSET(CtrpDefinition, viewPointers, 0x90);
GUEST_SIZE(CtrpDefinition, 160);

}  // namespace game
