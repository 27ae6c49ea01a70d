// Packs for tests and benchmarks: the pack writer of tools/ under the test names, sample bytes
// that compress as game data does, and a set of malformed packs that the pack code must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack_builder.h"

namespace testing_support {

using Bytes = std::vector<uint8_t>;
using sample_data::BpeEntry;
using sample_data::BpeHeader;
using sample_data::PackBuilder;
using sample_data::ZlibEntry;

// Packs that are wrong in one way each; `key` is an entry whose use must be refused.
struct MalformedPack {
  std::string name;
  Bytes bytes;
  uint32_t key;
};
std::vector<MalformedPack> MalformedPacks();

// Bytes that compress moderately, as game data does: words from a small vocabulary and runs.
Bytes SampleData(size_t size, uint32_t seed);

}  // namespace testing_support
