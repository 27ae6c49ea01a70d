// The record arrays that the tuning tables embed after their id-list set: a counted array of
// fixed-size records ({class table, count, records}). The first holds the notices
// (notice_table.h), the second the value profiles, 132-byte records of 64 16-bit values and a
// word, looked up by index, one a pack entry (little-endian).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kValueProfileSize = 132;
inline constexpr u32 kValueProfileValueCount = 64;

struct RecordArray {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> count;
  /*0x08*/ be<u32> records;  // count records, 0 when none
};
GUEST_SIZE(RecordArray, 12);

// Frees the records; the count becomes 0.
void ReleaseRecordArray(u32 array);

struct ValueProfile {
  /*0x00*/ be<u16> values[kValueProfileValueCount];
  /*0x80*/ be<u32> word;
};
GUEST_SIZE(ValueProfile, kValueProfileSize);

// Replaces the profiles with one a pack entry of the `size`-byte pack at `data` (data without the
// "PACH" bytes is one), each entry's first 132 stored bytes converted; heap 0. Without room the
// table stays empty (logged).
void LoadValueProfiles(u32 table, u32 data, u32 size);
// The 64 values and the word of a 132-byte profile from little-endian, in place.
void ConvertValueProfile(u32 record);
// Profile `index` of the table; 0 for an index not below its count, an empty table or no table.
u32 GetValueProfile(u32 table, u32 index);

}  // namespace game
