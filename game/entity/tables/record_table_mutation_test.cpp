// Random mutations of well-formed record table blocks, through the same entry point as the fuzz
// target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/entity/tables/record_table_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kRecordTableMutations = 2000;
constexpr u32 kRecordTableSeed = 20261218;

// Small counts, the content flag and choice bytes.
constexpr u8 kRecordTableBytes[] = {0x02, 0x03, 0x0A, 0x0C, 0x58, 0x85, 0x87};

class RecordTableMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    record_table_fuzzing::PrepareHeaps();
  }
};

TEST_F(RecordTableMutationTest, MutatedBlocksNeverWriteOutsideTheirBuffersOrLeak) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("entity", spdlog::level::off);
  const std::vector<record_table_fuzzing::Bytes> seeds = record_table_fuzzing::SeedInputs();
  for (const auto& seed : seeds) ASSERT_EQ(record_table_fuzzing::RunRecordTableInput(seed.data(), seed.size()), "");
  std::mt19937 random(kRecordTableSeed);
  for (int i = 0; i < kRecordTableMutations; ++i) {
    // The selector byte stays: each mutation keeps feeding its seed's loader.
    const auto input = testing_support::MutateBytes(seeds[random() % seeds.size()], random,
                                                    {.keptPrefix = 1, .interesting = kRecordTableBytes});
    ASSERT_EQ(record_table_fuzzing::RunRecordTableInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
