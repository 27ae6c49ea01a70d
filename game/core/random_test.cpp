#include "game/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// The classic MT19937 whose state is initialised by multiplication with 69069.
class ReferenceTwister {
 public:
  explicit ReferenceTwister(u32 seed) {
    for (u32& word : words_) {
      word = seed;
      seed *= 69069;
    }
  }

  u32 Next() {
    if (index_ == 624) {
      for (u32 k = 0; k < 624; ++k) {
        const u32 y = (words_[k] & 0x8000'0000) | (words_[(k + 1) % 624] & 0x7FFF'FFFF);
        words_[k] = words_[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1) != 0 ? 0x9908'B0DF : 0);
      }
      index_ = 0;
    }
    u32 y = words_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C'5680;
    y ^= (y << 15) & 0xEFC6'0000;
    y ^= y >> 18;
    return y;
  }

 private:
  u32 words_[624];
  u32 index_ = 624;
};

class RandomTest : public testing_support::ConsoleMemoryTest {};

TEST_F(RandomTest, KnownSequences) {
  InitRandom(1, 7);
  SeedRandom(4357);
  EXPECT_EQ(GenerateRandomUInt32(), 3755019613u);
  EXPECT_EQ(GenerateRandomUInt32(), 102336107u);
  EXPECT_EQ(GenerateRandomUInt32(), 829799819u);
  SeedRandom(0);
  EXPECT_EQ(GenerateRandomUInt32(), 1580864889u);
  EXPECT_EQ(GenerateRandomUInt32(), 1697188821u);
  ShutdownRandom();
}

TEST_F(RandomTest, AnUnseededGeneratorStartsAsIfSeededWith4357) {
  EXPECT_EQ(PrimaryRandom->state.index, kRandomIndexUnseeded);
  EXPECT_EQ(GenerateRandomUInt32(), 3755019613u);
  EXPECT_EQ(GenerateSecondaryRandomUInt32(), 3755019613u);
}

TEST_F(RandomTest, DrawsFollowTheClassicTwisterFromSeedPlus624AcrossRegenerations) {
  InitRandom(0, 0);
  for (u32 seed : {1u, 12345u, 0xFFFF'FF00u}) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    ReferenceTwister reference(seed + 624);
    for (int k = 0; k < 1300; ++k) ASSERT_EQ(GenerateRandomUInt32(), reference.Next()) << "draw " << k;
  }
  ShutdownRandom();
}

TEST_F(RandomTest, TheStateIsRegeneratedOncePer624Draws) {
  InitRandom(99, 0);
  RandomState& state = PrimaryRandom->state;
  EXPECT_EQ(state.index, kRandomIndexRegenerate);
  GenerateRandomUInt32();  // the first draw after seeding regenerates
  EXPECT_EQ(state.index, 1u);
  const u32 word_before = state.words[0];
  for (int k = 1; k < 624; ++k) GenerateRandomUInt32();
  EXPECT_EQ(state.index, 624u);
  EXPECT_EQ(state.words[0], word_before);  // no regeneration in between
  GenerateRandomUInt32();  // the draw at index 624 regenerates once
  EXPECT_EQ(state.index, 1u);
  EXPECT_NE(state.words[0], word_before);
  const u32 word_after = state.words[0];
  GenerateRandomUInt32();  // and the next one does not
  EXPECT_EQ(state.index, 2u);
  EXPECT_EQ(state.words[0], word_after);
  ShutdownRandom();
}

TEST_F(RandomTest, FloatDrawsScaleTheWordAndStayBelowOne) {
  InitRandom(5, 0);
  SeedRandom(77);
  ReferenceTwister reference(77 + 624);
  const f32 scale = *RandomFloatScale;
  for (int k = 0; k < 2000; ++k) {
    const f32 value = GenerateRandomFloat();
    ASSERT_EQ(value, static_cast<f32>(reference.Next()) * scale);
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
  }
  // The top words round to 2^32 in single precision; the scale keeps them below 1 too.
  EXPECT_LT(static_cast<f32>(static_cast<f64>(0xFFFF'FFFFu)) * scale, 1.0f);
  ShutdownRandom();
}

TEST_F(RandomTest, TheSecondaryGeneratorHasItsOwnState) {
  InitRandom(321, 0);
  ReferenceTwister reference(321 + 624);
  const u32 first = reference.Next();
  EXPECT_EQ(GenerateSecondaryRandomUInt32(), first);
  EXPECT_EQ(GenerateRandomUInt32(), first);
  const u32 second = reference.Next();
  EXPECT_EQ(GenerateSecondaryRandomFloat(), static_cast<f32>(second) * static_cast<f32>(*RandomFloatScale));
  EXPECT_EQ(GenerateRandomUInt32(), second);
  ShutdownRandom();
}

TEST_F(RandomTest, InitRandomRecordsTheOwnerAndShutdownTwiceIsHarmless) {
  InitRandom(3, 0x1234'5678'9ABCull);
  EXPECT_EQ(PrimaryRandom->ownerThread, 0x1234'5678'9ABCull);
  EXPECT_EQ(PrimaryRandom->initialised, 1u);
  const u32 lock = *RandomLock;
  ASSERT_NE(lock, 0u);
  EXPECT_EQ(guest::View<Mutex>(lock)->initialised, 1u);
  ShutdownRandom();
  EXPECT_EQ(*RandomLock, 0u);
  EXPECT_EQ(guest::View<Mutex>(lock)->initialised, 0u);
  ShutdownRandom();
  EXPECT_EQ(*RandomLock, 0u);
}

TEST_F(RandomTest, ConcurrentDrawsHandOutEveryWordOnce) {
  InitRandom(2024, 0);
  constexpr int kThreads = 4;
  constexpr int kDraws = 500;
  std::vector<std::vector<u32>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      for (int k = 0; k < kDraws; ++k) drawn[t].push_back(GenerateRandomUInt32());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<u32> all;
  for (const auto& part : drawn) all.insert(all.end(), part.begin(), part.end());
  ReferenceTwister reference(2024 + 624);
  std::vector<u32> expected;
  for (int k = 0; k < kThreads * kDraws; ++k) expected.push_back(reference.Next());
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
  ShutdownRandom();
}

}  // namespace
}  // namespace game
