// Random mutations of well-formed effect bundles and shader packs, through the same entry point as
// the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/render/effect_bundle_fuzz_harness.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 4000;
constexpr u32 kSeed = 20261217;

std::vector<u8> Mutate(std::vector<u8> bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && bytes.size() > 1; ++e) {
    // Byte 0 chooses the road; it stays.
    const size_t at = 1 + random() % (bytes.size() - 1);
    switch (random() % 5) {
      case 0:
        bytes[at] ^= static_cast<u8>(1u << (random() % 8));
        break;
      case 1:
        bytes[at] = static_cast<u8>(random());
        break;
      case 2:
        bytes.resize(at);
        break;
      case 3:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<u8>(random()));
        break;
      default:
        // A whole word: counts, offsets and sizes.
        for (size_t i = at; i < bytes.size() && i < at + 4; ++i) {
          bytes[i] = static_cast<u8>(random() % 3 == 0 ? 0xFF : random());
        }
        break;
    }
  }
  return bytes;
}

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
    const std::vector<u8> input = Mutate(seeds[random() % seeds.size()], random);
    ASSERT_EQ(effect_bundle_fuzzing::RunInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
