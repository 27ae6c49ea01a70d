// Random mutations of well-formed model data, through the same entry point as the fuzz target: a
// bounded, reproducible run in the normal suite. Every model set-up refuses is logged.
#include <gtest/gtest.h>

#include <random>

#include "game/render/model_fuzz_harness.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kModelMutations = 3000;
constexpr u32 kModelSeed = 20261217;

std::vector<u8> Mutate(std::vector<u8> bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && bytes.size() > 1; ++e) {
    const size_t at = random() % bytes.size();
    switch (random() % 5) {
      case 0:
        bytes[at] ^= static_cast<u8>(1u << (random() % 8));
        break;
      case 1:
        bytes[at] = static_cast<u8>(random());
        break;
      case 2:
        bytes.resize(std::max<size_t>(at, 1));
        break;
      case 3:
        // A small count or index: off by a little.
        bytes[at] = static_cast<u8>(bytes[at] + 1 + random() % 3);
        break;
      default:
        // A whole word: counts, indices, pointers.
        for (size_t i = at & ~size_t{3}; i < bytes.size() && i < (at & ~size_t{3}) + 4; ++i) {
          bytes[i] = static_cast<u8>(random() % 3 == 0 ? 0xFF : random());
        }
        break;
    }
  }
  return bytes;
}

class ModelMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    model_fuzzing::Prepare();
  }
};

TEST_F(ModelMutationTest, MutatedModelsAreBuiltOrRefusedWithALogLineAndNeverLeak) {
  const testing_support::ScopedLogLevel quietGfx("gfx", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = model_fuzzing::SeedInputs();
  for (size_t i = 0; i < seeds.size(); ++i) {
    ASSERT_EQ(model_fuzzing::RunInput(seeds[i].data(), seeds[i].size()), "");
    EXPECT_FALSE(model_fuzzing::lastRefused) << i;
  }
  std::mt19937 random(kModelSeed);
  int refused = 0;
  for (int i = 0; i < kModelMutations; ++i) {
    const std::vector<u8> input = Mutate(seeds[random() % seeds.size()], random);
    testing_support::LogCapture log;
    ASSERT_EQ(model_fuzzing::RunInput(input.data(), input.size()), "") << "mutation " << i;
    if (model_fuzzing::lastRefused) {
      ++refused;
      EXPECT_FALSE(log.Messages("render").empty()) << "mutation " << i;
    }
  }
  // The mutations reach the checks.
  EXPECT_GT(refused, kModelMutations / 10);
}

}  // namespace
}  // namespace game
