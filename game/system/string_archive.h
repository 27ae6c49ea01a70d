// String archives: the localized texts of a string table, each archive a pack entry holding a
// sorted table of string records and their texts, found by (bank id, string id).
//
// The table form (little-endian): +0 kind byte, +1 three reserved bytes, +4 record count N, +8 N
// 16-byte records {text offset from the entry's start, text length, s32 string id, u16, u16}
// ascending by id, then the texts. An entry beginning 0xFF or "sdb" is of kind 0. An entry whose
// records or texts leave it loads as an empty archive (logged).
//
// The document form, which an archive accepts from a request, is a markup text (names in
// string_document_names.h):
//   <strings count="N" size="T">
//   <string><id>7</id><first>0</first><second>0</second><length>5</length><text>Hello</text></string>
//   ...
//   </strings>
// with T the bytes of all texts; records beyond N and texts that would overrun N + T bytes are
// ignored.
#pragma once

#include "game/system/async_request.h"
#include "game/system/string_document_names.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// AddArchive's answer when the archive cannot be made.
inline constexpr u32 kNoStringBank = 0xFFFFFFFF;
inline constexpr u32 kStringArchiveHeaderSize = 8;
inline constexpr u32 kStringArchiveKindNotFound = 0xFF;

struct StringRecord {
  /*0x00*/ be<u32> textOffset;
  /*0x04*/ be<u32> textLength;
  /*0x08*/ be<s32> stringId;
  /*0x0C*/ be<u16> firstValue;
  /*0x0E*/ be<u16> secondValue;
};
GUEST_SIZE(StringRecord, 16);

// Byte-reverses the record's three words and two half-words in place.
void SwapStringRecord(u32 record);

struct StringArchive {
  /*0x00*/ AsyncRequest base;
  /*0x30*/ be<u32> textBase;  // the loaded entry, or the document form's text pool
  /*0x34*/ be<u32> dataSize;
  /*0x38*/ be<u32> heapIndex;  // every buffer of the archive comes from this heap
  /*0x3C*/ be<u16> key;
  /*0x3E*/ u8 pad_3E[2];
  /*0x40*/ be<u32> loaded;
  /*0x44*/ be<u32> documentForm;
  /*0x48*/ be<u32> header;   // kind byte, three reserved bytes, record count; 0 while nothing is loaded
  /*0x4C*/ be<u32> records;
  /*0x50*/ be<u32> bankId;

  static u32 Construct(u32 archive, u32 pack, u32 heap, u32 key, u32 documentForm);
  static void Destruct(u32 archive);
  static void DeletingDestructor(u32 archive, u32 flags);
  // Loads the table form from `pack` (nothing in the document form).
  static void LoadFromPack(u32 archive, u32 pack);
  // The request's data: a pack whose entry with the archive's key is loaded in the archive's form.
  static s32 OnRequestData(u32 archive, u32 data, u32 size);
};
GUEST_OFFSET(StringArchive, textBase, 0x30);
GUEST_OFFSET(StringArchive, bankId, 0x50);
GUEST_SIZE(StringArchive, 0x54);

extern guest::ClassTable StringArchiveTable;
// The bank id of the next archive made; ids are never reused.
extern guest::Global<be<u32>> NextStringBankId;

struct StringArchiveSet {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> list;  // a NodeList of the archives in the order added; 0 when it could not be made

  static u32 Construct(u32 set, u32 heapIndex, u32 nodesPerBlock);
  static void Destruct(u32 set);
  static void DeletingDestructor(u32 set, u32 flags);

  // Makes a table-form archive of the pack's entry `key` in `heap`: its bank id, or kNoStringBank
  // (logged) when there is no room for it.
  static u32 AddArchive(u32 set, u32 pack, u32 heap, u32 key);
  // The text of the string, or 0.
  static u32 FindString(u32 set, u32 bankId, s32 stringId);
  // The kind byte of the archive that holds the string, or 0xFF.
  static u32 GetArchiveKind(u32 set, u32 bankId, s32 stringId);
  // 1 when an archive of that bank was removed and deleted, else 0.
  static u32 RemoveArchive(u32 set, u32 bankId);
  static void Clear(u32 set);
  // 1 when every archive is loaded (also for none).
  static u32 AreAllLoaded(u32 set);
};
GUEST_SIZE(StringArchiveSet, 8);

extern guest::ClassTable StringArchiveSetTable;

// StringArchiveSet::FindString.
u32 LookupKeyedEntry(u32 set, u32 bankId, s32 stringId);

}  // namespace game
