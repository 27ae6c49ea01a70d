#include <cstddef>

#include "game/entity/motion/cmmd_component.h"
#include "game/entity/motion/entity_model.h"
#include "game/entity/motion/moho_component.h"
#include "game/render/model_instance.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

// Our skeletons' joints in the motion numbering: the root, hips, spine and chest, the head, then
// per side clavicle, upper arm, forearm and hand, and thigh, calf, foot and toe. The root, hips,
// head, upper arms and thighs turn freely (swing-twist); the forearms bend and twist (x and y); the
// spine, chest and hands turn about y and z, the clavicles too with 8-bit keys; the calves bend
// about y with 8-bit keys and the toes about z. The feet's type is set by the set-up.
GUEST_DATA(MohoChannelTypes, MohoChannelTypeTable, guest::kDataSegment,
           MohoChannelTypes{{7, 7, 6, 6, 7, 14, 7, 3, 6, 14, 7, 3, 6, 7, 10, 6, 4, 7, 10, 6, 4}});
// Our motion data carries each joint's whole rotation, so no joint gets a fixed turn after it.
GUEST_DATA(MohoRestAngles, MohoRestAngleTable, guest::kDataSegment, MohoRestAngles{});
// Secondary nodes of our skeletons (see node_names.cpp): S1..S3 mark the legs', forearms' and upper
// arms' twist nodes, S4 the larger skeleton, S5..S14 the nodes whose matrices are kept as
// references.
GUEST_DATA(MohoSetupNames, MohoSetupNodeNames, guest::kDataSegment,
           MohoSetupNames{{"l_heel", "l_elbow", "r_elbow", "belt", "neck", "jaw", "l_eye", "l_ear", "r_eye", "r_ear",
                           "look_target", "effect_point", "l_brow", "r_brow"}});

u32 MohoSetupNodeName(u32 n) { return MohoSetupNodeNames.address() + (n - 1) * 16; }

namespace {

// Channel types the set-up gives the feet, and the one records past the motion's joints get.
constexpr u8 kFeetMirroredType = 14;
constexpr u8 kFeetAllChannelsType = 23;
constexpr u8 kNoChannels = 0;

u32 BoundModel(u32 object) {
  const u32 cmmd = MohoAt(object)->cmmd;
  return cmmd != 0 ? static_cast<u32>(CmmdAt(cmmd)->model) : 0;
}

s32 FindSetupNode(u32 model, u32 n) { return FindModelNodeByName(model, MohoSetupNodeName(n)); }

u32 ReferenceMatrix(u32 object, u32 n) {
  return object + static_cast<u32>(offsetof(MohoComponent, referenceMatrices) + (n - 1) * sizeof(Matrix44));
}

void CopyNodeMatrix(u32 destination, u32 model, s32 index) {
  const u32 source = ModelNodeMatrix(model, static_cast<u32>(index));
  if (source == 0) return;
  for (u32 k = 0; k < 16; ++k) guest::Store32(destination + 4 * k, guest::Load32(source + 4 * k));
}

// The records' count, 0 when there are none to set up.
u32 RecordsToSetUp(u32 object) {
  const MohoComponent* m = MohoAt(object);
  return m->records != 0 && m->recordCount > 0 ? static_cast<u32>(static_cast<s32>(m->recordCount)) : 0;
}

// What the set-up leaves without a model: nothing bound, every matrix identity.
void SetUpUnbound(u32 object) {
  for (u32 k = 0; k < kMohoRecordRoom; ++k) Matrix44::SetIdentity(MohoLocalMatrix(object, k));
  MohoAt(object)->indexWord = -1;
  for (auto& word : MohoAt(object)->slotWords) word = -1;
  for (u32 n = 1; n <= kMohoReferenceMatrixCount; ++n) Matrix44::SetIdentity(ReferenceMatrix(object, n));
}

}  // namespace

void MohoComponent::InitRecords(u32 object, s32 variant) {
  const u32 model = BoundModel(object);
  const s32 legTwist = model != 0 ? FindSetupNode(model, 1) : -1;
  const s32 forearmTwist = model != 0 ? FindSetupNode(model, 2) : -1;
  const s32 upperArmTwist = model != 0 ? FindSetupNode(model, 3) : -1;
  MohoAt(object)->mirrorVariant = variant;
  const u32 count = RecordsToSetUp(object);
  for (u32 i = 0; i < count; ++i) {
    const u32 record = MohoRecord(object, i);
    InitTransformRecord(record);
    Matrix44::SetIdentity(record + static_cast<u32>(offsetof(TransformRecord, restMatrix)));
    TransformRecord* r = TransformRecordAt(record);
    r->destination = 0;
    r->twistFlag = 0;
    u8 type = i < kMotionJointCount ? MohoChannelTypeTable->types[i] : kNoChannels;
    if (type == kSwingTwistChannels) {
      if (upperArmTwist != -1 && (i == 6 || i == 10)) r->twistFlag = 1;
      if (legTwist != -1 && (i == 13 || i == 17)) r->twistFlag = 1;
    }
    if (type == 3 && forearmTwist != -1 && (i == 7 || i == 11)) {
      r->twistFlag = MohoAt(object)->skeletonKind == 2 ? 2 : 1;
    }
    if (i == 15 || i == 19) type = variant == 3 ? kFeetMirroredType : kFeetAllChannelsType;
    if (variant == 1) {
      if (type == 10) type = 2;
      if (type == 14) type = 6;
    }
    r->channelType = type;
  }
}

void MohoComponent::Setup(u32 object, u32 /*playMode*/, u32 /*node*/, s32 variant) {
  const u32 model = BoundModel(object);
  u32 kind = 0;
  if (model != 0) {
    if (FindSetupNode(model, 4) != -1) {
      kind = 2;
    } else if (FindSetupNode(model, 2) != -1) {
      kind = 1;
    }
  }
  MohoAt(object)->skeletonKind = kind;
  InitRecords(object, variant);
  if (MohoAt(object)->records == 0) {
    zix::EntityLog().error("MoHo {:08X}: no transform records to set up", object);
  }
  if (model == 0) {
    zix::EntityLog().warn("MoHo {:08X}: no {} to bind the records to; they stay unbound", object,
                          MohoAt(object)->cmmd == 0 ? "CMMD component" : "model");
    SetUpUnbound(object);
    return;
  }

  const u32 cmmd = MohoAt(object)->cmmd;
  const u32 count = RecordsToSetUp(object);
  for (u32 i = 0; i < count; ++i) {
    CmmdComponent::GetNodeRestRotation(cmmd, MohoLocalMatrix(object, i), i);
    const u32 record = MohoRecord(object, i);
    const u32 rest = record + static_cast<u32>(offsetof(TransformRecord, restMatrix));
    Matrix44::SetIdentity(rest);
    const u16 h = CmmdComponent::GetNodeIndex(cmmd, i);
    if (h < 0x8000) {
      if (const u32 node = GetModelNode(model, h); node != 0) {
        Matrix44::SetRotationEuler(rest, node + static_cast<u32>(offsetof(ModelBone, angles)));
        const u32 position = node + static_cast<u32>(offsetof(ModelBone, translation));
        for (u32 k = 0; k < 4; ++k) guest::Store32(rest + 48 + 4 * k, guest::Load32(position + 4 * k));
      }
    }
    TransformRecordAt(record)->destination = h != kNoModelNode ? ModelNodeMatrix(model, h) : ModelTransformMatrix(model);
  }
  for (u32 k = 0; k < kMotionJointCount; ++k) {
    const u32 local = MohoLocalMatrix(object, k);
    if (CmmdComponent::GetNodeIndex(cmmd, k) == kNoModelNode) {
      Matrix44::SetIdentity(local);
    } else {
      Matrix44::SetRotationEuler(local, MohoRestAngleTable.address() + k * 16);
    }
  }

  MohoComponent* m = MohoAt(object);
  m->slotWords[0] = FindSetupNode(model, 5);
  m->indexWord = FindSetupNode(model, 6);
  m->slotWords[2] = FindSetupNode(model, 7);
  m->slotWords[1] = FindSetupNode(model, 8);
  m->slotWords[4] = FindSetupNode(model, 9);
  m->slotWords[3] = FindSetupNode(model, 10);
  m->slotWords[8] = FindSetupNode(model, 13);
  m->slotWords[7] = FindSetupNode(model, 14);
  m->slotWords[6] = FindSetupNode(model, 11);
  m->slotWords[5] = FindSetupNode(model, 12);
  for (u32 n = 1; n <= kMohoReferenceMatrixCount; ++n) Matrix44::SetIdentity(ReferenceMatrix(object, n));

  const s32 index = m->indexWord;
  const s32 slot[kMohoSlotWordCount] = {m->slotWords[0], m->slotWords[1], m->slotWords[2],
                                        m->slotWords[3], m->slotWords[4], m->slotWords[5],
                                        m->slotWords[6], m->slotWords[7], m->slotWords[8]};
  if (index != -1) CopyNodeMatrix(ReferenceMatrix(object, 1), model, index);
  if (slot[0] != -1) CopyNodeMatrix(ReferenceMatrix(object, 2), model, slot[0]);
  if (slot[1] != -1 && slot[3] != -1) {
    CopyNodeMatrix(ReferenceMatrix(object, 3), model, slot[1]);
    CopyNodeMatrix(ReferenceMatrix(object, 5), model, slot[3]);
  }
  if (slot[2] != -1 && slot[4] != -1) {
    CopyNodeMatrix(ReferenceMatrix(object, 4), model, slot[2]);
    CopyNodeMatrix(ReferenceMatrix(object, 6), model, slot[4]);
  }
  if (slot[5] != -1) CopyNodeMatrix(ReferenceMatrix(object, 7), model, slot[5]);
  if (slot[6] != -1) CopyNodeMatrix(ReferenceMatrix(object, 8), model, slot[6]);
}

}  // namespace game
