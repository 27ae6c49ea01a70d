#include "game/entity/motion/cmmd_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/matrix.h"
#include "game/render/model_instance.h"
#include "game/render/model_instance_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"
#include "testing/model_fixture.h"

namespace game {
namespace {

using testing_support::ModelBoneDesc;

class CmmdComponentTest : public testing_support::GameHeapTest {
 protected:
  // A model whose skeleton has these bones.
  static u32 Model(const std::vector<ModelBoneDesc>& bones) {
    testing_support::ModelDesc desc;
    desc.bones = bones;
    return model_testing::NewFixtureModelInstance(desc);
  }
  static u32 NewCmmd(u32 model) { return CmmdComponent::Construct(OperatorNew(sizeof(CmmdComponent)), model); }
  static u32 Local(u32 model) { return model + static_cast<u32>(offsetof(SceneNode, local)); }
  static u32 World(u32 model) { return model + static_cast<u32>(offsetof(SceneNode, world)); }
  static bool SameMatrix(u32 a, u32 b) { return std::memcmp(guest::HostAddress(a), guest::HostAddress(b), 64) == 0; }
  static bool IsIdentity(u32 m) {
    guest::StackFrame frame;
    const u32 identity = frame.Alloc(64);
    Matrix44::SetIdentity(identity);
    return SameMatrix(m, identity);
  }
};

TEST_F(CmmdComponentTest, AModelKnowingNoNameGivesNoNodesAndIdentityRotations) {
  const u32 model = Model({{"nothing"}, {"known"}});
  const u32 cmmd = NewCmmd(model);
  const CmmdComponent& c = *CmmdAt(cmmd);
  EXPECT_EQ(c.node.tag, MakeTag("CMMD"));
  EXPECT_EQ(c.node.payload, cmmd);
  EXPECT_EQ(c.node.classTable, TaggedNodeTable.address());
  EXPECT_EQ(c.model, model);
  guest::StackFrame frame;
  const u32 out = frame.Alloc(64);
  for (u32 i = 0; i < kWellKnownNodeCount; ++i) {
    EXPECT_EQ(c.nodeIndex[i], kNoModelNode) << i;  // the model's -1, its low half
    std::memset(guest::HostAddress(out), 0x11, 64);
    CmmdComponent::GetNodeRestRotation(cmmd, out, i);
    EXPECT_TRUE(IsIdentity(out)) << i;
  }
}

TEST_F(CmmdComponentTest, KnownNamesGiveTheirIndicesAndRestRotations) {
  const std::string hips(guest::View<char>(WellKnownNodeName(1)));
  const std::string hand(guest::View<char>(WellKnownNodeName(8)));
  const u32 model = Model({{"other"}, {hand, {0, 0, 0}, {0.25f, -0.5f, 1.0f}, 0}, {hips, {}, {0.5f, 0, 0}, -1}});
  const u32 cmmd = NewCmmd(model);
  EXPECT_EQ(CmmdComponent::GetNodeIndex(cmmd, 8), 1u);
  EXPECT_EQ(CmmdComponent::GetNodeIndex(cmmd, 1), 2u);
  EXPECT_EQ(CmmdComponent::GetNodeIndex(cmmd, 0), kNoModelNode);
  EXPECT_EQ(CmmdComponent::GetNodeIndex(cmmd, 34), kNoModelNode);
  EXPECT_EQ(CmmdComponent::GetNodeIndex(cmmd, 0xFFFFFFFF), kNoModelNode);

  guest::StackFrame frame;
  const u32 out = frame.Alloc(64);
  const u32 expected = frame.Alloc(64);
  const u32 angles = frame.Alloc(16);
  guest::StoreF32(angles, 0.25f);
  guest::StoreF32(angles + 4, -0.5f);
  guest::StoreF32(angles + 8, 1.0f);
  Matrix44::SetRotationEuler(expected, angles);
  CmmdComponent::GetNodeRestRotation(cmmd, out, 8);
  EXPECT_TRUE(SameMatrix(out, expected));
  CmmdComponent::GetNodeRestRotation(cmmd, out, 34);
  EXPECT_TRUE(IsIdentity(out));

  EXPECT_EQ(FindWellKnownNode(8, model), 1u);
  EXPECT_EQ(FindWellKnownNode(34, model), kNoModelNode);
  EXPECT_EQ(FindWellKnownNode(8, 0), kNoModelNode);
}

TEST_F(CmmdComponentTest, NameSlotsAreFilledAtStartUpAndLookedUp) {
  EXPECT_STREQ(guest::View<char>(NodeNameSlot(0)), guest::View<char>(WellKnownNodeName(0)));
  EXPECT_STREQ(guest::View<char>(NodeNameSlot(33)), guest::View<char>(WellKnownNodeName(33)));
  const std::string last(guest::View<char>(NodeNameSlot(kNodeNameSlotCount - 1)));
  EXPECT_FALSE(last.empty());
  for (u32 i = 0; i < kNodeNameSlotCount; ++i) EXPECT_EQ(guest::Load8(NodeNameSlot(i) + 15), 0u) << i;

  const u32 model = Model({{"other"}, {last}});
  EXPECT_EQ(LookupNodeInNameSlot(kNodeNameSlotCount - 1, model), 1u);
  EXPECT_EQ(LookupNodeInNameSlot(0, model), kNoModelNode);
  EXPECT_EQ(LookupNodeInNameSlot(kNodeNameSlotCount, model), kNoModelNode);
  EXPECT_EQ(LookupNodeInNameSlot(kNodeNameSlotCount - 1, 0), kNoModelNode);
}

TEST_F(CmmdComponentTest, WithoutAModelNothingIsKnownOrPlaced) {
  testing_support::LogCapture log;
  const u32 cmmd = NewCmmd(0);
  for (u32 i = 0; i < kWellKnownNodeCount; ++i) EXPECT_EQ(CmmdAt(cmmd)->nodeIndex[i], kNoModelNode);
  guest::StackFrame frame;
  const u32 out = frame.Alloc(64);
  CmmdComponent::GetNodeRestRotation(cmmd, out, 0);
  EXPECT_TRUE(IsIdentity(out));
  const u32 pose = frame.Alloc(32);
  CmmdComponent::SetModelTransform(cmmd, pose);
  CmmdComponent::SetModelTransform(cmmd, 0);
  EXPECT_EQ(log.Messages("entity").size(), 3u);
}

TEST_F(CmmdComponentTest, ThePoseRewritesTheModelTransformAndTheModelIsTold) {
  const u32 model = Model({{"root"}});
  const u32 cmmd = NewCmmd(model);
  for (u32 k = 0; k < 16; ++k) guest::StoreF32(Local(model) + 4 * k, static_cast<f32>(k + 1));
  Matrix44::SetIdentity(World(model));

  // Without a pose only the model is told: its pose update makes the world matrix the local one.
  CmmdComponent::SetModelTransform(cmmd, 0);
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(guest::LoadF32(Local(model) + 4 * k), static_cast<f32>(k + 1));
  EXPECT_TRUE(SameMatrix(World(model), Local(model)));

  guest::StackFrame frame;
  const u32 pose = frame.Alloc(32);
  const f32 values[8] = {0.5f, 0.25f, -1.0f, 99.0f, 3.0f, 4.0f, 5.0f, 0.5f};
  for (u32 k = 0; k < 8; ++k) guest::StoreF32(pose + 4 * k, values[k]);
  const u32 expected = frame.Alloc(64);
  Matrix44::SetRotationEuler(expected, pose);
  CmmdComponent::SetModelTransform(cmmd, pose);
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) {
      EXPECT_EQ(guest::LoadF32(Local(model) + 16 * r + 4 * c), guest::LoadF32(expected + 16 * r + 4 * c)) << r << c;
    }
  }
  // The whole position row, its fourth float included, replaces the translation.
  for (u32 c = 0; c < 4; ++c) EXPECT_EQ(guest::LoadF32(Local(model) + 48 + 4 * c), values[4 + c]);
  EXPECT_TRUE(SameMatrix(World(model), Local(model)));
}

}  // namespace
}  // namespace game
