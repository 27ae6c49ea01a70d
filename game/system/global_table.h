// The program-wide table of 16-byte records (four big-endian words each), installed once at
// start-up and read by screen and framework code. A look-up never fails: an index outside the
// table, or any look-up before a table is installed, gives the default record.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct GlobalTableRecord {
  /*0x00*/ be<u32> words[4];
};
GUEST_SIZE(GlobalTableRecord, 16);

struct GlobalTable16 {
  /*0x00*/ be<u32> base;   // the records, 0 while none are installed
  /*0x04*/ be<s32> count;
};
GUEST_SIZE(GlobalTable16, 8);

extern guest::Global<GlobalTable16> GlobalTable16Instance;
extern guest::Constant<GlobalTableRecord> GlobalTable16DefaultRecord;

void SetGlobalTable(u32 base, s32 count);
// The record's console address: record `index` of the installed table, or the default record.
u32 GetGlobalTableEntry(s32 index);

}  // namespace game
