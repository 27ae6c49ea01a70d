// Random mutations of well-formed label inputs (settings, font, text), through the same entry
// point as the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/render/text_label_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20261217;

class TextLabelMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    text_label_fuzzing::Prepare();
  }
};

TEST_F(TextLabelMutationTest, MutatedFontsAndTextsStayInsideTheirBlocksAndGiveEverythingBack) {
  const testing_support::ScopedLogLevel quietRender("render", spdlog::level::off);
  const testing_support::ScopedLogLevel quietSystem("system", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = text_label_fuzzing::SeedInputs();
  for (size_t i = 0; i < seeds.size(); ++i) {
    ASSERT_EQ(text_label_fuzzing::RunInput(seeds[i].data(), seeds[i].size()), "") << "seed " << i;
  }
  std::mt19937 random(kSeed);
  static constexpr u8 kInteresting[] = {0x00, 0x01, 0x20, 0x2A, 0x7F, 0xC3, 0xE0, 0xED, 0xEE, 0xF0, 0xF4, 0xF8};
  for (int i = 0; i < kMutations; ++i) {
    const std::vector<u8> input =
        testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.interesting = kInteresting});
    ASSERT_EQ(text_label_fuzzing::RunInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
