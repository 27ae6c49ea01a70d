// Random mutations of well-formed layout files, layout packs and layout-data packs, through the
// same entry point as the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/framework/slots/layout_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20261217;

class LayoutMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    layout_fuzzing::Prepare();
  }
};

TEST_F(LayoutMutationTest, MutatedInputsNeverWriteOutsideTheirBuffersOrLeak) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("framework", spdlog::level::off);
  const testing_support::ScopedLogLevel quietRender("render", spdlog::level::off);
  const testing_support::ScopedLogLevel quietBundles("ctrp", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = layout_fuzzing::SeedInputs();
  for (size_t i = 0; i < seeds.size(); ++i) {
    ASSERT_EQ(layout_fuzzing::RunInput(seeds[i].data(), seeds[i].size()), "");
    EXPECT_TRUE(layout_fuzzing::lastLoaded) << "seed " << i;
  }
  std::mt19937 random(kSeed);
  int loaded = 0;
  for (int i = 0; i < kMutations; ++i) {
    const std::vector<u8> input =
        testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.keptPrefix = 1});
    const std::string fault = layout_fuzzing::RunInput(input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
    loaded += layout_fuzzing::lastLoaded ? 1 : 0;
  }
  // Most mutations leave something that still loads: the loaders' paths past the checks run too.
  EXPECT_GT(loaded, kMutations / 4);
}

}  // namespace
}  // namespace game
