// Writes record catalogue files (big-endian): the 40-byte header {0, N, M, 28 zero bytes} and one
// 116-byte file record per entry, in the order given. The sample data, the tests and the fuzz
// target write their catalogues with it.
//
//   CatalogueFileRecord r;
//   r.id = 7; r.groupId = 1;
//   DataBytes file = CatalogueFile({r, CatalogueGroupMark(true)});   // M = the catalogue records
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sample_data {

using CatalogueBytes = std::vector<uint8_t>;

struct CatalogueFileRecord {
  uint32_t amount1 = 99999999;
  uint32_t amount2 = 99999999;
  int32_t itemId = -1;
  uint32_t value2 = 0;
  uint32_t value3 = 0;
  int8_t level = 1;         // the stored level byte (the record's level is one less)
  uint8_t byte21 = 0;       // 2 sets flag bit 2
  uint8_t kindCode = 0;
  uint32_t groupId = 0;
  uint32_t id = 0;
  uint32_t value1 = 0;
  int32_t linkId = -1;      // stored at 56; read only for a non-zero kind
  uint32_t recordFlags = 0;  // 1, 4: flag bits 8, 16; 2: the group ends after this record
  bool groupMark = false;
  // The two-byte switches at 66, 68, 70, ..., 80, in that order.
  std::array<uint16_t, 8> switches{};
  std::array<uint32_t, 8> params{};
};

// A group mark; with `endsGroup` its record flags restart the member numbering.
CatalogueFileRecord CatalogueGroupMark(bool endsGroup);

// N = the records given; M = `catalogueCount`, or the number of records that are not group marks.
CatalogueBytes CatalogueFile(const std::vector<CatalogueFileRecord>& records,
                             std::optional<uint32_t> catalogueCount = std::nullopt);

}  // namespace sample_data
