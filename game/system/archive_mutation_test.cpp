// Random mutations of well-formed main directories, name lists and archive headers, through the
// same entry point as the fuzz target: a bounded, reproducible run in the normal suite.
#include <gtest/gtest.h>

#include <random>

#include "game/system/archive_fuzz_harness.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr int kMutations = 2000;
constexpr u32 kSeed = 20261217;

using Bytes = std::vector<u8>;

// Edits that matter to directory data: flipped bits, section-end and closing bytes, whole words
// (sizes, flags, offsets), cut and inserted bytes, line breaks and separators. The kind byte at 0
// is kept.
Bytes Mutate(Bytes bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && bytes.size() > 1; ++e) {
    const size_t at = 1 + random() % (bytes.size() - 1);
    switch (random() % 7) {
      case 0:
        bytes[at] ^= static_cast<u8>(1u << (random() % 8));
        break;
      case 1: {
        static constexpr u8 kInteresting[] = {0x00, 0x01, 0x0C, 0x7F, 0x80, 0xFE, 0xFF, '\r', '\n', '/', '.', ':'};
        bytes[at] = kInteresting[random() % std::size(kInteresting)];
        break;
      }
      case 2:
        bytes[at] = static_cast<u8>(random());
        break;
      case 3:
        bytes.resize(at);
        break;
      case 4:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<u8>(random()));
        break;
      case 5:
        // A section end or the closing word in place of a word.
        for (size_t i = at; i < bytes.size() && i < at + 4; ++i) bytes[i] = i == at || random() % 2 ? 0xFF : 0;
        break;
      default:
        for (size_t i = at; i < bytes.size() && i < at + 4; ++i) bytes[i] = static_cast<u8>(random() % 3 ? random() : 0xFF);
        break;
    }
  }
  return bytes;
}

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
    const Bytes input = Mutate(seeds[random() % seeds.size()], random);
    const std::string fault = archive_fuzzing::RunArchiveInput(folder, input.data(), input.size());
    ASSERT_EQ(fault, "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
