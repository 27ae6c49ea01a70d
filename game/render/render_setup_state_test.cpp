#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/memory_test_support.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/render/engine_slot_test_support.h"
#include "game/render/render_setup_state.h"
#include "game/render/scene/vtable_only_base.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using render_testing::AsSlot;

class RenderSetupStateTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    SetThreadHeapIndex(0);
    CreateSceneRenderSetup(2);
    state_ = *RenderSetupStateInstance;
    ASSERT_NE(state_, 0u);
  }

  RenderSetupBlock* Block(u32 i) const {
    return guest::View<RenderSetupBlock>(guest::View<RenderSetupState>(state_)->blocks + i * sizeof(RenderSetupBlock));
  }
  static std::vector<f32> Vector(const be<f32>* v) { return {v[0], v[1], v[2], v[3]}; }

  u32 state_ = 0;
};

TEST_F(RenderSetupStateTest, SizesAndAFreshSetupObject) {
  EXPECT_EQ(sizeof(RenderSetupObject), 768u);
  EXPECT_EQ(sizeof(RenderSetupBlock), 1680u);
  EXPECT_EQ(sizeof(RenderSetupState), 288u);
  const u32 object = RenderSetupObject::Construct(OperatorNew(sizeof(RenderSetupObject)));
  const RenderSetupObject* o = guest::View<RenderSetupObject>(object);
  EXPECT_EQ(o->classTable, VtableOnlyBaseTable.address());
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Vector(o->vectors[i]), (std::vector<f32>{0, 0, 1, 1})) << i;
  for (u32 i = 17; i < 47; ++i) EXPECT_EQ(Vector(o->vectors[i]), (std::vector<f32>{0, 0, 0, 1})) << i;
  EXPECT_EQ(Vector(o->vectors[8]), (std::vector<f32>{0, 0, 0, 0}));
  EXPECT_EQ(Vector(o->vectors[10]), (std::vector<f32>{1, 1, 1, 1}));
  EXPECT_EQ(o->vectors[9][3], 1.0f);
  // Assign copies the vectors and keeps the destination's table.
  const u32 copy = OperatorNew(sizeof(RenderSetupObject));
  std::memset(guest::HostAddress(copy), 0, sizeof(RenderSetupObject));
  guest::View<RenderSetupObject>(object)->vectors[46][0] = 5.0f;
  RenderSetupObject::Assign(copy, object);
  EXPECT_EQ(guest::View<RenderSetupObject>(copy)->classTable, 0u);
  EXPECT_EQ(std::memcmp(guest::HostAddress(copy + 16), guest::HostAddress(object + 16), 752), 0);
}

TEST_F(RenderSetupStateTest, TheSingletonAndItsBlocksStartFromTheirDefaults) {
  const RenderSetupState* s = guest::View<RenderSetupState>(state_);
  EXPECT_EQ(s->blockCount, 2u);
  EXPECT_EQ(guest::Load32(s->blocks - 16), 2u);
  EXPECT_EQ(s->matrixA.m[0][0], 1.0f);
  EXPECT_EQ(s->matrixC.m[3][3], 1.0f);
  EXPECT_EQ(static_cast<f32>(s->values[2]), 0.0f);
  for (u32 i = 0; i < 2; ++i) {
    const RenderSetupBlock* b = Block(i);
    EXPECT_EQ(b->word1, 1u);
    EXPECT_EQ(b->word7, 0u);
    EXPECT_EQ(Vector(b->vector1), (std::vector<f32>{0, 0, 0, 1}));
    EXPECT_EQ(Vector(b->vector4), (std::vector<f32>{0, 0, 0, 0}));
    EXPECT_EQ(static_cast<f32>(b->float1), static_cast<f32>(s->defaultFloat1));
    EXPECT_EQ(Vector(b->setup2.vectors[0]), (std::vector<f32>{0, 0, 1, 1}));
  }
}

TEST_F(RenderSetupStateTest, EachThreadWorksOnTheBlockOfItsSlot) {
  RenderSetupState::SetWord1(state_, 10);
  RenderSetupState::SetFloat2(state_, 2.5f);
  RenderSetupState::IncrementCounter(state_);
  {
    AsSlot slot(1);
    EXPECT_EQ(RenderSetupState::GetCurrentBlock(state_), guest::AddressOf(Block(1)));
    EXPECT_EQ(RenderSetupState::GetWord1(state_), 1u);
    RenderSetupState::SetWord1(state_, 20);
    RenderSetupState::SetPair1(state_, 0x1111222233334444ull);
    RenderSetupState::IncrementCounter(state_);
    RenderSetupState::IncrementCounter(state_);
    guest::StackFrame frame;
    const u32 pair = frame.Alloc(8);
    EXPECT_EQ(RenderSetupState::GetPair1(pair, state_), pair);
    EXPECT_EQ(guest::Load32(pair), 0x11112222u);
    EXPECT_EQ(guest::Load32(pair + 4), 0x33334444u);
  }
  EXPECT_EQ(RenderSetupState::GetCurrentBlock(state_), guest::AddressOf(Block(0)));
  EXPECT_EQ(RenderSetupState::GetWord1(state_), 10u);
  EXPECT_EQ(RenderSetupState::GetFloat2(state_), 2.5f);
  EXPECT_EQ(Block(1)->word1, 20u);
  EXPECT_EQ(RenderSetupState::GetCounter(state_), 1u);
  EXPECT_EQ(Block(1)->counter, 2u);
  // The reset clears every block's counter.
  RenderSetupState::ResetCounters(state_);
  EXPECT_EQ(Block(0)->counter, 0u);
  EXPECT_EQ(Block(1)->counter, 0u);
  // A null set-up changes nothing; another one is assigned into set-up 1.
  const std::vector<u8> before(guest::HostAddress(guest::AddressOf(Block(0))),
                               guest::HostAddress(guest::AddressOf(Block(0))) + sizeof(RenderSetupBlock));
  RenderSetupState::SetCurrentSetup(state_, 0);
  EXPECT_EQ(std::memcmp(before.data(), Block(0), sizeof(RenderSetupBlock)), 0);
  const u32 setup = RenderSetupObject::Construct(OperatorNew(sizeof(RenderSetupObject)));
  guest::View<RenderSetupObject>(setup)->vectors[20][1] = 7.0f;
  RenderSetupState::SetCurrentSetup(state_, setup);
  EXPECT_EQ(static_cast<f32>(Block(0)->setup1.vectors[20][1]), 7.0f);
  EXPECT_EQ(Block(0)->setup1.classTable, VtableOnlyBaseTable.address());
}

TEST_F(RenderSetupStateTest, CopyingTheMainBlockKeepsTheSlotsOwnWordSeven) {
  RenderSetupState::SetWord7(state_, 70);
  RenderSetupState::SetWord5(state_, 50);
  RenderSetupState::SetFloat1(state_, 0.25f);
  guest::StackFrame frame;
  const u32 v = frame.Alloc(16);
  for (u32 i = 0; i < 4; ++i) guest::StoreF32(v + 4 * i, static_cast<f32>(i + 3));
  RenderSetupState::SetVector3(state_, v);
  Block(0)->setup2.vectors[30][2] = 9.0f;
  Block(0)->pair2[1] = 0x55;
  Block(1)->word7 = 71;
  RenderSetupState::CopyMainBlockToSlot(state_, 1);
  EXPECT_EQ(Block(1)->word7, 71u);
  Block(1)->word7 = 70;
  EXPECT_EQ(std::memcmp(Block(0), Block(1), sizeof(RenderSetupBlock)), 0);
  AsSlot slot(1);
  EXPECT_EQ(Vector(guest::View<be<f32>>(RenderSetupState::GetVector3(state_))), (std::vector<f32>{3, 4, 5, 6}));
}

TEST_F(RenderSetupStateTest, WithoutBlocksOrPastTheCountTheAccessorsDoNothingAndSaySoOnce) {
  testing_support::LogCapture log;
  {
    AsSlot slot(2);
    RenderSetupState::SetWord1(state_, 5);
    RenderSetupState::IncrementCounter(state_);
    EXPECT_EQ(RenderSetupState::GetCurrentBlock(state_), 0u);
    EXPECT_EQ(RenderSetupState::GetVector1(state_), 0u);
  }
  EXPECT_EQ(Block(0)->word1, 1u);
  RenderSetupState::CopyMainBlockToSlot(state_, 2);
  RenderSetupState::DestroyBlocks(state_);
  EXPECT_EQ(guest::View<RenderSetupState>(state_)->blocks, 0u);
  RenderSetupState::SetWord1(state_, 5);
  EXPECT_EQ(RenderSetupState::GetWord1(state_), 0u);
  RenderSetupState::ResetCounters(state_);
  size_t lines = 0;
  for (const auto& m : log.Messages("render")) lines += m.find("no block for thread slot") != std::string::npos ? 1 : 0;
  EXPECT_LE(lines, 1u);
  // A block count whose array cannot be had leaves the blocks out.
  const u32 huge = RenderSetupState::Construct(OperatorNew(sizeof(RenderSetupState)), 3000000);
  EXPECT_EQ(guest::View<RenderSetupState>(huge)->blocks, 0u);
  guest::CallVirtual<void>(huge, 0, 1u);
}

TEST_F(RenderSetupStateTest, SharedValuesAndWords) {
  RenderSetupState::SetValue1(state_, 1.5f);
  RenderSetupState::SetValue5(state_, -2.0f);
  EXPECT_EQ(RenderSetupState::GetValue1(state_), 1.5f);
  EXPECT_EQ(RenderSetupState::GetValue5(state_), -2.0f);
  RenderSetupState* s = guest::View<RenderSetupState>(state_);
  s->wordA = 1;
  s->wordB = 2;
  s->wordE = 3;
  s->wordC = 4;
  RenderSetupState::ClearWordsAB(state_);
  RenderSetupState::ClearWordE(state_);
  EXPECT_EQ((std::vector<u32>{s->wordA, s->wordB, s->wordE, RenderSetupState::GetWordC(state_)}),
            (std::vector<u32>{0, 0, 0, 4}));
  guest::StackFrame frame;
  const u32 m = frame.Alloc(64);
  for (u32 i = 0; i < 16; ++i) guest::StoreF32(m + 4 * i, static_cast<f32>(i));
  RenderSetupState::SetMatrixC(state_, m);
  EXPECT_EQ(std::memcmp(guest::HostAddress(RenderSetupState::GetMatrixC(state_)), guest::HostAddress(m), 64), 0);
}

}  // namespace
}  // namespace game
