// Random mutations of well-formed record blocks and record table packs, through the same entry
// point as the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/core/record_data_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20261217;

using Bytes = std::vector<u8>;

// Small values in the bytes of counts and item indices.
constexpr u8 kSmallCounts[] = {0x02, 0x0F, 0x10, 0x11, 0x40};

class RecordDataMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    record_data_fuzzing::PrepareHeaps();
  }
};

TEST_F(RecordDataMutationTest, MutatedBlocksNeverWriteOutsideTheirBuffersOrLeak) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("core", spdlog::level::off);
  const testing_support::ScopedLogLevel quietPacks("system", spdlog::level::off);
  const std::vector<Bytes> seeds = record_data_fuzzing::SeedInputs();
  for (const Bytes& seed : seeds) ASSERT_EQ(record_data_fuzzing::RunRecordDataInput(seed.data(), seed.size()), "");
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.interesting = kSmallCounts});
    const std::string fault = record_data_fuzzing::RunRecordDataInput(input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
