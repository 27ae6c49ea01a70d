// Random mutations of well-formed saved design records, through the same entry point as the fuzz
// target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/entity/assembler/saved_record_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kSavedRecordMutations = 3000;
constexpr u32 kSavedRecordMutationSeed = 20260054;

// Header words, item kinds, zone indices and the keys of the part table.
constexpr u8 kSavedRecordBytes[] = {33, 1, 2, 3, 4, 10, 11, 40, 41};

class SavedRecordMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    saved_record_fuzzing::Prepare();
  }
};

TEST_F(SavedRecordMutationTest, MutatedRecordsAreJudgedByTheirBytesAndNeverWrittenOutsideTheirParts) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("entity", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = saved_record_fuzzing::SeedInputs();
  for (const std::vector<u8>& seed : seeds) {
    ASSERT_EQ(saved_record_fuzzing::RunSavedRecordInput(seed.data(), seed.size()), "");
  }
  // The first seeds are sealed: mutations start from records that validate.
  const std::vector<u8> first(seeds[0].begin() + 1, seeds[0].end());
  ASSERT_EQ(saved_record_fuzzing::HostChecksum(first), saved_record_fuzzing::Be32(first, 1744));
  std::mt19937 random(kSavedRecordMutationSeed);
  for (int i = 0; i < kSavedRecordMutations; ++i) {
    const std::vector<u8> input =
        testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.interesting = kSavedRecordBytes});
    ASSERT_EQ(saved_record_fuzzing::RunSavedRecordInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
