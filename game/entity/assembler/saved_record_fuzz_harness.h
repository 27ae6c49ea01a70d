// Feeds untrusted bytes to the saved design record's readers, as a save image or a slot file
// delivers them: validation, the entry-record set built from the record, and the part-record
// operations driven by the set's own bytes (indices, keys, clamped values, pairs). Checks that
// validation agrees with the stored format, that a refused build writes nothing, that nothing is
// written outside the part records and that a sealed record validates. Shared by the fuzz target
// (saved_record_fuzz.cpp) and the bounded random-mutation test.
//
// Input: byte 0 chooses the set's eleventh record (k = byte 0 mod 4: 2 and 3 must be refused);
// the rest is the 1,748-byte record, cut or padded with zeros.
#pragma once

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/entity/assembler/colour_scheme_record.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/assembler/part_codes.h"
#include "game/entity/assembler/saved_design_record.h"
#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tables/grid_table.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_image.h"

namespace game::saved_record_fuzzing {

inline constexpr u32 kGuard = 64;
inline constexpr u8 kGuardValue = 0x5A;
inline constexpr u32 kRecordAt = kGuard;
inline constexpr u32 kSetAt = kRecordAt + kSavedDesignRecordSize + kGuard;
inline constexpr u32 kRoomSize = kSetAt + kEntrySetSize + kGuard;
// The part table: row 0 holds parts 1 and 2 of every kind, row 1 patterns 40 and 41 of kind 3.
inline constexpr u16 kPatternKeys[] = {40, 41};

inline ::guest::Global<EntityAssembler> FuzzAssembler("SavedRecordFuzzAssembler", guest::kDataSegment);
inline ::guest::Global<u8[kRoomSize]> FuzzRoom("SavedRecordFuzzRoom", guest::kDataSegment);

inline u32 RecordAddress() { return FuzzRoom.address() + kRecordAt; }
inline u32 SetAddress() { return FuzzRoom.address() + kSetAt; }

// A ready assembler over the test part table; every grid entry gets recognisable bytes.
inline void Prepare() {
  using namespace testing_support;
  PlantTestTables();
  FuzzAssembler->ready = 1;
  *EntityAssemblerInstance = FuzzAssembler.address();
  for (u32 kind = 1; kind <= 10; ++kind) {
    FillTestColumn(0, kind, {1, 2}, false);
    FillTestParams(0, kind, 2);
  }
  FillTestColumn(1, 3, {kPatternKeys[0], kPatternKeys[1]}, false);
  FillTestParams(1, 3, 2);
  for (u32 i = 0; i < sizeof(*PlantedGridParams); ++i) {
    guest::Store8(TestGridParams(0, 0, 0) + i, static_cast<u8>(i * 31 + 7));
  }
  GridTable::SelectCell(TestGridTable(), 1, 3, kGridListEveryItem, 0);
}

// Host images of the stored format, for the seeds.
inline std::vector<u8> PartImage(u8 kind, u16 key, u8 variant, u16 pattern) {
  testing_support::ByteImage img;
  img.U16BE(key).U8(kind).U8(1).U8(2).U8(0xFF).U8(0xFF).Fill(5).U16BE(0).Fill(4).U8(0).U8(1).Fill(4, 0xFF);
  for (int i = 0; i < 9; ++i) img.U32BE(0xFF000000);
  img.Fill(8).U8(0).U8(0).U8(0).U8(0).U16BE(key).Fill(6).U16BE(pattern).U16BE(0xFFFF).U16BE(0xFFFF).U16BE(0xFFFF);
  img.U8(variant).Fill(11);
  return img.Take();
}

inline u32 HostChecksum(const std::vector<u8>& record) {
  return std::accumulate(record.begin(), record.begin() + 12, 0u) +
         std::accumulate(record.begin() + 16, record.begin() + 1740, 0u);
}

inline std::vector<u8> SeedRecord(u8 selector, u32 header2, bool sealed) {
  testing_support::ByteImage img;
  img.U32BE(33).U32BE(1).U32BE(header2).U32BE(0).U32BE(2);
  img.Bytes(PartImage(3, 2, 1, kPatternKeys[1]));
  img.Fill(552);  // profile and settings
  for (u8 kind = 1; kind <= 10; ++kind) {
    img.Bytes(kind <= 6 ? PartImage(kind, kind % 2 + 1, kind % 2, kind == 3 ? kPatternKeys[0] : 0xFFFF)
                        : PartImage(0, 0xFFFF, 0, 0xFFFF));
  }
  img.U8(1).Fill(67).U32BE(0).U32BE(0);
  std::vector<u8> record = img.Take();
  if (sealed) {
    const u32 sum = HostChecksum(record);
    for (u32 at : {12u, 1740u, 1744u}) {
      for (u32 b = 0; b < 4; ++b) record[at + b] = static_cast<u8>(sum >> (24 - 8 * b));
    }
  }
  record.insert(record.begin(), selector);
  return record;
}

inline std::vector<std::vector<u8>> SeedInputs() {
  return {SeedRecord(0, 2, true), SeedRecord(1, 2, true), SeedRecord(2, 2, true), SeedRecord(1, 3, true),
          SeedRecord(0, 2, false)};
}

inline std::vector<u8> Read(u32 address, u32 size) {
  const u8* p = static_cast<const u8*>(guest::HostAddress(address));
  return std::vector<u8>(p, p + size);
}

inline u32 Be32(const std::vector<u8>& bytes, u32 at) {
  return static_cast<u32>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

// The part-record operations a screen or the load task runs on a loaded set, each driven by the
// record's own bytes.
inline void RunPartOperations(u32 record, u32 index) {
  const std::vector<u8> b = Read(record, kPartRecordSize);
  const u32 colour = record + 24;
  SetByteArray20Entry(record, b[3], b[4]);
  ColourSchemeRecord::SetZoneColour(record, b[7], colour);
  ColourSchemeRecord::SetColourWord(record, b[9], colour);
  ColourSchemeRecord::SetWordFromSource(record, b[3], b[9], colour);
  const u32 layer = b[8];
  const u16 pattern = static_cast<u16>(b[80 + 2 * (layer & 3)] << 8 | b[81 + 2 * (layer & 3)]);
  ColourSchemeRecord::SetLayerPattern(record, layer, pattern == 0xFFFF ? -1 : pattern, 0);
  ColourSchemeRecord::SetClampedByte5(record, static_cast<s16>(b[12] << 8 | b[13]));
  ColourSchemeRecord::SetWord10(record, static_cast<s16>(b[14] << 8 | b[15]));
  ColourSchemeRecord::FillFromGridEntry(record, 0);
  IsLowBlockEntry(record);
  CountLowCodeRecords(record);
  if (index + 1 < kEntrySetRecordCount) {
    CountLowBlockEntriesOfPair(record);
    EntryPairBalance(record);
    OrderEntryPair(record, b[9] % 3);
  }
}

// "" when every check holds, else what failed.
inline std::string RunSavedRecordInput(const u8* data, size_t size) {
  std::memset(guest::HostAddress(FuzzRoom.address()), kGuardValue, kRoomSize);
  const u32 record = RecordAddress();
  const u32 set = SetAddress();
  const u32 k = size > 0 ? data[0] % 4u : 0u;
  std::vector<u8> bytes(kSavedDesignRecordSize, 0);
  if (size > 1) std::memcpy(bytes.data(), data + 1, std::min<size_t>(size - 1, kSavedDesignRecordSize));
  std::memcpy(guest::HostAddress(record), bytes.data(), bytes.size());
  const std::vector<u8> grid = Read(testing_support::TestGridTable(), sizeof(GridTable));

  const bool headerOk = Be32(bytes, 0) == 33 && Be32(bytes, 4) == 1 && Be32(bytes, 8) == 2;
  const u32 valid = ValidateSavedRecord(record);
  if (valid != (headerOk && HostChecksum(bytes) == Be32(bytes, 1744) ? 1u : 0u)) {
    return fmt::format("validation answered {} against the stored format", valid);
  }
  if (ComputeSavedRecordChecksum(record, 0) != HostChecksum(bytes)) return "the checksum is not the byte sum";
  if (Read(record, kSavedDesignRecordSize) != bytes) return "reading the record changed it";

  const std::vector<u8> setBefore = Read(set, kEntrySetSize);
  const u32 built = BuildEntrySetFromSaved(set, record, k);
  if (k > 1) {
    if (built != 0 || Read(set, kEntrySetSize) != setBefore) return fmt::format("entry {} was not refused whole", k);
  } else {
    std::vector<u8> expected(bytes.begin() + 672, bytes.begin() + 1672);
    expected.insert(expected.end(), bytes.begin() + 20 + 100 * k, bytes.begin() + 120 + 100 * k);
    if (built != 1 || Read(set, kEntrySetSize) != expected) return fmt::format("entry set {} is not the record's", k);
    for (u32 i = 0; i < kEntrySetRecordCount; ++i) RunPartOperations(set + i * kPartRecordSize, i);
  }

  const std::vector<u8> room = Read(FuzzRoom.address(), kRoomSize);
  for (u32 i = 0; i < kGuard; ++i) {
    if (room[i] != kGuardValue || room[kRecordAt + kSavedDesignRecordSize + i] != kGuardValue ||
        room[kSetAt + kEntrySetSize + i] != kGuardValue) {
      return "a guard byte was written";
    }
  }
  if (Read(record, kSavedDesignRecordSize) != bytes) return "the part operations wrote into the saved record";
  if (Read(testing_support::TestGridTable(), sizeof(GridTable)) != grid) return "the part table changed";

  // A repaired record is sealed and then validates.
  if (headerOk) {
    ComputeSavedRecordChecksum(record, 1);
    if (ValidateSavedRecord(record) != 1) return "a sealed record does not validate";
  }
  return "";
}

}  // namespace game::saved_record_fuzzing
