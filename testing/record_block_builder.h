// Record blocks of the record directory for tests and fuzz targets: little-endian, as the game data
// holds them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace testing_support {

struct DirectoryRecordSpec {
  DirectoryRecordSpec(uint16_t key_ = 0, uint8_t selector1_ = 0, uint8_t selector2_ = 0,
                      std::vector<std::pair<uint16_t, int16_t>> items_ = {}, uint16_t field4_ = 0,
                      uint16_t field6_ = 0, uint16_t field14_ = 0)
      : key(key_), selector1(selector1_), selector2(selector2_), items(std::move(items_)), field4(field4_),
        field6(field6_), field14(field14_) {}

  uint16_t key = 0;
  uint8_t selector1 = 0;
  uint8_t selector2 = 0;
  std::vector<std::pair<uint16_t, int16_t>> items;  // (code, frame)
  uint16_t field4 = 0;
  uint16_t field6 = 0;
  uint16_t field14 = 0;
};

// Offsets within a block: its header words, a record's fields (from the record's start) and the
// first record.
inline constexpr uint32_t kBlockRecordSizeOffset = 0;
inline constexpr uint32_t kBlockRecordCountOffset = 4;
inline constexpr uint32_t kBlockFirstRecord = 8;
inline constexpr uint32_t kRecordFirstItemOffset = 8;
inline constexpr uint32_t kRecordItemCountOffset = 10;

// The header {record size, count}, the records (each record's items follow those of the records
// before it), then every record's items. A record size other than 16 only changes the header word.
std::vector<uint8_t> RecordBlock(const std::vector<DirectoryRecordSpec>& records, uint32_t recordSizeWord = 16);

}  // namespace testing_support
