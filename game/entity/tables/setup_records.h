// Session set-up records: per set-up id, the parameter block the set-up starts from, the group and
// value of its six members and the default selection. Game data installs the table; without it
// every id reads the default record.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSetupParamsSize = 64;
inline constexpr u32 kSetupMemberCount = 6;
inline constexpr u32 kNoSelectionRosterId = 225;

struct SetupMember {
  /*0x00*/ u8 memberGroup;
  /*0x01*/ s8 memberValue;
};
GUEST_SIZE(SetupMember, 2);

struct SetupRecord {
  /*0x00*/ u8 params[kSetupParamsSize];
  /*0x40*/ SetupMember members[kSetupMemberCount];
  /*0x4C*/ be<u32> defaultSelection;
};
GUEST_SIZE(SetupRecord, 0x50);

// {u32 records address, u32 count}; 0 records: none installed.
struct SetupRecordTable {
  /*0x00*/ be<u32> records;
  /*0x04*/ be<u32> count;
};
GUEST_SIZE(SetupRecordTable, 8);

extern guest::Global<SetupRecordTable> SetupRecords;
// Read for an id the table does not hold (all zero: no groups, selection 0).
extern guest::Global<SetupRecord> DefaultSetupRecord;

// The id's record, or the default record (logged) when the table does not hold it.
u32 GetSetupRecord(u32 id);
// The set-up's 64-byte parameter block from its record; the settings source is not read by it.
void FillSetupParams(u32 id, u32 output, u32 settings);
// A 76-byte settings record with its defaults: all zero.
void InitDefaultSettings(u32 record);
// The roster id a selection word names: none (225) for every selection.
u32 GetSelectionRosterId(u32 selection, u32 side);

}  // namespace game
