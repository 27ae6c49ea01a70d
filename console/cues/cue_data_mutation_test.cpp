// Random mutations of well-formed cue engine data, through the same entry point as the fuzz
// target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "console/cues/cue_data_fuzz_harness.h"
#include "testing/byte_mutation.h"

namespace console::cues {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20261218;

TEST(CueDataMutationTest, MutatedBanksAreRefusedOrHoldWhatTheyClaim) {
  const std::vector<std::vector<u8>> seeds = fuzzing::SeedInputs();
  for (const std::vector<u8>& seed : seeds) ASSERT_EQ(fuzzing::RunCueDataInput(seed.data(), seed.size()), "");
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    // The selector byte stays, so each reader gets its own data mutated.
    const std::vector<u8> input =
        testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.keptPrefix = 1});
    ASSERT_EQ(fuzzing::RunCueDataInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace console::cues
