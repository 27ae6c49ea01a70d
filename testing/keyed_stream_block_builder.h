// Keyed stream blocks ("YMKs"/"YMBs") for tests and fuzz seeds: little-endian, as the data files
// hold them, before the loader's byte-order conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace testing_support {

// One entry: its key bytes and its items (nullopt = an empty item). `rawItemList` replaces the
// encoded items when set (with `rawItemCount` as the entry's count); `noItems` writes the offset
// 0x000FFFFF.
struct KeyedStreamEntrySpec {
  int32_t k1 = 0;
  uint8_t k2 = 0;
  uint8_t k3 = 0;
  std::vector<std::optional<std::vector<uint8_t>>> items = {};
  std::optional<std::vector<uint8_t>> rawItemList = std::nullopt;
  uint32_t rawItemCount = 0;
  bool noItems = false;
};

struct KeyedStreamBlockContents {
  bool motionBlock = true;  // "YMKs"; false: "YMBs"
  uint32_t headerWord = 0;
  std::vector<uint8_t> recordLengths = std::vector<uint8_t>(256, 0);  // the 256-byte table
  std::vector<KeyedStreamEntrySpec> entries;                           // in the order written
};

// Offsets of the block's fields from its start.
inline constexpr uint32_t kKeyedBlockLengthTable = 16;
inline constexpr uint32_t kKeyedBlockCount = 272;
inline constexpr uint32_t kKeyedBlockEntries = 276;
inline constexpr uint32_t kKeyedBlockEntrySize = 16;

int32_t KeyedStreamKey(int32_t k1, uint8_t k2, uint8_t k3);
// The whole block: header, length table, count, entries, then every entry's item list in order.
// Runs of empty items become run bytes, items up to 159 bytes one length byte, longer ones 96
// and a 16-bit length.
std::vector<uint8_t> KeyedStreamBlock(const KeyedStreamBlockContents& contents);
// The block without its first 16 bytes, as a headerless block is handed over.
std::vector<uint8_t> HeaderlessKeyedStreamBlock(const KeyedStreamBlockContents& contents);

}  // namespace testing_support
