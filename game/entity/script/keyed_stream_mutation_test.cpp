// Random mutations of well-formed keyed stream blocks, through the same entry point as the fuzz
// target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/entity/script/keyed_stream_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kKeyedStreamMutations = 3000;
constexpr u32 kKeyedStreamSeed = 20261218;

// Run bytes, the long-item byte, short item lengths, the offset that means no items.
constexpr u8 kKeyedStreamBytes[] = {0x02, 0x5F, 0x60, 0x61, 0x63, 0xFF, 0x0F};

using KeyedStreamMutationTest = testing_support::ConsoleMemoryTest;

TEST_F(KeyedStreamMutationTest, MutatedBlocksAreRefusedOrSearchedWithinTheirBytes) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("entity", spdlog::level::off);
  const std::vector<keyed_stream_fuzzing::Bytes> seeds = keyed_stream_fuzzing::SeedInputs();
  for (const auto& seed : seeds) ASSERT_EQ(keyed_stream_fuzzing::RunKeyedStreamInput(seed.data(), seed.size()), "");
  std::mt19937 random(kKeyedStreamSeed);
  int accepted = 0;
  for (int i = 0; i < kKeyedStreamMutations; ++i) {
    const auto input = testing_support::MutateBytes(seeds[random() % seeds.size()], random,
                                                    {.interesting = kKeyedStreamBytes});
    ASSERT_EQ(keyed_stream_fuzzing::RunKeyedStreamInput(input.data(), input.size()), "") << "mutation " << i;
    accepted += guest::Load32(keyed_stream_fuzzing::kListAddress) != 0 ? 1 : 0;
  }
  // Both the refusals and the searches of accepted blocks were exercised.
  EXPECT_GT(accepted, kKeyedStreamMutations / 20);
  EXPECT_LT(accepted, kKeyedStreamMutations);
}

}  // namespace
}  // namespace game
