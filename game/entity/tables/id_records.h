// Record ids and resource ids: ids 0..6 name the save slots, 7..224 the built-in records through a
// 225-entry map, any other id none. Both kinds of record share the layout of IdRecord. A resource
// id is 100 x record id + 10 x sub-index + variant.
#pragma once

#include "game/entity/tables/record_table_data.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kIdRecordStatBytes = 7;
inline constexpr u32 kIdRecordNameSize = 67;
// SetRecordName keeps names of at most this many characters.
inline constexpr u32 kIdRecordNameChars = 22;
inline constexpr u32 kIdRecordSize = 420;

// The fields of a record (and of the head of a save slot) that the tables read.
struct IdRecord {
  /*0x000*/ u8 stats[kIdRecordStatBytes];  // summed by the rating
  /*0x007*/ u8 pad_007[14];
  // The style a set-up may give the record's participant: the first is a save slot's style byte.
  /*0x015*/ u8 modeBytes[2];
  /*0x017*/ u8 pad_017;
  /*0x018*/ be<s16> stat11Value;  // the measure of stat 11
  /*0x01A*/ u8 pad_01A[2];
  // The key the set-up screens' id lists sort by; a save slot keeps its number here.
  /*0x01C*/ be<s16> displayKey;
  /*0x01E*/ char name[kIdRecordNameSize];  // NUL-terminated; empty in a free save slot
  /*0x061*/ u8 stat11Whole;                // the three parts of stat 11's text
  /*0x062*/ u8 pad_062[193];
  /*0x123*/ u8 stat11Part;
  /*0x124*/ u8 subBlock[97];  // handed out by GetIdRecordSubBlock
  /*0x185*/ u8 stat11Quarters;
  /*0x186*/ u8 byte390;
  /*0x187*/ u8 pad_187;
  /*0x188*/ u8 enabled;  // 1: enabled
  /*0x189*/ u8 pad_189[7];
  /*0x190*/ be<s16> value400;
  /*0x192*/ u8 pad_192[10];
  /*0x19C*/ u8 redirect;   // the record whose resources stand in, 0 none
  /*0x19D*/ u8 stat13Form; // 0 a number, 1 a text, else none
  /*0x19E*/ u8 flag414;
  /*0x19F*/ u8 contentGate;  // 0 none, 2 a gate without content, else a kind-1 content entry
  /*0x1A0*/ u8 flag416;
  /*0x1A1*/ u8 flag417;  // unlocked together with item 72
  /*0x1A2*/ u8 pad_1A2[2];
};
GUEST_OFFSET(IdRecord, modeBytes, 21);
GUEST_OFFSET(IdRecord, stat11Value, 24);
GUEST_OFFSET(IdRecord, displayKey, 28);
GUEST_OFFSET(IdRecord, name, 30);
GUEST_OFFSET(IdRecord, stat11Whole, 97);
GUEST_OFFSET(IdRecord, stat11Part, 291);
GUEST_OFFSET(IdRecord, subBlock, 292);
GUEST_OFFSET(IdRecord, stat11Quarters, 389);
GUEST_OFFSET(IdRecord, byte390, 390);
GUEST_OFFSET(IdRecord, enabled, 392);
GUEST_OFFSET(IdRecord, value400, 400);
GUEST_OFFSET(IdRecord, redirect, 412);
GUEST_OFFSET(IdRecord, flag414, 414);
GUEST_OFFSET(IdRecord, contentGate, 415);
GUEST_OFFSET(IdRecord, flag417, 417);
GUEST_SIZE(IdRecord, kIdRecordSize);

// Entry `id` of the map; 512 for an id above 224.
u32 GetId225TableEntry(u32 id);
// Entry `i` of the ordered id table; 0 past its end.
u32 GetId16TableEntry(u32 i);
// 1 when 0 <= id <= 224 and the id's byte of the byte table is 1.
u32 IsIdTableByteOne(u32 id);

// Record access: GetIdRecord (game/save/progress_model.h) of the id.
u32 LookupIdRecord(u32 id);
u32 GetIdRecordCount();
// 1 for 0 <= id < 7 (a save-slot id).
u32 IsIndexBelow7(s32 id);
// The record's name / sub-block, 0 without record.
u32 GetIdRecordName(u32 id);
u32 GetIdRecordSubBlock(u32 id);
// Byte +390, 2 without record.
u32 GetIdRecordByte390(u32 id);
// 0 outside 0..224; 1 for a save slot; else the record's flag (0 without record).
u32 IsIdRecordFlag414Set(u32 id);
u32 IsResourceIdRecordFlag414Set(u32 resourceId);
// Ids 0..224 whose record has a content gate.
u32 IsIdRecordFlag415Set(u32 id);
// Ids 0..224 whose record's gate needs a kind-1 content entry.
u32 IsIdRecordContentGated(u32 id);
u32 IsIdRecordFlag416Set(u32 id);
u32 IsIdRecordFlag417Set(u32 id);
// 100 <= id <= 224 without a content gate.
u32 IsUngatedBuiltInId(u32 id);
// Whether the record is enabled; a save slot without a flagged record: whether it is in use. 0
// for an id without record.
u32 IsIdRecordEnabled(u32 id);
// 2 a gated record; else 3 a save slot, 1 a built-in id from 100, 0 any other id.
u32 GetIdCategory(u32 id);
// Both records present with equal values at +400.
u32 HaveSameIdRecordValue400(u32 a, u32 b);
// From the sum of the seven stat bytes: at most 100.
u32 ComputeIdRecordRating(u32 record);
u32 ComputeBuildRating(u32 record);

// DefaultRecordName for a null text or one of more than `maxChars` characters, else the text.
u32 CheckNameText(u32 text, u32 maxChars);
u32 GetRecordNameOrDefault(u32 record);
// Stores the text (DefaultRecordName when it has more than 22 characters) as the record's name.
void SetRecordName(u32 record, u32 text);

// Resource ids, unsigned arithmetic.
u32 GetIdRecordIndex(u32 resourceId);
u32 DivideBy100(u32 value);
u32 ComposeResourceId(u32 recordId, u32 subIndex, u32 variant);
// (value mod 100) / 10: the sub-index of a resource id.
u32 GetResourceSubIndex(u32 value);
u32 Mod10(u32 value);
u32 IsBelow5000(u32 value);
u32 IsValue120(u32 value);
// b = 0: 132 when a is non-zero, else 125; b != 0: 182 or 175.
u32 SelectLayoutConstant(u32 a, u32 b);
// The resource id of (record id, sub-index) whose archive entry exists: variant 2 when asked
// (prefer2), else variant 6 then 5, then the base, then sub-index 0. Save slots answer their base
// without looking.
u32 ResolveArchiveResourceId(u32 recordId, u32 subIndex, u32 prefer2);

}  // namespace game
