// Random mutations of well-formed catalogue files, catalogue packs and font packs, through the same entry point as the
// fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/framework/data/screen_data_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20261217;

class ScreenDataMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    screen_data_fuzzing::Prepare();
  }
};

TEST_F(ScreenDataMutationTest, MutatedFilesNeverReachOutsideTheirBlocksOrLeak) {
  const testing_support::ScopedLogLevel quietFramework("framework", spdlog::level::off);
  const testing_support::ScopedLogLevel quietSystem("system", spdlog::level::off);
  const testing_support::ScopedLogLevel quietRender("render", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = screen_data_fuzzing::SeedInputs();
  for (size_t i = 0; i < seeds.size(); ++i) {
    ASSERT_EQ(screen_data_fuzzing::RunInput(seeds[i].data(), seeds[i].size()), "");
    if (seeds[i][0] != 2) {
      EXPECT_EQ(screen_data_fuzzing::lastRecordCount, 7) << "seed " << i << " is taken whole";
    }
  }
  // Counts that a mutation turns into a table the size of the whole range.
  static constexpr u8 kInteresting[] = {0x01, 0x02, 0x10, 0x40};
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const std::vector<u8> input =
        testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.keptPrefix = 1, .interesting = kInteresting});
    ASSERT_EQ(screen_data_fuzzing::RunInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
