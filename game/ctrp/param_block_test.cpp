#include "game/ctrp/param_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "console/crt/random.h"
#include "game/core/random.h"
#include "game/ctrp/ctrp_test_support.h"
#include "game/ctrp/evaluator_tables.h"

namespace game {
namespace {

using sample_data::CtrpTrack;

// What the test routines saw.
std::vector<u32> seenBlocks;

void RecordingStart(u32 block) { seenBlocks.push_back(block); }
GUEST_FUNCTION_AUTO(RecordingStart);

void RecordingFrame(u32 block) { seenBlocks.push_back(block | 1u); }
GUEST_FUNCTION_AUTO(RecordingFrame);

class CtrpParamBlockTest : public ctrp_testing::CtrpTest {
 protected:
  void SetUp() override {
    CtrpTest::SetUp();
    seenBlocks.clear();
  }
  // A block of the given parameters; `count` as stored (defaults to all).
  static u32 NewBlock(const std::vector<f32>& values, int count = -1) {
    const u32 block = OperatorNew(sizeof(CtrpParamBlock));
    std::memset(guest::HostAddress(block), 0, sizeof(CtrpParamBlock));
    CtrpParamBlock* b = guest::View<CtrpParamBlock>(block);
    b->paramCount = static_cast<u8>(count < 0 ? values.size() : count);
    b->params = OperatorNewArray(static_cast<u32>(4 * values.size() + 4));
    for (size_t i = 0; i < values.size(); ++i) guest::StoreF32(b->params + 4 * static_cast<u32>(i), values[i]);
    return block;
  }
};

TEST_F(CtrpParamBlockTest, GettersTruncateSaturateAndReadPastTheCountAsZero) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    f32 value;
    u32 asInt64;
    s32 asInt;
  };
  const Case cases[] = {
      {3.9f, 3, 3},
      {-3.9f, 0xFFFFFFFD, -3},
      {-1.0f, 0xFFFFFFFF, -1},
      {4294967296.0f, 0, 0x7FFFFFFF},
      {3.0e9f, 3000000000u, 0x7FFFFFFF},
      {-3.0e9f, static_cast<u32>(-3000000000ll), static_cast<s32>(0x80000000)},
      {nan, 0, static_cast<s32>(0x80000000)},
      {1.0e30f, 0xFFFFFFFF, 0x7FFFFFFF},  // 2^63 − 1 saturated, low word all ones
  };
  for (const Case& c : cases) {
    const u32 block = NewBlock({c.value, 7.5f}, 1);
    EXPECT_EQ(CtrpParamBlock::GetInt64(block, 0), c.asInt64) << c.value;
    EXPECT_EQ(CtrpParamBlock::GetInt(block, 0), c.asInt) << c.value;
    // Index 1 is stored but lies at the count: every getter reads 0.
    EXPECT_EQ(CtrpParamBlock::GetFloat(block, 1), 0.0f);
    EXPECT_EQ(CtrpParamBlock::GetInt(block, 1), 0);
    EXPECT_EQ(CtrpParamBlock::GetInt64(block, 1), 0u);
    EXPECT_EQ(CtrpParamBlock::GetFloat(block, 0xFFFFFFFF), 0.0f);
  }
  const u32 empty = NewBlock({5.0f}, 0);
  EXPECT_EQ(CtrpParamBlock::GetFloat(empty, 0), 0.0f);
}

TEST_F(CtrpParamBlockTest, SignaturesGiveWholeFoursOfParameterSlots) {
  // Until the evaluators take their ids, every id has no parameters and does nothing.
  for (u32 id = 0; id < ctrp_format::kEvaluatorCount; ++id) {
    EXPECT_EQ(CtrpEvaluatorParamSlots(id), 0u) << id;
    EXPECT_EQ(guest::Load32(CtrpEvaluatorFrameTable.address() + 4 * id), guest::FunctionAddress(CtrpEvaluatorNone));
    EXPECT_EQ(guest::Load32(CtrpEvaluatorStartTable.address() + 4 * id), guest::FunctionAddress(CtrpEvaluatorNone));
  }
  const std::pair<std::string, u32> cases[] = {
      {"", 0}, {"a", 4}, {"abcde", 8}, {"abcdefgh", 8}, {std::string(32, 'x'), 32}};
  for (const auto& [signature, slots] : cases) {
    SetSignature(9, signature);
    EXPECT_EQ(CtrpEvaluatorParamSlots(9), slots) << signature;
  }
  EXPECT_EQ(CtrpEvaluatorParamSlots(36), 0u);
}

TEST_F(CtrpParamBlockTest, OutputSizesAndSideArraysFollowTheEvaluator) {
  u32 total = 0;
  for (u32 id = 0; id < ctrp_format::kEvaluatorCount; ++id) total += CtrpEvaluatorStateSize(id);
  EXPECT_EQ(total, 5 * 16 + 2 * 32 + 64 + 2 * 96 + 160);
  EXPECT_EQ(CtrpEvaluatorStateSize(14), 160u);
  EXPECT_EQ(CtrpEvaluatorStateSize(36), 0u);
  CtrpComponentSet set;
  for (u32 id = 0; id < 40; ++id) CtrpEvaluatorKindComponent(id, set);
  EXPECT_EQ(std::vector<u32>(set.flags, set.flags + 7), (std::vector<u32>{0, 1, 1, 0, 1, 1, 1}));
  EXPECT_EQ(set.SizeOf(1), 16u);
  EXPECT_EQ(set.SizeOf(3), 0u);
  EXPECT_EQ(set.SizeOf(7), 0u);
  set.Set(9, 1);  // ignored
}

TEST_F(CtrpParamBlockTest, StartSeedsZeroesTheOutputAndRunsTheStartRoutine) {
  SetStartRoutine(2, RecordingStart);
  SetFrameRoutine(2, RecordingFrame);
  const u32 block = NewBlock({});
  CtrpParamBlock* b = guest::View<CtrpParamBlock>(block);
  b->evaluatorId = 2;
  b->output = OperatorNewArray(32);
  std::memset(guest::HostAddress(b->output), 0xAB, 32);
  SeedRandom(77);
  const u32 expectedSeed = GenerateRandomUInt32();
  SeedRandom(77);
  CtrpParamBlock::Start(block);
  EXPECT_EQ(b->seed, expectedSeed);
  const u32 h = expectedSeed * block;
  EXPECT_EQ(b->hash[0], static_cast<u8>(h >> 8));
  EXPECT_EQ(b->hash[1], static_cast<u8>(h >> 16));
  // Evaluator 2's output block is 16 bytes: those are cleared and no more.
  EXPECT_EQ(guest::Load32(b->output + 12), 0u);
  EXPECT_EQ(guest::Load32(b->output + 16), 0xABABABABu);
  CtrpParamBlock::Dispatch(block);
  EXPECT_EQ(seenBlocks, (std::vector<u32>{block, block | 1u}));
}

TEST_F(CtrpParamBlockTest, NextScaledRandomStepsTheSeedWithTheHashBytes) {
  const u32 block = NewBlock({});
  CtrpParamBlock* b = guest::View<CtrpParamBlock>(block);
  b->seed = 1000;
  b->hash[0] = 0;
  b->hash[1] = 0;
  CtrpParamBlock::NextScaledRandom(block);
  EXPECT_EQ(b->seed, 3007u);
  b->seed = 0;
  b->hash[0] = 10;
  b->hash[1] = 50;
  CtrpParamBlock::NextScaledRandom(block);
  EXPECT_EQ(b->seed, 8u);  // (0 × 310 + 800) / 100
}

TEST_F(CtrpParamBlockTest, RandSeedStartsTakeSuccessiveRandValuesInTrackOrder) {
  SetStartRoutine(4, CtrpStartRandSeed);
  const u32 definition = Load(OneEmitter(1, {CtrpTrack(4), CtrpTrack(3), CtrpTrack(4)}));
  ASSERT_NE(definition, 0u);
  const u32 emitter = EmitterOf(definition);
  console::crt::srand(99);
  const u32 first = static_cast<u32>(console::crt::rand());
  const u32 second = static_cast<u32>(console::crt::rand());
  console::crt::srand(99);
  CtrpEmitter::RequestRestart(emitter, 0);
  CtrpDefinition::Refresh(definition);  // the request reaches the read side
  CtrpEmitter::Update(emitter);
  EXPECT_EQ(Track(emitter, 0).seed, first);
  EXPECT_EQ(Track(emitter, 2).seed, second);
  EXPECT_LT(Track(emitter, 2).seed, 32768u);
  console::crt::srand(1);
  CtrpDefinition::Destroy(definition);
}

TEST_F(CtrpParamBlockTest, ReleaseFreesOnlyWhatTheBlockOwns) {
  const u32 block = NewBlock({1.0f});
  CtrpParamBlock* b = guest::View<CtrpParamBlock>(block);
  const u32 params = b->params;
  b->output = 0x1234;  // not owned: never freed
  b->ownsParams = 1;
  b->enabled = 1;
  const u32 before = heap_testing::NotAllocated(0);
  CtrpParamBlock::Release(block);
  EXPECT_EQ(b->enabled, 0);
  EXPECT_EQ(b->params, 0u);
  EXPECT_EQ(b->ownsParams, 0);
  EXPECT_EQ(b->output, 0x1234u);
  EXPECT_GT(heap_testing::NotAllocated(0), before);
  static_cast<void>(params);
}

}  // namespace
}  // namespace game
