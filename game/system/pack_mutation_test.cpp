// Random mutations of well-formed packs and tagged streams, through the same entry point as the
// fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/system/pack_fuzz_harness.h"
#include "game/system/pack_test_support.h"
#include "testing/byte_mutation.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 5000;
constexpr u32 kSeed = 20240611;

using PackMutationTest = PackTest;

TEST_F(PackMutationTest, MutatedInputsNeverWriteOutsideTheirBuffersOrLeak) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("system", spdlog::level::off);
  const std::vector<Bytes> seeds = pack_fuzzing::SeedInputs();
  for (const Bytes& seed : seeds) ASSERT_EQ(pack_fuzzing::RunPackInput(seed.data(), seed.size()), "");
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = testing_support::MutateBytes(seeds[random() % seeds.size()], random, {});
    const std::string fault = pack_fuzzing::RunPackInput(input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
