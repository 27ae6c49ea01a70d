// Random mutations of well-formed effect bundles and shader packs, through the same entry point as
// the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/render/effect_bundle_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 4000;
constexpr u32 kSeed = 20261217;

class EffectBundleMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    effect_bundle_fuzzing::Prepare();
  }
};

TEST_F(EffectBundleMutationTest, MutatedBundlesNeverReadOutsideTheirBlocksOrLeak) {
  const testing_support::ScopedLogLevel quietRender("render", spdlog::level::off);
  const testing_support::ScopedLogLevel quietCtrp("ctrp", spdlog::level::off);
  const testing_support::ScopedLogLevel quietSystem("system", spdlog::level::off);
  const testing_support::ScopedLogLevel quietGfx("gfx", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = effect_bundle_fuzzing::SeedInputs();
  for (size_t i = 0; i < seeds.size(); ++i) {
    ASSERT_EQ(effect_bundle_fuzzing::RunInput(seeds[i].data(), seeds[i].size()), "");
    if (seeds[i][0] != 2) {
      EXPECT_EQ(effect_bundle_fuzzing::lastEffectsLoaded, 2u) << i;
    }
  }
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const std::vector<u8> input = testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.keptPrefix = 1});
    ASSERT_EQ(effect_bundle_fuzzing::RunInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
