// Byte images of the record tables' data blocks (little-endian, as the game data holds them) for
// the tables' tests, their mutation test and their fuzz target.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "game/app/content_service.h"
#include "game/core/heap_creation.h"
#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"

namespace game::record_table_testing {

using Bytes = std::vector<u8>;

// Console memory of the tests, outside the test heaps: blocks, and the stand-in content service.
inline constexpr u32 kBlockAddress = 0x4000'0000;
inline constexpr u32 kSecondBlockAddress = 0x4080'0000;
inline constexpr u32 kContentAddress = 0x4200'0000;

inline constexpr u32 kPresetBlockCount = 135;
inline constexpr u32 kPresetRecordBytes = 72;
inline constexpr u32 kPresetAuxBytes = 64;

inline void PutLE16(Bytes& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
inline void PutLE32(Bytes& out, u32 v) {
  PutLE16(out, v);
  PutLE16(out, v >> 16);
}
inline void SetLE32(Bytes& out, size_t at, u32 v) {
  for (u32 i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(v >> (8 * i));
}

// Bytes of `heap` not allocated.
inline u32 HeapFreeBytes(u32 heap) {
  const u32 statistics = kContentAddress + 0x8000;
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

// Writes the bytes at `address` and answers the address.
inline u32 Place(u32 address, const Bytes& bytes) {
  guest::WriteBytes(address, bytes.data(), bytes.size());
  return address;
}

// A content service holding only the records {kind, id, 0, state}, installed as the program's.
struct ContentSpec {
  u32 kind;
  u32 id;
  u32 state;
};
inline void InstallContentRecords(const std::vector<ContentSpec>& records) {
  std::memset(guest::HostAddress(kContentAddress), 0, sizeof(ContentService));
  const u32 array = kContentAddress + 0x1000;
  for (size_t i = 0; i < records.size(); ++i) {
    auto* r = guest::View<ContentRecord>(array + static_cast<u32>(i * sizeof(ContentRecord)));
    *r = ContentRecord{{records[i].kind}, {records[i].id}, {0}, {records[i].state}};
  }
  auto* service = guest::View<ContentService>(kContentAddress);
  service->records.records = array;
  service->records.count = static_cast<u32>(records.size());
  *ContentServiceInstance = kContentAddress;
}

struct ByteKeySpec {
  u8 key = 0;
  u8 alias = 0;
  u8 byte24 = 0;
  u8 unlock = 0;
  u8 byte26 = 0;
  u8 byte27 = 0;
  u8 byte28 = 0;
  u8 content = 0;
  u32 word0 = 0;
};

// +4 the count (`count` when not -1), records from +12.
inline Bytes ByteKeyBlock(const std::vector<ByteKeySpec>& records, s64 count = -1) {
  Bytes out;
  PutLE32(out, 0xB10C);
  PutLE32(out, count >= 0 ? static_cast<u32>(count) : static_cast<u32>(records.size()));
  PutLE32(out, 0);
  for (const ByteKeySpec& r : records) {
    Bytes record(32, 0);
    SetLE32(record, 0, r.word0);
    record[4] = r.key;
    record[7] = r.alias;
    record[24] = r.byte24;
    record[25] = r.unlock;
    record[26] = r.byte26;
    record[27] = r.byte27;
    record[28] = r.byte28;
    record[30] = r.content;
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

struct ItemEntrySpec {
  u8 present = 0;
  u8 defaults = 0;
  u16 textId = 0;
};

// Entry i is item id i: +4 the count, entries from +8.
inline Bytes ItemEntryBlock(const std::vector<ItemEntrySpec>& entries, s64 count = -1) {
  Bytes out;
  PutLE32(out, 0);
  PutLE32(out, count >= 0 ? static_cast<u32>(count) : static_cast<u32>(entries.size()));
  for (const ItemEntrySpec& e : entries) {
    out.push_back(e.present);
    out.push_back(e.defaults);
    PutLE16(out, e.textId);
  }
  return out;
}

// Absent entries for ids 0..count-1 with the given ones present.
inline std::vector<ItemEntrySpec> ItemEntries(u32 count, const std::vector<std::pair<u32, u8>>& present) {
  std::vector<ItemEntrySpec> entries(count);
  for (const auto& [id, defaults] : present) entries[id] = {1, defaults, static_cast<u16>(100 + id)};
  return entries;
}

// Records {item, linked items (at most 8; fewer end with 0xFFFF)}: +4 the count, records from +8.
inline Bytes ItemLinkBlock(const std::vector<std::pair<u16, std::vector<u16>>>& links, s64 count = -1) {
  Bytes out;
  PutLE32(out, 0);
  PutLE32(out, count >= 0 ? static_cast<u32>(count) : static_cast<u32>(links.size()));
  for (const auto& [item, linked] : links) {
    PutLE16(out, item);
    for (u32 i = 0; i < 8; ++i) PutLE16(out, i < linked.size() ? linked[i] : 0xFFFF);
  }
  return out;
}

struct PresetFields {
  u16 value16 = 0;
  u8 pairs[6][2] = {};
  u32 conditionKind = 0;
  u32 conditionValue = 0;
  u32 word0 = 0;
  u8 byte44 = 0;
};

// 135 main records (those not given zero) from +8.
inline Bytes PresetRecordBlock(const std::vector<std::pair<u32, PresetFields>>& records, u32 count = kPresetBlockCount) {
  Bytes out(8 + count * kPresetRecordBytes, 0);
  for (const auto& [index, r] : records) {
    const size_t at = 8 + index * kPresetRecordBytes;
    SetLE32(out, at, r.word0);
    out[at + 16] = static_cast<u8>(r.value16);
    out[at + 17] = static_cast<u8>(r.value16 >> 8);
    for (u32 j = 0; j < 6; ++j) {
      out[at + 19 + 3 * j] = r.pairs[j][0];
      out[at + 20 + 3 * j] = r.pairs[j][1];
    }
    SetLE32(out, at + 36, r.conditionKind);
    SetLE32(out, at + 40, r.conditionValue);
    out[at + 44] = r.byte44;
  }
  return out;
}

// 135 auxiliary records from +8, each filled with its index, its choice byte +2 as given.
inline Bytes PresetAuxBlock(const std::vector<std::pair<u32, u8>>& choices, u32 count = kPresetBlockCount) {
  Bytes out(8 + count * kPresetAuxBytes, 0);
  for (u32 i = 0; i < count; ++i) std::memset(out.data() + 8 + i * kPresetAuxBytes, static_cast<int>(i), kPresetAuxBytes);
  for (const auto& [index, choice] : choices) out[8 + index * kPresetAuxBytes + 2] = choice;
  return out;
}

inline void PutBE32(Bytes& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(v >> shift));
}

struct GridItemSpec {
  u16 key = 0;
  u8 unlisted = 0;
  u32 nameId = 0;
};

// A grid item block: count (`count` when not -1), headerA, headerB = headerA + 1, headerC,
// headerD, then the 60-byte items with little-endian fields.
inline Bytes GridItemBlock(const std::vector<GridItemSpec>& items, u16 headerA = 0, s64 count = -1) {
  Bytes out;
  PutLE16(out, count >= 0 ? static_cast<u32>(count) : static_cast<u32>(items.size()));
  PutLE16(out, headerA);
  PutLE16(out, headerA + 1u);
  out.push_back(static_cast<u8>(headerA + 2));
  out.push_back(static_cast<u8>(headerA + 3));
  for (const GridItemSpec& item : items) {
    Bytes bytes(60, 0);
    bytes[12] = static_cast<u8>(item.key);
    bytes[13] = static_cast<u8>(item.key >> 8);
    bytes[43] = item.unlisted;
    SetLE32(bytes, 52, item.nameId);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// A grid parameter block of `count` 40-byte records, record i filled with i + 1.
inline Bytes GridParamBlock(u32 count, u16 header = 0) {
  Bytes out;
  PutLE16(out, count);
  PutLE16(out, header);
  for (u32 i = 0; i < count; ++i) out.insert(out.end(), 40, static_cast<u8>(i + 1));
  return out;
}

struct ChanceRecordSpec {
  u32 key = 0;
  std::vector<std::pair<u32, s16>> percents = {};  // {pair, percent}; the others 0
};

// One chance group entry (big-endian): header, count (`count` when not -1), then records numbered
// 1.. whose pair k holds value 100 + k.
inline Bytes ChanceGroupEntry(const std::vector<ChanceRecordSpec>& records, s64 count = -1) {
  Bytes out;
  PutBE32(out, 0xC4A7);
  PutBE32(out, count >= 0 ? static_cast<u32>(count) : static_cast<u32>(records.size()));
  for (size_t n = 0; n < records.size(); ++n) {
    Bytes record(112, 0);
    for (u32 b = 0; b < 4; ++b) {
      record[3 - b] = static_cast<u8>((n + 1) >> (8 * b));
      record[7 - b] = static_cast<u8>(records[n].key >> (8 * b));
    }
    for (u32 k = 0; k < 16; ++k) record[48 + 4 * k + 1] = static_cast<u8>(100 + k);
    for (const auto& [k, percent] : records[n].percents) {
      record[50 + 4 * k] = static_cast<u8>(static_cast<u16>(percent) >> 8);
      record[51 + 4 * k] = static_cast<u8>(percent);
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// An id-list entry: item count (`count` when not -1), a byte, LE id, then 68-byte items whose
// key (+0, LE) and column (+2) are given and whose LE half at +44 is key + 1.
inline Bytes IdListEntryBlock(s16 id, const std::vector<std::pair<u16, u8>>& items, s64 count = -1) {
  Bytes out;
  out.push_back(static_cast<u8>(count >= 0 ? count : static_cast<s64>(items.size())));
  out.push_back(0x5A);
  PutLE16(out, static_cast<u16>(id));
  for (const auto& [key, column] : items) {
    Bytes item(68, 0);
    item[0] = static_cast<u8>(key);
    item[1] = static_cast<u8>(key >> 8);
    item[2] = column;
    item[44] = static_cast<u8>(key + 1);
    item[45] = static_cast<u8>((key + 1) >> 8);
    out.insert(out.end(), item.begin(), item.end());
  }
  return out;
}

// A value profile as stored: value i = base + i (LE), then the LE word `base`.
inline Bytes ValueProfileBlock(u16 base) {
  Bytes out;
  for (u32 i = 0; i < 64; ++i) PutLE16(out, base + i);
  PutLE32(out, base);
  return out;
}

}  // namespace game::record_table_testing
