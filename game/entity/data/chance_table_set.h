// The chance tables: groups of 112-byte records, each listing sixteen candidate values with a
// percentage chance each, loaded from one pack and kept by the tuning tables. A client finds a
// record of a group by its key, then draws from it: every candidate's chance is rolled against the
// program's random byte sequence and at most three winners come out. A screen also lists a
// group's first records as candidates around a value chosen elsewhere.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kChancePairCount = 16;
inline constexpr u32 kChanceRecordSize = 112;
inline constexpr u32 kMaxDrawnCandidates = 3;
// FindRecordIndex's answer for a key the group does not hold.
inline constexpr u32 kNoChanceRecord = 4;
// FillCandidateList: the group value that means none, and the selected value that asks for the
// save data's.
inline constexpr u32 kNoCandidateGroup = 16;
inline constexpr u32 kSelectedValueFromSave = 5;
inline constexpr u32 kCandidatePlaces = 5;
inline constexpr u32 kCandidateListCapacity = 64;

struct ChancePair {
  /*0x00*/ be<u16> value;
  /*0x02*/ be<s16> percent;  // 100 or more always wins, 0 or less never
};
GUEST_SIZE(ChancePair, 4);

// Stored in console order, exactly as the pack holds it.
struct ChanceRecord {
  /*0x00*/ be<u32> number;  // 1-based
  /*0x04*/ be<u32> key;
  /*0x08*/ u8 pad_08[40];
  /*0x30*/ ChancePair pairs[kChancePairCount];  // pair k wins slot k - 2
};
GUEST_OFFSET(ChanceRecord, pairs, 48);
GUEST_SIZE(ChanceRecord, kChanceRecordSize);

struct ChanceGroup {
  /*0x00*/ be<u32> header;
  /*0x04*/ be<s32> recordCount;  // 0 or less: no records
  /*0x08*/ be<u32> records;      // recordCount ChanceRecords, 0 when none
};
GUEST_SIZE(ChanceGroup, 12);

struct DrawnCandidate {
  /*0x00*/ be<s16> slot;
  /*0x02*/ be<u16> value;
};
GUEST_SIZE(DrawnCandidate, 4);

struct CandidateList {
  /*0x000*/ be<u32> count;
  /*0x004*/ be<u32> values[kCandidateListCapacity];
  /*0x104*/ be<u32> records[kCandidateListCapacity];  // ChanceRecords, 0 for none
};
GUEST_OFFSET(CandidateList, records, 0x104);
GUEST_SIZE(CandidateList, 516);

struct ChanceTableSet {
  /*0x00*/ be<u32> groupCount;
  // groupCount ChanceGroups of one array block whose element count stands in the word before the
  // first; 0 when none.
  /*0x04*/ be<u32> groups;

  static void Construct(u32 set);
  // Replaces the groups with those of the pack at `data` (entry i is group i: a big-endian header
  // word and record count, then the records); the data stays the caller's. A group whose entry does
  // not hold its records, or is coded, stays empty; without room the set is empty. Logged.
  static void Load(u32 set, u32 data, u32 size);
  // Frees the groups; groupCount keeps its value.
  static void Release(u32 set);
  // Rolls the chances of record `record` of group `group` and writes the winners (at most three)
  // to `out`; their number. A group or record that is not there draws nothing and leaves the
  // cursor alone.
  static u32 DrawCandidates(u32 set, u32 group, u32 record, u32 out);
  // The record index (number - 1) of the group's first record with the key; kNoChanceRecord when
  // none has it or the group is not there or empty.
  static u32 FindRecordIndex(u32 set, u32 group, u32 key);
  // Fills the list's five places: the place the selected value names (when `selectedGroup` is
  // `group`, else place 0) gets `value` without a record, the others the group's records in order
  // ({0, 0} once they run out). 0 for no list or group 16, else 1.
  static u32 FillCandidateList(u32 set, u32 list, u32 group, u32 value, u32 selectedGroup, u32 selectedValue);
};
GUEST_SIZE(ChanceTableSet, 8);

}  // namespace game
