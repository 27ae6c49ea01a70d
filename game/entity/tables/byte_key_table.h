// The byte-key record table: 32-byte records found by a one-byte key, whose flag bytes the screens
// and the stage code read. A record may be backed by the kind-3 content entry of its key; loading
// clears the unlock bytes of such records whose entry is absent. Loaded from a data block (the
// load callback); until then the table is empty.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kByteKeyRecordSize = 32;
// The block: +4 the record count (little-endian), the records from +12.
inline constexpr u32 kByteKeyBlockHeaderSize = 12;
// What MapByteKeyAlias answers for an alias no record carries.
inline constexpr u32 kUnknownByteKeyAlias = 20;
// The key whose record keeps its unlock bytes whatever its content entry says.
inline constexpr u32 kUngatedByteKey = 10;

struct ByteKeyRecord {
  /*0x00*/ be<u32> word0;
  /*0x04*/ u8 key;
  /*0x05*/ u8 pad_05[2];
  /*0x07*/ u8 aliasKey;
  /*0x08*/ u8 pad_08[16];
  /*0x18*/ u8 byte24;
  /*0x19*/ u8 unlockByte;
  /*0x1A*/ u8 byte26;  // cleared with the unlock byte
  /*0x1B*/ u8 byte27;
  /*0x1C*/ u8 byte28;
  /*0x1D*/ u8 pad_1D;
  /*0x1E*/ u8 contentFlag;  // non-zero: backed by the kind-3 content entry of the key
  /*0x1F*/ u8 pad_1F;
};
GUEST_OFFSET(ByteKeyRecord, aliasKey, 7);
GUEST_OFFSET(ByteKeyRecord, byte24, 24);
GUEST_OFFSET(ByteKeyRecord, contentFlag, 30);
GUEST_SIZE(ByteKeyRecord, kByteKeyRecordSize);

struct ByteKeyTable {
  /*0x00*/ be<u32> records;  // array block of ByteKeyRecord, or 0
  /*0x04*/ be<s32> count;
};
GUEST_SIZE(ByteKeyTable, 8);

extern guest::Global<ByteKeyTable> ByteKeyRecords;

// Load callback: replaces the table with the block's records. A block shorter than its count
// announces is refused (logged) and the table stays as it was. Records found before a load must
// not be used after it.
void LoadByteKeyRecords(u32 block, u32 size);
u32 GetByteKeyRecordCount();
// The first record with the key, else 0.
u32 FindByteKeyRecord(u32 key);
// The key of the first record whose alias key is `alias`; 20 when none is.
u32 MapByteKeyAlias(u32 alias);
// Bytes of the key's record, 0 without record.
u32 GetByteKeyRecordByte24(u32 key);
u32 GetByteKeyRecordByte27(u32 key);
u32 GetByteKeyRecordByte28(u32 key);
u32 GetByteKeyRecordContentFlag(u32 key);

}  // namespace game
