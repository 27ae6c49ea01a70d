// Random mutations of well-formed string archives, font files and vibration banks, through the same
// entry point as the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/system/system_data_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20261218;

using Bytes = std::vector<u8>;

// Markup characters matter to the text-document form.
constexpr u8 kMarkup[] = {'<', '>', '/', '"', '=', '&'};

class SystemDataMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    system_data_fuzzing::PrepareHeaps();
  }
};

TEST_F(SystemDataMutationTest, MutatedInputsNeverWriteOutsideTheirBuffersOrLeak) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("system", spdlog::level::off);
  const testing_support::ScopedLogLevel quietReader("core", spdlog::level::off);
  const std::vector<Bytes> seeds = system_data_fuzzing::SeedInputs();
  for (const Bytes& seed : seeds) ASSERT_EQ(system_data_fuzzing::RunSystemDataInput(seed.data(), seed.size()), "");
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.interesting = kMarkup});
    const std::string fault = system_data_fuzzing::RunSystemDataInput(input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
