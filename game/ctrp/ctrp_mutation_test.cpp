// Random mutations of well-formed CTRP blocks, through the same entry point as the fuzz target: a
// bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/ctrp/ctrp_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20260311;

class CtrpMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    ctrp_fuzzing::Prepare();
    ctrp_fuzzing::BindEvaluators();
  }
};

TEST_F(CtrpMutationTest, MutatedBlocksNeverReachPastTheirDataOrKeepHeapBytes) {
  const testing_support::ScopedLogLevel quiet("ctrp", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = ctrp_fuzzing::SeedInputs();
  for (size_t i = 0; i < seeds.size(); ++i) {
    const u32 data = OperatorNewArray(static_cast<u32>(seeds[i].size()));
    std::memcpy(guest::HostAddress(data), seeds[i].data(), seeds[i].size());
    const u32 definition = CtrpDefinition::Load(data, static_cast<u32>(seeds[i].size()));
    EXPECT_NE(definition, 0u) << "seed " << i;
    CtrpDefinition::Destroy(definition);
    OperatorDelete(data);
    ASSERT_EQ(ctrp_fuzzing::RunInput(seeds[i].data(), seeds[i].size()), "") << "seed " << i;
  }
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const std::vector<u8> input = testing_support::MutateBytes(seeds[random() % seeds.size()], random);
    ASSERT_EQ(ctrp_fuzzing::RunInput(input.data(), input.size()), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
