// Feeds untrusted bytes to the keyed stream blocks: the conversion, then, when it accepts the
// block, every entry's look-up and item fetch with indices around the item counts, and keys around
// the entries'. Checks that nothing was written outside the block and the block list, and that a
// refused block was left as it was. Shared by the fuzz target (keyed_stream_fuzz.cpp) and the
// bounded random-mutation test.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/entity/script/keyed_stream_block.h"
#include "game/system/pack_fuzz_harness.h"
#include "runtime/memory/guest_memory.h"
#include "testing/keyed_stream_block_builder.h"

namespace game::keyed_stream_fuzzing {

using Bytes = std::vector<u8>;
using pack_fuzzing::kInputAddress;
using pack_fuzzing::kMaxInput;

inline constexpr u32 kListAddress = pack_fuzzing::kDestinationAddress;
inline constexpr u32 kEntriesTried = 64;
inline constexpr s32 kItemsTried = 40;

// Item fetches of one accepted block; each item's bytes are read, as the interpreter would.
inline std::string RunKeyedLookUps(u32 countAt) {
  const u32 count = guest::Load32(countAt);
  for (u32 i = 0; i < count && i < kEntriesTried; ++i) {
    const s32 key = guest::View<KeyedStreamEntry>(countAt + 4 + i * kKeyedBlockEntrySize)->key;
    for (s32 delta = -1; delta <= 1; ++delta) {
      const s32 k = static_cast<s32>(static_cast<u32>(key) + static_cast<u32>(delta));
      const u32 entry = LookupEntry16(kListAddress, k >> 16, (k >> 8) & 255, k & 255);
      if (delta == 0 && entry == 0) return fmt::format("entry {}'s key {:#x} is not found", i, key);
      if (entry == 0) continue;
      const u32 items = guest::View<KeyedStreamEntry>(entry)->itemCount;
      for (s32 d = -1; d < kItemsTried; ++d) {
        u32 length = 0;
        u32 body = 0;
        const u32 item = GetStreamItem(kListAddress, entry, d, &length, &body);
        if (item == 0 || item == kStreamItemOutOfRange) continue;
        if (static_cast<u32>(d) >= items) return fmt::format("item {} past the count {} was given", d, items);
        u32 sum = 0;
        for (u32 b = 0; b < length; ++b) sum += guest::Load8(item + b);
        (void)sum;
      }
    }
  }
  return "";
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunKeyedStreamInput(const u8* data, size_t length) {
  const u32 size = static_cast<u32>(std::min<size_t>(length, kMaxInput));
  pack_fuzzing::WriteGuards(kInputAddress, size);
  pack_fuzzing::WriteGuards(kListAddress, kBlockListPlaces * 4);
  guest::WriteBytes(kInputAddress, data, size);
  InitBlockList(kListAddress, 0);
  if (ConvertYmBlockByteOrder(kInputAddress, size) == 0) {
    if (size > 0 && std::memcmp(guest::HostAddress(kInputAddress), data, size) != 0) {
      return "a refused block was changed";
    }
  } else {
    InitBlockList(kListAddress, kInputAddress);
    const bool headed = guest::Load32(kInputAddress) == 0x734B4D59 || guest::Load32(kInputAddress) == 0x73424D59;
    const u32 countAt = (headed ? kInputAddress : kInputAddress - kKeyedBlockHeaderSize) + kKeyedBlockCountOffset;
    if (std::string fault = RunKeyedLookUps(countAt); !fault.empty()) return fault;
    // A second conversion leaves a converted block as it is.
    Bytes converted(size);
    guest::ReadBytes(kInputAddress, converted.data(), size);
    if (headed && (ConvertYmBlockByteOrder(kInputAddress, size) == 0 ||
                   std::memcmp(guest::HostAddress(kInputAddress), converted.data(), size) != 0)) {
      return "a converted block was not left as it was";
    }
  }
  if (!pack_fuzzing::GuardsIntact(kInputAddress, size)) return "bytes around the block were written";
  if (!pack_fuzzing::GuardsIntact(kListAddress, kBlockListPlaces * 4)) return "bytes around the list were written";
  return "";
}

// Well-formed blocks to start from: motion and other blocks, a headerless one, long items, runs
// of empty items, entries without items.
inline std::vector<Bytes> SeedInputs() {
  using testing_support::KeyedStreamBlockContents;
  std::vector<Bytes> seeds;
  KeyedStreamBlockContents motion;
  motion.recordLengths[1] = 2;
  motion.recordLengths[14] = 3;
  motion.entries = {{.k1 = 1, .k2 = 0, .k3 = 1, .items = {Bytes{14, 50, 2, 1, 0, 0}}},
                    {.k1 = 1, .k2 = 2, .k3 = 1, .items = {std::nullopt, std::nullopt, Bytes{1, 9, 0}}},
                    {.k1 = 7, .k2 = 255, .k3 = 255, .items = {Bytes(200, 0x0E)}},
                    {.k1 = 9, .noItems = true}};
  seeds.push_back(testing_support::KeyedStreamBlock(motion));
  KeyedStreamBlockContents other = motion;
  other.motionBlock = false;
  other.entries.insert(other.entries.begin(), {.k1 = -3, .k2 = 4, .k3 = 5, .items = {Bytes{1, 1}, Bytes{2}}});
  seeds.push_back(testing_support::KeyedStreamBlock(other));
  seeds.push_back(testing_support::HeaderlessKeyedStreamBlock(motion));
  KeyedStreamBlockContents raw;
  raw.entries = {{.k1 = 2, .rawItemList = Bytes{2, 99, 0xA, 0xB, 0xC, 96, 1, 0, 0x58}, .rawItemCount = 4}};
  seeds.push_back(testing_support::KeyedStreamBlock(raw));
  return seeds;
}

}  // namespace game::keyed_stream_fuzzing
