#include "game/entity/tables/record_stats.h"

#include <cstring>

#include "game/core/localized_string_table.h"
#include "game/core/number_text.h"
#include "game/entity/table_services/ten_level_table.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "game/system/format_string.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kLevelKeyCount = kLevelColumnCount + 1;
constexpr s32 kNoLevelKey = -1;
constexpr u32 kStat13TextId = 20034;
constexpr s32 kQuarterDenominator = 4;
constexpr u32 kStat13Number = 0;
constexpr u32 kStat13Text = 1;

// Level value field of the totals read by stats 0..9, 12 and 13 (-1: computed otherwise).
constexpr s8 kStatField[kRecordStatCount] = {0, 1, 3, 4, 8, 9, 10, 6, 2, 5, -1, -1, 18, 19};

// Eleven keys of "no item".
u32 AllocLevelKeys(guest::StackFrame& frame) {
  const u32 keys = frame.Alloc(kLevelKeyCount * 4);
  for (u32 c = 0; c < kLevelKeyCount; ++c) guest::Store32(keys + 4 * c, static_cast<u32>(kNoLevelKey));
  return keys;
}

// The block evaluated from `keys` for (record, recordId), and the stat read with `statRecord`.
f32 EvaluateStat(u32 keys, u32 record, u32 recordId, u32 statRecord, u32 stat, guest::StackFrame& frame) {
  const u32 block = InitStatValueBlock(frame.Alloc(sizeof(TenLevelTable)));
  BuildAndEvaluateRecord(GetTuningRowColumnTable(), block, keys, record, recordId);
  return GetStatFromValueBlock(statRecord, block, stat);
}

u32 Stat13FormOf(u32 record, u32 recordId) {
  const u32 source = record != 0 ? record : GetIdRecord(recordId);
  return source != 0 ? guest::View<IdRecord>(source)->stat13Form : kStat13Number;
}

// The localized text of stat 13's text form; 0 (nothing printed) without the string table.
u32 Stat13Text() {
  const u32 strings = *LocalizedStringTablePtr;
  return strings != 0 ? guest::CallVirtual<u32>(strings, kLocalizedStringGetStringSlot, kStat13TextId) : 0;
}

}  // namespace

u32 InitStatValueBlock(u32 block) {
  for (u32 r = 0; r <= kLevelColumnCount + 1; ++r) InitLevelValueRecord(block + r * sizeof(LevelValueRecord));
  InitFloatBlocks11(block);
  return block;
}

f32 GetStatFromValueBlock(u32 record, u32 block, u32 stat) {
  if (stat >= kRecordStatCount) return 0.0f;
  if (stat == kStat10Rating) return static_cast<f32>(EvaluateRecordFloatFormula(block));
  if (stat == kStat11Measure) {
    if (record == 0) return 0.0f;
    return static_cast<f32>(static_cast<s16>(guest::View<IdRecord>(record)->stat11Value)) * *Stat11Scale;
  }
  const u32 totals = block + static_cast<u32>(offsetof(TenLevelTable, totals));
  return GetLevelValueField(totals, static_cast<u32>(kStatField[stat]));
}

f32 GetIdRecordStat(u32 recordId, u32 stat) {
  if (*TuningTablesInstance == 0) return 0.0f;
  const u32 slot = IsIndexBelow7(static_cast<s32>(recordId)) != 0 ? GetSaveDataSlot(recordId) : 0;
  guest::StackFrame frame;
  const u32 keys = AllocLevelKeys(frame);
  CollectRecordLevelIds(GetTuningRowColumnTable(), keys, recordId);
  return EvaluateStat(keys, slot, recordId, slot != 0 ? slot : GetIdRecord(recordId), stat, frame);
}

f32 GetSlotRecordStat(u32 record, u32 recordId, u32 stat) {
  if (*TuningTablesInstance == 0) return 0.0f;
  guest::StackFrame frame;
  const u32 keys = AllocLevelKeys(frame);
  if (record != 0) CollectSlotEntryValues(record, keys);
  return EvaluateStat(keys, record, recordId, record, stat, frame);
}

s32 GetIdRecordStatInt(u32 recordId, u32 stat) { return guest::SaturatingCast<s32>(GetIdRecordStat(recordId, stat)); }

s32 GetSlotRecordStatInt(u32 record, u32 recordId, u32 stat) {
  return guest::SaturatingCast<s32>(GetSlotRecordStat(record, recordId, stat));
}

u32 FormatStatText(s32 value, u32 recordId, u32 record, u32 stat, u32 text, u32 capacity, u32 useReal, f32 real) {
  if (text == 0) return 0;
  std::memset(guest::HostAddress(text), 0, capacity);
  switch (stat) {
    case kStat11Measure:
      if (IsIndexBelow7(static_cast<s32>(recordId)) != 0) {
        FormatScaledMeasure(text, capacity, real * *QuarterScale);
      } else if (const u32 own = GetIdRecord(recordId)) {
        const IdRecord* r = guest::View<IdRecord>(own);
        FormatWholeAndFraction(text, capacity, r->stat11Whole, r->stat11Part, r->stat11Quarters, kQuarterDenominator);
      }
      break;
    case kStat12:
      if (useReal != 0) {
        FormatString(text, capacity, Stat12RealFormat.address(), static_cast<double>(real));
      } else {
        FormatString(text, capacity, Stat12IntegerFormat.address(), value);
      }
      break;
    case kStat13: {
      const u32 form = Stat13FormOf(record, recordId);
      if (form == kStat13Number) {
        IntToDecimalString(text, capacity, value, 1, 0);
      } else if (form == kStat13Text) {
        FormatString(text, capacity, Stat13TextFormat.address(), Stat13Text());
      }
      break;
    }
    default:
      if (useReal != 0) {
        FormatString(text, capacity, StatRealFormat.address(), static_cast<double>(real));
      } else {
        FormatString(text, capacity, StatIntegerFormat.address(), value);
      }
      break;
  }
  return 1;
}

u32 FormatIdRecordStatReal(u32 recordId, u32 stat, u32 text, u32 capacity) {
  const f32 real = GetIdRecordStat(recordId, stat);
  return FormatStatText(GetIdRecordStatInt(recordId, stat), recordId, 0, stat, text, capacity, 1, real);
}

u32 FormatIdRecordStatInteger(u32 recordId, u32 stat, u32 text, u32 capacity) {
  const f32 real = GetIdRecordStat(recordId, stat);
  return FormatStatText(GetIdRecordStatInt(recordId, stat), recordId, 0, stat, text, capacity, 0, real);
}

u32 FormatSlotRecordStatReal(u32 record, u32 recordId, u32 stat, u32 text, u32 capacity) {
  const f32 real = GetSlotRecordStat(record, recordId, stat);
  return FormatStatText(GetSlotRecordStatInt(record, recordId, stat), recordId, record, stat, text, capacity, 1, real);
}

u32 FormatSlotRecordStatInteger(u32 record, u32 recordId, u32 stat, u32 text, u32 capacity) {
  const f32 real = GetSlotRecordStat(record, recordId, stat);
  return FormatStatText(GetSlotRecordStatInt(record, recordId, stat), recordId, record, stat, text, capacity, 0, real);
}

}  // namespace game
