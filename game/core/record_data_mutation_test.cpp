// Random mutations of well-formed record blocks and record table packs, through the same entry
// point as the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/core/record_data_fuzz_harness.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 3000;
constexpr u32 kSeed = 20261217;

using Bytes = std::vector<u8>;

// Edits that matter to these blocks: flipped bits, whole little- and big-endian words (sizes,
// counts, item indices), small values in the bytes of counts, cut and inserted bytes.
Bytes Mutate(Bytes bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    const size_t at = random() % bytes.size();
    switch (random() % 6) {
      case 0:
        bytes[at] ^= static_cast<u8>(1u << (random() % 8));
        break;
      case 1: {
        static constexpr u8 kInteresting[] = {0x00, 0x01, 0x02, 0x0F, 0x10, 0x11, 0x40, 0x7F, 0x80, 0xFE, 0xFF};
        bytes[at] = kInteresting[random() % std::size(kInteresting)];
        break;
      }
      case 2:
        bytes.resize(at);
        break;
      case 3:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<u8>(random()));
        break;
      default:
        for (size_t i = at; i < bytes.size() && i < at + 4; ++i) {
          bytes[i] = static_cast<u8>(random() % 3 == 0 ? 0xFF : random() % 2 == 0 ? 0 : random());
        }
        break;
    }
  }
  return bytes;
}

class RecordDataMutationTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    record_data_fuzzing::PrepareHeaps();
  }
};

TEST_F(RecordDataMutationTest, MutatedBlocksNeverWriteOutsideTheirBuffersOrLeak) {
  // Refusals are what most mutations get; thousands of their log lines would drown the output.
  const testing_support::ScopedLogLevel quiet("core", spdlog::level::off);
  const testing_support::ScopedLogLevel quietPacks("system", spdlog::level::off);
  const std::vector<Bytes> seeds = record_data_fuzzing::SeedInputs();
  for (const Bytes& seed : seeds) ASSERT_EQ(record_data_fuzzing::RunRecordDataInput(seed.data(), seed.size()), "");
  std::mt19937 random(kSeed);
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = Mutate(seeds[random() % seeds.size()], random);
    const std::string fault = record_data_fuzzing::RunRecordDataInput(input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
