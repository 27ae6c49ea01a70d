#include "game/entity/motion/moho_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/entity/motion/entity_model.h"
#include "game/entity/motion/moho_test_support.h"
#include "game/entity/motion/transform_record.h"
#include "testing/log_capture.h"

namespace game {
namespace {

std::string SetupName(u32 n) { return guest::View<char>(MohoSetupNodeName(n)); }

class MohoComponentTest : public entity_testing::MohoTest {
 protected:
  static const TransformRecord& Record(u32 moho, u32 i) { return *TransformRecordAt(MohoRecord(moho, i)); }
  static u32 GetHeapBlockSizeOfComponent() { return (sizeof(MohoComponent) + 15) / 16 * 16; }
  static u32 Reference(u32 moho, u32 n) {
    return moho + static_cast<u32>(offsetof(MohoComponent, referenceMatrices) + (n - 1) * sizeof(Matrix44));
  }
};

TEST_F(MohoComponentTest, ConstructionLinksAllocatesAndSetsItsSwitches) {
  const u32 moho = StandardMoho();
  const MohoComponent& m = *MohoAt(moho);
  EXPECT_EQ(m.node.tag, MakeTag("MoHo"));
  EXPECT_EQ(m.node.payload, moho);
  EXPECT_EQ(m.node.classTable, MohoComponentTable.address());
  EXPECT_EQ(m.mctl, mctl_);
  EXPECT_EQ(m.cmmd, cmmd_);
  EXPECT_EQ(m.recordCount, 21);
  ASSERT_NE(m.records, 0u);
  ASSERT_NE(m.workMatrices, 0u);
  EXPECT_EQ(GetHeapBlockSize(m.records), 8064u);
  EXPECT_EQ(GetHeapBlockSize(m.workMatrices), 2176u);
  EXPECT_EQ(guest::Load32(m.records - 16) >> kHeapBlockKindShift, kHeapBlockArray);
  EXPECT_EQ(guest::Load32(m.workMatrices - 16) >> kHeapBlockKindShift, kHeapBlockArray);
  EXPECT_EQ(m.finishBlends, 0u);
  EXPECT_EQ(m.jumpToEnd, 0u);
  EXPECT_EQ(m.positionBlending, 1u);
  EXPECT_EQ(m.applyToModel, 1u);
  EXPECT_EQ(m.hold, 0u);
  EXPECT_EQ(m.poseWord, 0u);
  EXPECT_EQ(m.mirrorVariant, 1);
  // The standard model knows none of the set-up names.
  EXPECT_EQ(m.indexWord, -1);
  for (u32 k = 0; k < kMohoSlotWordCount; ++k) EXPECT_EQ(m.slotWords[k], -1) << k;
}

TEST_F(MohoComponentTest, MissingComponentsLeaveTheirLinksZero) {
  testing_support::LogCapture log;
  AddMctl();
  const u32 withoutCmmd = NewMoho();
  EXPECT_EQ(MohoAt(withoutCmmd)->mctl, mctl_);
  EXPECT_EQ(MohoAt(withoutCmmd)->cmmd, 0u);
  // Without a model the records are still initialised from the tables.
  EXPECT_EQ(Record(withoutCmmd, 6).channelType, 7u);
  EXPECT_EQ(Record(withoutCmmd, 15).channelType, 23u);
  EXPECT_EQ(Record(withoutCmmd, 0).destination, 0u);
  EXPECT_EQ(Record(withoutCmmd, 3).current.rotation[3], 1.0f);

  head_ = NewNode("CHAR", entity_);
  AddCmmd(MakeModel(21));
  const u32 withoutMctl = NewMoho();
  EXPECT_EQ(MohoAt(withoutMctl)->mctl, 0u);
  EXPECT_EQ(MohoAt(withoutMctl)->cmmd, cmmd_);
  EXPECT_FALSE(log.Messages("entity").empty());
}

TEST_F(MohoComponentTest, ACountBeyondTheLocalMatricesIsRefusedBeforeAllocating) {
  AddMctl();
  AddCmmd(MakeModel(21));
  for (const s32 count : {28, 11184811, -1}) {
    testing_support::LogCapture log;
    const u32 moho = NewMoho(count);
    EXPECT_EQ(MohoAt(moho)->records, 0u) << count;
    EXPECT_EQ(MohoAt(moho)->recordCount, 0) << count;
    EXPECT_NE(MohoAt(moho)->workMatrices, 0u) << count;
    EXPECT_FALSE(log.Messages("entity").empty()) << count;
  }
  EXPECT_EQ(GetHeapBlockSize(MohoAt(NewMoho(27))->records), 27u * 384u);
}

TEST_F(MohoComponentTest, DestructionFreesBothArraysAndTheComponentWithFlagBitZero) {
  const u32 moho = StandardMoho();
  const u32 before = heap_testing::NotAllocated(0);
  EXPECT_EQ(MohoComponent::DeletingDestructor(moho, 0), moho);
  EXPECT_EQ(MohoAt(moho)->records, 0u);
  EXPECT_EQ(MohoAt(moho)->workMatrices, 0u);
  // Both arrays went back; the component itself was kept.
  EXPECT_EQ(heap_testing::NotAllocated(0), before + 8064 + 2176);
  EXPECT_EQ(heap_testing::CheckHeap(0), "");

  const u32 second = NewMoho();
  const u32 withArrays = heap_testing::NotAllocated(0);
  EXPECT_EQ(guest::CallVirtual<u32>(second, TaggedNode::kDeletingDestructorSlot, 1u), second);
  EXPECT_EQ(heap_testing::NotAllocated(0), withArrays + 8064 + 2176 + GetHeapBlockSizeOfComponent());
}

TEST_F(MohoComponentTest, ResetPoseClearsThePoseWordAndHold) {
  const u32 moho = StandardMoho();
  MohoAt(moho)->poseWord = 7;
  MohoAt(moho)->hold = 1;
  guest::CallVirtual<void>(moho, MohoComponent::kResetPoseSlot);
  EXPECT_EQ(MohoAt(moho)->poseWord, 0u);
  EXPECT_EQ(MohoAt(moho)->hold, 0u);
}

TEST_F(MohoComponentTest, SkeletonKindAndTwistFlagsFollowTheKnownNames) {
  struct Case {
    std::vector<std::string> extra;
    u32 kind;
    u8 forearmFlag;
  };
  const Case cases[] = {{{SetupName(2), SetupName(4)}, 2, 2}, {{SetupName(2)}, 1, 1}, {{}, 0, 0}};
  for (const Case& c : cases) {
    head_ = NewNode("CHAR", entity_);
    const u32 moho = StandardMoho(c.extra);
    EXPECT_EQ(MohoAt(moho)->skeletonKind, c.kind) << c.kind;
    EXPECT_EQ(Record(moho, 7).twistFlag, c.forearmFlag) << c.kind;
    EXPECT_EQ(Record(moho, 11).twistFlag, c.forearmFlag) << c.kind;
    EXPECT_EQ(Record(moho, 7).channelType, 3u);
  }
  head_ = NewNode("CHAR", entity_);
  const u32 legs = StandardMoho({SetupName(1), SetupName(3)});
  for (const u32 i : {6u, 10u, 13u, 17u}) EXPECT_EQ(Record(legs, i).twistFlag, 1u) << i;
  EXPECT_EQ(Record(legs, 0).twistFlag, 0u);
}

TEST_F(MohoComponentTest, TheMirrorVariantChoosesTheFeetAndEightBitTypes) {
  AddMctl();
  AddCmmd(MakeModel(21));
  const u8* table = MohoChannelTypeTable->types;
  const u32 one = NewMoho(21, 1);
  const u32 three = NewMoho(21, 3);
  EXPECT_EQ(MohoAt(three)->mirrorVariant, 3);
  for (u32 i = 0; i < 21; ++i) {
    if (i == 15 || i == 19) {
      EXPECT_EQ(Record(one, i).channelType, 23u);
      EXPECT_EQ(Record(three, i).channelType, 14u);
      continue;
    }
    const u8 mirrored = table[i] == 10 ? 2 : table[i] == 14 ? 6 : table[i];
    EXPECT_EQ(Record(one, i).channelType, mirrored) << i;
    EXPECT_EQ(Record(three, i).channelType, table[i]) << i;
  }
}

TEST_F(MohoComponentTest, RestMatricesDestinationsAndLocalMatricesComeFromTheModel) {
  const u32 moho = StandardMoho();
  // Node k of the model is well-known node k: record 5's rest matrix is bone 5's rest pose.
  guest::StackFrame frame;
  const u32 expected = frame.Alloc(64);
  Matrix44::SetRotationEuler(expected, GetModelNode(model_, 5) + static_cast<u32>(offsetof(ModelBone, angles)));
  const TransformRecord& r = Record(moho, 5);
  for (u32 k = 0; k < 12; ++k) EXPECT_EQ(r.restMatrix.m[k / 4][k % 4], guest::LoadF32(expected + 4 * k)) << k;
  EXPECT_EQ(r.restMatrix.m[3][0], 5.0f);
  EXPECT_EQ(r.restMatrix.m[3][1], 10.0f);
  EXPECT_EQ(r.restMatrix.m[3][2], 15.0f);
  EXPECT_EQ(r.restMatrix.m[3][3], 1.0f);
  EXPECT_EQ(r.destination, NodeMatrix(5));
  EXPECT_TRUE(IsIdentity(MohoRecord(moho, 5) + static_cast<u32>(offsetof(TransformRecord, poseMatrix))));
  // Our rest-angle table is all zeros: every local matrix of a known joint is the identity.
  for (u32 k = 0; k < 21; ++k) EXPECT_TRUE(IsIdentity(MohoLocalMatrix(moho, k))) << k;
}

TEST_F(MohoComponentTest, HighNodeIndicesKeepTheRestIdentityAndStillPointTheDestination) {
  AddMctl();
  AddCmmd(MakeModel(21));
  CmmdAt(cmmd_)->nodeIndex[2] = 0x8000;
  CmmdAt(cmmd_)->nodeIndex[3] = 0xFFFE;
  CmmdAt(cmmd_)->nodeIndex[4] = kNoModelNode;
  const u32 moho = NewMoho();
  for (const u32 i : {2u, 3u, 4u}) {
    EXPECT_TRUE(IsIdentity(MohoRecord(moho, i) + static_cast<u32>(offsetof(TransformRecord, restMatrix)))) << i;
  }
  EXPECT_EQ(Record(moho, 2).destination, NodeMatrix(0x8000));
  EXPECT_EQ(Record(moho, 3).destination, NodeMatrix(0xFFFE));
  EXPECT_EQ(Record(moho, 4).destination, ModelTransform());
  EXPECT_TRUE(IsIdentity(MohoLocalMatrix(moho, 4)));
}

TEST_F(MohoComponentTest, ReferenceMatricesAreCopiedOnlyWhenTheirNamesResolve) {
  // S6 (index word), S5 (slot 0), S8 (slot 1) without S10 (slot 3), S7 and S9 (slots 2 and 4).
  AddMctl();
  AddCmmd(MakeModel(21, {SetupName(6), SetupName(5), SetupName(8), SetupName(7), SetupName(9)}));
  for (u32 k = 21; k < 26; ++k) {
    for (u32 c = 0; c < 16; ++c) guest::StoreF32(NodeMatrix(k) + 4 * c, static_cast<f32>(100 * k + c));
  }
  const u32 moho = NewMoho();
  const MohoComponent& m = *MohoAt(moho);
  EXPECT_EQ(m.indexWord, 21);
  EXPECT_EQ(m.slotWords[0], 22);
  EXPECT_EQ(m.slotWords[1], 23);
  EXPECT_EQ(m.slotWords[2], 24);
  EXPECT_EQ(m.slotWords[4], 25);
  EXPECT_EQ(m.slotWords[3], -1);
  EXPECT_TRUE(SameMatrix(Reference(moho, 1), NodeMatrix(21)));
  EXPECT_TRUE(SameMatrix(Reference(moho, 2), NodeMatrix(22)));
  EXPECT_TRUE(IsIdentity(Reference(moho, 3)));  // slot word 3 is missing
  EXPECT_TRUE(IsIdentity(Reference(moho, 5)));
  EXPECT_TRUE(SameMatrix(Reference(moho, 4), NodeMatrix(24)));
  EXPECT_TRUE(SameMatrix(Reference(moho, 6), NodeMatrix(25)));
  EXPECT_TRUE(IsIdentity(Reference(moho, 7)));
  EXPECT_TRUE(IsIdentity(Reference(moho, 8)));
}

TEST_F(MohoComponentTest, InitTransformRecordResetsTheBlocksAndKeepsTheRestAndTail) {
  const u32 record = OperatorNew(sizeof(TransformRecord));
  std::memset(guest::HostAddress(record), 0x5A, sizeof(TransformRecord));
  InitTransformRecord(record);
  const TransformRecord& r = *TransformRecordAt(record);
  for (const TransformKey* key : {&r.current, &r.target, &r.queued}) {
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(key->rotation[k], k == 3 ? 1.0f : 0.0f);
      EXPECT_EQ(key->position[k], k == 3 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(key->time, 0.0f);
    EXPECT_EQ(key->blendTime, 0.0f);
    EXPECT_EQ(key->pad_28[0], 0x5A);
  }
  EXPECT_EQ(r.startRotation[3], 1.0f);
  EXPECT_EQ(r.startPosition[0], 0.0f);
  EXPECT_TRUE(IsIdentity(record + static_cast<u32>(offsetof(TransformRecord, poseMatrix))));
  EXPECT_TRUE(IsIdentity(record + static_cast<u32>(offsetof(TransformRecord, targetMatrix))));
  EXPECT_EQ(guest::Load32(record + static_cast<u32>(offsetof(TransformRecord, restMatrix))), 0x5A5A5A5Au);
  EXPECT_EQ(r.channelType, 0x5A);
}

}  // namespace
}  // namespace game
