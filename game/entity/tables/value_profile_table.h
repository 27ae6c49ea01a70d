// The record arrays that the tuning tables embed after their id-list set: a counted array of
// fixed-size records ({class table, count, records}). The second of them holds the value
// profiles, 132-byte records of 64 16-bit values and a word, looked up by index; their loader
// comes with the tuning tables' own.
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

struct ValueProfile {
  /*0x00*/ be<u16> values[kValueProfileValueCount];
  /*0x80*/ be<u32> word;
};
GUEST_SIZE(ValueProfile, kValueProfileSize);

// Profile `index` of the table; 0 for an index not below its count, an empty table or no table.
u32 GetValueProfile(u32 table, u32 index);

}  // namespace game
