// Record catalogues: tables of 76-byte records, sorted by id and numbered within groups, that the
// menu and list screens fill their lists from. A catalogue file (big-endian) is a 40-byte header
// {unread, N file records, M catalogue records, 28 unread bytes} and N 116-byte file records from
// offset 40; a file record is a group mark or a catalogue record. A LoadableCatalogue takes the
// file from key 0 of a pack delivered by an AsyncRequest.
//
//   LoadableCatalogue::Construct(catalogue);
//   LoadableCatalogue::Load(catalogue, name, heapIndex, 0);
//   ... once the request's done word is 1:
//   CatalogueTable::FindById(catalogue + offsetof(Catalogue, table), id);
#pragma once

#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kCatalogueHeaderSize = 40;
inline constexpr u32 kCatalogueFileRecordSize = 116;
// N and M are 1 to this.
inline constexpr u32 kCatalogueMaxRecords = 65536;
inline constexpr u32 kCatalogueParamCount = 8;
inline constexpr u32 kNoCatalogueAmount = 99999999;

// Bits of CatalogueRecord::flagBits, and the file switch each comes from.
inline constexpr u32 kCatalogueFlagSwitch68 = 1;
inline constexpr u32 kCatalogueFlagByte21Is2 = 2;
inline constexpr u32 kCatalogueFlagSwitch66 = 4;
inline constexpr u32 kCatalogueFlagRecordBit1 = 8;
inline constexpr u32 kCatalogueFlagRecordBit4 = 16;

// The menu's entry record has this layout: the menu reads its entries through it.
struct CatalogueRecord {
  /*0x00*/ be<u32> id;  // 0xFFFFFFFF: no record
  /*0x04*/ be<s32> linkId;
  /*0x08*/ be<u32> groupId;
  /*0x0C*/ be<u16> memberIndex;
  /*0x0E*/ u8 kindCode;
  /*0x0F*/ u8 level;
  /*0x10*/ be<s32> itemId;
  /*0x14*/ be<u32> value1;
  /*0x18*/ be<u32> amount1;
  /*0x1C*/ be<u32> amount2;
  /*0x20*/ be<u32> value2;
  /*0x24*/ be<u32> value3;
  /*0x28*/ be<u32> flagBits;
  /*0x2C*/ be<u32> params[kCatalogueParamCount];

  static void SetDefaults(u32 record);
  // 1 when the player has the record's item (mask 1); 0 for a record without an item.
  static u32 IsItemAvailable(u32 record);
};
GUEST_OFFSET(CatalogueRecord, memberIndex, 0x0C);
GUEST_OFFSET(CatalogueRecord, itemId, 0x10);
GUEST_OFFSET(CatalogueRecord, flagBits, 0x28);
GUEST_OFFSET(CatalogueRecord, params, 0x2C);
GUEST_SIZE(CatalogueRecord, 76);

struct CatalogueGroup {
  /*0x00*/ be<u32> first;  // index of the group's first record
  /*0x04*/ be<u16> count;  // consecutive records from first
  /*0x06*/ u8 kindCode;    // of the first record
  /*0x07*/ u8 pad;
  /*0x08*/ be<s32> linkId;  // of the first record
};
GUEST_SIZE(CatalogueGroup, 12);

struct CatalogueTable {
  /*0x00*/ be<s32> recordCount;
  /*0x04*/ be<u32> records;  // array block of CatalogueRecord, or 0
  /*0x08*/ CatalogueRecord defaultRecord;  // what every failed look-up points at
  /*0x54*/ be<s32> groupCount;
  /*0x58*/ be<u32> groups;  // array block of CatalogueGroup indexed by group id, or 0

  static u32 Construct(u32 table);
  // Releases both arrays; the destructor does the same.
  static void Clear(u32 table);
  // Clears, then makes `count` default records in heap `heapIndex`. 0 for a count of 0 or less
  // (nothing changed) and when the heap has no room (the table is left empty, logged).
  static u32 Allocate(u32 table, s32 count, u32 heapIndex);
  // Copies the record at `record` into slot `index`, when there is such a slot.
  static void SetRecord(u32 table, s32 index, u32 record);
  static u32 FindById(u32 table, u32 id);
  static u32 FindByGroupMember(u32 table, u32 groupId, u32 memberIndex);
  // The record memberOffset places after the first of the first group with this kind and link;
  // the offset may run into the groups that follow.
  static u32 FindByKindLink(u32 table, u32 kindCode, u32 memberOffset, s32 linkId);
  static void BuildGroupIndex(u32 table, u32 heapIndex);
  // 1 when the file was taken. A file refused for its header, or for records that do not fit its
  // size, leaves the table as it was (logged).
  static u32 Parse(u32 table, u32 data, u32 size, u32 heapIndex);
};
GUEST_OFFSET(CatalogueTable, defaultRecord, 0x08);
GUEST_OFFSET(CatalogueTable, groupCount, 0x54);
GUEST_SIZE(CatalogueTable, 0x5C);

// A selection slot of the screens; the catalogue only resets it.
struct CatalogueSelection {
  /*0x00*/ be<s32> index;
  /*0x04*/ be<u32> value;
  /*0x08*/ be<u16> member;
  /*0x0A*/ u8 kind;
  /*0x0B*/ u8 flag;
};
GUEST_SIZE(CatalogueSelection, 12);

inline constexpr u32 kCatalogueSelectionCount = 8;

struct Catalogue {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ CatalogueTable table;
  // State of the screens that use the catalogue; set at construction, not read here.
  /*0x60*/ u8 stateByte;
  /*0x61*/ u8 pad_61[3];
  /*0x64*/ be<u32> stateWord;
  /*0x68*/ be<s32> stateIndex;
  /*0x6C*/ be<u16> stateMember;
  /*0x6E*/ u8 pad_6E[2];
  /*0x70*/ CatalogueSelection selections[kCatalogueSelectionCount];

  static u32 Construct(u32 catalogue);
  static void ResetSelections(u32 catalogue);
  static void Destruct(u32 catalogue);
  static void DeletingDestructor(u32 catalogue, u32 flags);
};
GUEST_OFFSET(Catalogue, table, 0x04);
GUEST_OFFSET(Catalogue, selections, 0x70);
GUEST_SIZE(Catalogue, 0xD0);

struct LoadableCatalogue {
  /*0x000*/ Catalogue base;
  // Its class table: the whole object's deleting destructor (stepping back from the part),
  // OnRequestData, the base OnDone.
  /*0x0D0*/ AsyncRequest request;
  /*0x100*/ be<u32> heapIndex;  // where parses put the arrays; the last heap after construction

  static u32 Construct(u32 catalogue);
  static void Load(u32 catalogue, u32 name, u32 heapIndex, u32 startMode);
  // Operation 1 of the request part (`request` is the part): refills the table from key 0 of the
  // delivered pack. Answers 0, so the request completes.
  static s32 OnRequestData(u32 request, u32 data, u32 size);
  static void DeletingDestructor(u32 catalogue, u32 flags);
  static void RequestDeletingDestructor(u32 request, u32 flags);
};
GUEST_OFFSET(LoadableCatalogue, request, 0xD0);
GUEST_OFFSET(LoadableCatalogue, heapIndex, 0x100);
GUEST_SIZE(LoadableCatalogue, 0x104);

extern guest::ClassTable CatalogueClassTable;
extern guest::ClassTable LoadableCatalogueTable;
extern guest::ClassTable LoadableCatalogueRequestTable;

}  // namespace game
