// Feeds untrusted bytes to the loaders of keyed game data: the record directory's record blocks
// and the keyed 116-byte record table, then runs their look-ups, group listings, record names and
// timed items over whatever was loaded. Checks that nothing was written outside the input and the
// output buffers and that every heap block was given back. Shared by the fuzz target
// (record_data_fuzz.cpp) and the bounded random-mutation test.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/core/record_directory.h"
#include "game/core/record_table116.h"
#include "game/system/pack_fuzz_harness.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"
#include "testing/record_block_builder.h"

namespace game::record_data_fuzzing {

using pack_fuzzing::kHeapsUsed;
using pack_fuzzing::kInputAddress;
using pack_fuzzing::kMaxInput;
using pack_fuzzing::kWordsAddress;
using pack_fuzzing::PrepareHeaps;

inline constexpr u32 kDirectoryAddress = kWordsAddress + 0x4000;
inline constexpr u32 kTableAddress = kWordsAddress + 0x4100;
inline constexpr u32 kOutputAddress = kWordsAddress + 0x5000;
inline constexpr u32 kLinkCapacity = 16;
inline constexpr u32 kOutputSize = kLinkCapacity * sizeof(TableRecord116Link);
inline constexpr u16 kKeysTried[] = {0, 1, 2, 5, 7, 100, 0xFFFF};

inline void RunDirectory(u32 input, u32 size) {
  InitRecordDirectory(kDirectoryAddress);
  *RecordDirectoryPtr = kDirectoryAddress;
  LoadRecordDirectory(kDirectoryAddress, input, size, 0, 0);
  for (u16 key : kKeysTried) {
    for (u8 selector : {0, 1, 2}) {
      const u32 record = LookupRecordCached(key, selector, selector);
      for (s32 frame : {-1, 0, 1, 5, 100}) FireRecordItemsAtFrame(record, frame, 0);
    }
  }
  ReleaseRecordDirectory(kDirectoryAddress);
  *RecordDirectoryPtr = 0;
}

inline void RunTable(u32 input, u32 size) {
  std::memset(guest::HostAddress(kTableAddress), 0, sizeof(RecordTable116));
  *RecordTable116Ptr = kTableAddress;
  LoadRecordTable116(kTableAddress, input, size, 0, 0);
  for (u16 key : kKeysTried) {
    FindTableRecord116(key, 0, 0, kOutputAddress);
    FindTableRecord116ByKeyByte(key, 1, kOutputAddress);
    CollectTableRecord116Links(kOutputAddress, kLinkCapacity, key, 0);
    FindTableRecord116LinkOrdinal(key, 1);
    FindTableRecord116KeyByLink(key, 0);
  }
  const u32 count = CollectTableRecord116Links(kOutputAddress, kLinkCapacity, 0, 0);
  for (u32 i = 0; i < count; ++i) {
    // Each name into the words after the links.
    FormatRecordName(kOutputAddress + i * sizeof(TableRecord116Link), kOutputAddress + kOutputSize, 64);
  }
  ClearRecordTable116(kTableAddress);
  *RecordTable116Ptr = 0;
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunRecordDataInput(const u8* data, size_t length) {
  const u32 size = static_cast<u32>(std::min<size_t>(length, kMaxInput));
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = pack_fuzzing::NotAllocatedBytes(h);
  pack_fuzzing::WriteGuards(kInputAddress, size);
  pack_fuzzing::WriteGuards(kOutputAddress, kOutputSize + 64);
  guest::WriteBytes(kInputAddress, data, size);

  RunDirectory(kInputAddress, size);
  RunTable(kInputAddress, size);

  if (!pack_fuzzing::GuardsIntact(kInputAddress, size)) return "bytes around the input were written";
  if (!pack_fuzzing::GuardsIntact(kOutputAddress, kOutputSize + 64)) return "bytes around the output were written";
  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (pack_fuzzing::NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

// The 116-byte table's entry 0: a big-endian count, then records with keys, groups and names.
inline std::vector<u8> TableEntry(u32 count) {
  std::vector<u8> out = {0, 0, 0, static_cast<u8>(count)};
  for (u32 i = 0; i < count; ++i) {
    std::vector<u8> record(kTableRecord116Size, 0);
    record[1] = static_cast<u8>(i);      // key
    record[2] = static_cast<u8>(i % 2);  // selector 1
    record[83] = static_cast<u8>(i % 3 == 0);
    record[95] = static_cast<u8>(i % 4);  // group
    record[98] = 0x4E;                    // name text 20000 + i
    record[99] = static_cast<u8>(0x20 + i);
    record[112] = static_cast<u8>(i % 3);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// Well-formed inputs to start from.
inline std::vector<std::vector<u8>> SeedInputs() {
  using testing_support::DirectoryRecordSpec;
  using testing_support::PackBuilder;
  using testing_support::RecordBlock;
  const std::vector<u8> first = RecordBlock({{1, 0, 0, {{3, 0}, {0x120, 1}}}, {2, 1, 1, {{4, 5}}}, {2, 2, 2}, {7}});
  const std::vector<u8> second = RecordBlock({{2, 0, 0, {{9, -1}, {10, 5}, {11, 5}}}, {5, 1, 1, {{0x8001, 1}}}});
  std::vector<std::vector<u8>> seeds;
  seeds.push_back(PackBuilder().Add(0, first).Add(1, second).Build());
  seeds.push_back(first);
  seeds.push_back(PackBuilder().Add(0, TableEntry(6)).Build());
  seeds.push_back(PackBuilder().Add(0, testing_support::ZlibEntry(second)).Add(1, TableEntry(3)).Build());
  return seeds;
}

}  // namespace game::record_data_fuzzing
