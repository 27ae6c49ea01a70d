// Random mutations of well-formed main directories, name lists and archive headers, through the
// same entry point as the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/system/archive_fuzz_harness.h"
#include "testing/byte_mutation.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 2000;
constexpr u32 kSeed = 20261217;

using Bytes = std::vector<u8>;

// Bytes that matter to directory data besides the generic ones: line breaks and separators. The
// kind byte at 0 is kept.
constexpr u8 kSeparators[] = {0x0C, '\r', '\n', '/', '.', ':'};

class ArchiveMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    archive_fuzzing::PrepareHeaps();
  }
};

TEST_F(ArchiveMutationTest, MutatedInputsNeverWriteOutsideTheirBuffersOrLeak) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("system", spdlog::level::off);
  const archive_fuzzing::GameFolder folder;
  const std::vector<Bytes> seeds = archive_fuzzing::SeedInputs();
  for (const Bytes& seed : seeds) ASSERT_EQ(archive_fuzzing::RunArchiveInput(folder, seed.data(), seed.size()), "");
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = testing_support::MutateBytes(seeds[random() % seeds.size()], random, {.keptPrefix = 1, .interesting = kSeparators});
    const std::string fault = archive_fuzzing::RunArchiveInput(folder, input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
