// A cursor over every point of a point set: groups of sub-arrays of 28-byte elements whose first
// three floats are the point. Callers initialise it, then read, write and advance until advancing
// reports the end.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The fields of a point set's owner that the cursor reads.
struct PointSet {
  /*0x00*/ be<u32> recordCount;  // low 16 bits
  /*0x04*/ be<u32> records;      // PointGroup array
};
GUEST_SIZE(PointSet, 8);

struct PointGroup {
  /*0x00*/ be<s32> elementCount;  // elements in each of the group's sub-arrays
  /*0x04*/ u8 pad_04[0x60];
  /*0x64*/ be<s32> subArrayCount;
  /*0x68*/ be<u32> subArrays;  // table of subArrayCount sub-array addresses
  /*0x6C*/ u8 pad_6C[0x48];
};
GUEST_OFFSET(PointGroup, subArrayCount, 0x64);
GUEST_OFFSET(PointGroup, subArrays, 0x68);
GUEST_SIZE(PointGroup, 180);

inline constexpr u32 kPointElementSize = 28;

struct PointSetCursor {
  /*0x00*/ be<u32> pointSet;
  /*0x04*/ be<s32> recordIndex;
  /*0x08*/ be<s32> subIndex;
  /*0x0C*/ be<s32> elementIndex;
  /*0x10*/ be<u32> spare[2];

  static void Init(u32 cursor, u32 pointSet);
  // Element index = `element` (the other indices kept when `keep`, else 0), carried over into the
  // sub-array and group indices. 1 when the cursor has no point: past the last group, or at a
  // point the set does not hold (no table, no sub-array, an index outside its counts).
  static u32 Seek(u32 cursor, s32 element, u32 keep);
  static u32 Advance(u32 cursor);
  // Both do nothing while the cursor has no point.
  static void ReadPoint(u32 cursor, u32 out);
  static void WritePoint(u32 cursor, u32 in);
};
GUEST_SIZE(PointSetCursor, 24);

}  // namespace game
