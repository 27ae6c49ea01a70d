// Random mutations of well-formed packs and tagged streams, through the same entry point as the
// fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/system/pack_fuzz_harness.h"
#include "game/system/pack_test_support.h"
#include "runtime/logging/logging.h"

namespace game {
namespace {

constexpr int kMutations = 5000;
constexpr u32 kSeed = 20240611;

Bytes Mutate(Bytes bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    const size_t at = random() % bytes.size();
    switch (random() % 6) {
      case 0:
        bytes[at] ^= static_cast<u8>(1u << (random() % 8));
        break;
      case 1: {
        static constexpr u8 kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
        bytes[at] = kInteresting[random() % 6];
        break;
      }
      case 2:
        bytes[at] = static_cast<u8>(random());
        break;
      case 3:
        bytes.resize(at);
        break;
      case 4:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<u8>(random()));
        break;
      default:
        // A whole little-endian word: counts, offsets and sizes.
        for (size_t i = at; i < bytes.size() && i < at + 4; ++i) bytes[i] = static_cast<u8>(random() % 3 == 0 ? 0xFF : random());
        break;
    }
  }
  return bytes;
}

using PackMutationTest = PackTest;

TEST_F(PackMutationTest, MutatedInputsNeverWriteOutsideTheirBuffersOrLeak) {
  // Quiet while mutating; the level is put back for the tests that follow.
  spdlog::logger& logger = zix::Logger("system");
  const spdlog::level::level_enum saved_level = logger.level();
  logger.set_level(spdlog::level::off);
  struct RestoreLevel {
    spdlog::logger& logger;
    spdlog::level::level_enum level;
    ~RestoreLevel() { logger.set_level(level); }
  } restore{logger, saved_level};
  const std::vector<Bytes> seeds = pack_fuzzing::SeedInputs();
  for (const Bytes& seed : seeds) ASSERT_EQ(pack_fuzzing::RunPackInput(seed.data(), seed.size()), "");
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = Mutate(seeds[random() % seeds.size()], random);
    const std::string fault = pack_fuzzing::RunPackInput(input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
