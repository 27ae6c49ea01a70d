#include "game/entity/motion/mctl_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/heap_test_support.h"
#include "game/entity/entity_state_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "testing/log_capture.h"

namespace game {
namespace {

std::vector<std::pair<u32, u32>> g_ownedDeletions;

void OwnedProbe_Delete(u32 object, u32 flags) { g_ownedDeletions.emplace_back(object, flags); }
GUEST_FUNCTION_AUTO(OwnedProbe_Delete);
GUEST_CLASS_TABLE(OwnedProbeTable, {OwnedProbe_Delete});

class MctlComponentTest : public entity_testing::EntityStateTest {
 protected:
  void SetUp() override {
    EntityStateTest::SetUp();
    g_ownedDeletions.clear();
    entity_ = NewStateObject();
    head_ = NewNode("CHAR", entity_);
  }
  // Memory that held something else before.
  static u32 UsedBlock() {
    const u32 object = OperatorNew(sizeof(MctlComponent));
    std::memset(guest::HostAddress(object), 0x5A, sizeof(MctlComponent));
    return object;
  }
  static const MctlComponent& M(u32 object) { return *MctlAt(object); }
  // The component's bytes after its node.
  static std::vector<u8> Fields(u32 object) {
    const u8* p = guest::View<u8>(object + sizeof(TaggedNode));
    return {p, p + sizeof(MctlComponent) - sizeof(TaggedNode)};
  }
  u32 Field(size_t offset) const { return entity_ + static_cast<u32>(offset); }

  u32 entity_ = 0;
  u32 head_ = 0;
};

TEST_F(MctlComponentTest, TheThreeConstructorFormsGiveTheSameState) {
  const u32 a = MctlComponent::ConstructFromList(UsedBlock(), head_);
  const u32 b = MctlComponent::ConstructFromListAndEntity(UsedBlock(), head_, entity_);
  const u32 c = MctlComponent::Construct(UsedBlock(), entity_, 0);
  EXPECT_EQ(Fields(a), Fields(b));
  EXPECT_EQ(Fields(a), Fields(c));
  for (u32 object : {a, b, c}) {
    const MctlComponent& m = M(object);
    EXPECT_EQ(m.node.tag, MakeTag("MCTL"));
    EXPECT_EQ(m.node.payload, object);
    EXPECT_EQ(m.node.classTable, MctlComponentTable.address());
    EXPECT_EQ(m.entity, entity_);
    EXPECT_EQ(m.jointMap, 0u);  // no CMMD in the list
    EXPECT_EQ(m.stateIdRef, Field(offsetof(StateObject, stateId)));
    EXPECT_EQ(m.subStateRef, Field(offsetof(StateObject, subState)));
    EXPECT_EQ(m.stateParamRef, Field(offsetof(StateObject, stateParam)));
    EXPECT_EQ(m.frameTimeRef, Field(offsetof(StateObject, stateTimer)));
    EXPECT_EQ(m.stateAuxRef, Field(offsetof(StateObject, stateAux)));
    EXPECT_EQ(m.frameTime2Ref, Field(offsetof(StateObject, stateTimerStart)));
    EXPECT_EQ(m.heightScale, 1.0f);
    EXPECT_EQ(m.blendStartScale, 1.0f);
    EXPECT_EQ(m.blendElapsed, 0.0f);
    EXPECT_EQ(m.blendDuration, static_cast<f32>(*MctlDefaultBlendDuration));
    EXPECT_EQ(m.targetScale, 1.0f);
    EXPECT_EQ(m.partnerIndex, -1);
    EXPECT_EQ(m.motionRecord, 0u);
    EXPECT_EQ(m.mirror, 0u);
    EXPECT_EQ(m.auxScaleA, 1.0f);
    EXPECT_EQ(m.positionScale, 0.0f);
    EXPECT_EQ(m.playbackRate, 1.0f);
    EXPECT_EQ(m.ownedObject, 0u);
    EXPECT_EQ(m.scaleClass, 2u);
    EXPECT_EQ(m.scaleOverride, 0.0f);
  }

  const u32 cmmd = NewNode("CMMD", 0x6000);
  TaggedNode::Append(head_, cmmd);
  EXPECT_EQ(M(MctlComponent::ConstructFromList(UsedBlock(), cmmd)).jointMap, 0x6000u);
  EXPECT_EQ(M(MctlComponent::ConstructFromListAndEntity(UsedBlock(), head_, entity_)).jointMap, 0x6000u);
  EXPECT_EQ(M(MctlComponent::Construct(UsedBlock(), entity_, 0)).jointMap, 0u);  // as given
}

TEST_F(MctlComponentTest, SetStateGoesThroughTheEntitysSetter) {
  const u32 mctl = MctlComponent::Construct(UsedBlock(), entity_, 0);
  MctlAt(mctl)->scaleClass = 5;
  MctlAt(mctl)->scaleOverride = 1.5f;
  State(entity_).stateAux = 3;
  guest::CallVirtual<void>(mctl, MctlComponent::kSetStateSlot, 2100u, 3u, 4u, 12);
  const StateObject& s = State(entity_);
  EXPECT_EQ(s.stateId, 2100u);
  EXPECT_EQ(s.subState, 3u);
  EXPECT_EQ(s.stateParam, 4u);
  EXPECT_EQ(s.stateTimer, 12.0f);
  EXPECT_EQ(s.stateTimerStart, 12.0f);
  EXPECT_EQ(s.stateAux, 0u);  // the setter's doing
  EXPECT_EQ(M(mctl).scaleClass, 2u);
  EXPECT_EQ(M(mctl).scaleOverride, 0.0f);
}

TEST_F(MctlComponentTest, WithoutAnEntityTheWordsGoThroughTheLinks) {
  const u32 mctl = MctlComponent::Construct(UsedBlock(), entity_, 0);
  MctlAt(mctl)->entity = 0;
  MctlAt(mctl)->scaleOverride = 2.0f;
  State(entity_).stateAux = 3;
  MctlComponent::SetState(mctl, 7, 8, 9, -5);
  const StateObject& s = State(entity_);
  EXPECT_EQ(s.stateId, 7u);
  EXPECT_EQ(s.subState, 8u);
  EXPECT_EQ(s.stateParam, 9u);
  EXPECT_EQ(s.stateTimer, -5.0f);
  EXPECT_EQ(s.stateTimerStart, -5.0f);
  EXPECT_EQ(s.stateAux, 3u);
  EXPECT_EQ(M(mctl).scaleOverride, 0.0f);

  guest::CallVirtual<void>(mctl, MctlComponent::kSetFrameTimeSlot, 40);
  EXPECT_EQ(s.stateTimer, 40.0f);
  EXPECT_EQ(s.stateTimerStart, -5.0f);

  MctlAt(mctl)->mirror = 1;
  MctlAt(mctl)->scaleOverride = 2.0f;
  guest::CallVirtual<void>(mctl, MctlComponent::kResetMirrorAndScaleOverrideSlot);
  EXPECT_EQ(M(mctl).mirror, 0u);
  EXPECT_EQ(M(mctl).scaleOverride, 0.0f);
  MctlComponent::SetMotionRecord(mctl, 0x7777);
  EXPECT_EQ(M(mctl).motionRecord, 0x7777u);
}

TEST_F(MctlComponentTest, AListWithoutAnEntityLeavesTheLinksEmptyAndWritesNothing) {
  testing_support::LogCapture log;
  const u32 list = NewNode("CMMD", 0x6000);
  const u32 mctl = MctlComponent::ConstructFromList(UsedBlock(), list);
  const MctlComponent& m = M(mctl);
  EXPECT_EQ(m.entity, 0u);
  for (u32 link : {m.stateIdRef.get(), m.subStateRef.get(), m.stateParamRef.get(), m.frameTimeRef.get(),
                   m.stateAuxRef.get(), m.frameTime2Ref.get()}) {
    EXPECT_EQ(link, 0u);
  }
  EXPECT_EQ(m.jointMap, 0x6000u);
  const size_t constructed = log.Messages("entity").size();
  EXPECT_GE(constructed, 1u);
  MctlComponent::SetState(mctl, 7, 8, 9, 5);
  MctlComponent::SetFrameTime(mctl, 5);
  EXPECT_GT(log.Messages("entity").size(), constructed);
  EXPECT_EQ(M(mctl).scaleClass, 2u);
}

TEST_F(MctlComponentTest, DestructionDeletesTheOwnedObjectAndFreesOnRequest) {
  const u32 free = heap_testing::NotAllocated(0);
  const u32 mctl = MctlComponent::Construct(OperatorNew(sizeof(MctlComponent)), entity_, 0);
  EXPECT_EQ(guest::CallVirtual<u32>(mctl, TaggedNode::kDeletingDestructorSlot, 0u), mctl);
  EXPECT_TRUE(g_ownedDeletions.empty());  // nothing owned
  EXPECT_LT(heap_testing::NotAllocated(0), free);
  FreeHeapBlock(mctl, 1);

  // A list head that owns its list deletes the component with flags 1.
  const u32 head = NewNode("CHAR", entity_);
  const u32 owned = OperatorNew(16);
  guest::Store32(owned, OwnedProbeTable.address());
  const u32 listed = MctlComponent::Construct(OperatorNew(sizeof(MctlComponent)), entity_, 0);
  MctlAt(listed)->ownedObject = owned;
  TaggedNode::Append(head, listed);
  TaggedNode::DestroyChildren(head);
  ASSERT_EQ(g_ownedDeletions.size(), 1u);
  EXPECT_EQ(g_ownedDeletions[0], std::make_pair(owned, 1u));
  FreeHeapBlock(owned, 1);
  FreeHeapBlock(head, 1);
  EXPECT_EQ(heap_testing::NotAllocated(0), free);
}

}  // namespace
}  // namespace game
