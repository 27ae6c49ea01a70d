// The MoHo component, the per-joint motion state of an animated entity's skeleton: one transform
// record per driven joint, a work matrix per joint-map slot, a local matrix per record, and the
// switches of its per-frame update, which blends every record toward its target and writes the
// joint matrices into the entity's model through the CMMD node map.
//
// It works with the entity's MCTL component (playback rate, the entity) and CMMD component (node
// indices and the model); both are found in the owner's component list at construction.
#pragma once

#include "game/core/matrix.h"
#include "game/core/tagged_node.h"
#include "game/entity/motion/transform_record.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The joints the motion data drives, and the records a component has room for.
inline constexpr u32 kMotionJointCount = 21;
inline constexpr u32 kMohoRecordRoom = 27;
inline constexpr u32 kMohoWorkMatrixCount = 34;  // one per joint-map slot
inline constexpr u32 kMohoSlotWordCount = 9;
inline constexpr u32 kMohoReferenceMatrixCount = 8;

struct MohoComponent {
  /*0x000*/ TaggedNode node;  // tag 'MoHo', payload the component
  /*0x020*/ be<u16> poseWord;
  /*0x022*/ u8 missingReported;  // 1 once the update has logged a missing part
  /*0x023*/ u8 pad_023;
  /*0x024*/ be<u32> finishBlends;  // one frame: complete every rotation blend, snap every position
  /*0x028*/ be<u32> jumpToEnd;     // one frame: every record's time becomes its duration
  /*0x02C*/ be<u32> records;       // TransformRecord[recordCount] (array block)
  /*0x030*/ be<s32> recordCount;
  /*0x034*/ be<u32> workMatrices;  // Matrix44[kMohoWorkMatrixCount] (array block)
  /*0x038*/ be<u32> mctl;          // the owner's MctlComponent, or 0
  /*0x03C*/ be<u32> cmmd;          // the owner's CmmdComponent, or 0
  /*0x040*/ Matrix44 localMatrices[kMohoRecordRoom];  // multiplied onto each record's matrix
  /*0x700*/ be<u32> skeletonKind;                     // 2: the model knows S4; 1: S2 only; 0
  /*0x704*/ be<u32> positionBlending;                 // 0: positions snap to their targets
  /*0x708*/ be<s32> mirrorVariant;
  /*0x70C*/ be<u32> applyToModel;  // non-zero: the update ends by placing the model
  /*0x710*/ be<u32> hold;          // non-zero: the update only advances times
  /*0x714*/ be<s32> indexWord;
  /*0x718*/ be<s32> slotWords[kMohoSlotWordCount];
  /*0x73C*/ Matrix44 referenceMatrices[kMohoReferenceMatrixCount];

  // Class-table slots after TaggedNode's.
  static constexpr u32 kUpdateSlot = TaggedNode::kSlotCount;
  static constexpr u32 kResetPoseSlot = kUpdateSlot + 1;
  static constexpr u32 kSlotCount = kResetPoseSlot + 1;

  // Links the owner's MCTL and CMMD components, allocates `count` records and the work matrices
  // in the calling thread's heap and sets the records up against the model. A count outside
  // 0..kMohoRecordRoom is refused (logged): no records, count 0.
  static u32 Construct(u32 object, u32 owner, s32 count, s32 variant);
  // Frees the work matrices and the records, then the node.
  static void Destruct(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);

  // Binds the records to the model through the CMMD node map: every record initialised with its
  // channel type and destination, the rest and local matrices, the set-up node look-ups and the
  // reference matrices. The play mode and the node are not read. Without a CMMD component or a
  // model the records are initialised from the tables alone (logged).
  static void Setup(u32 object, u32 playMode, u32 node, s32 variant);
  // Every record initialised, with its channel type and twist flag for `variant`.
  static void InitRecords(u32 object, s32 variant);
  static void ResetPose(u32 object);

  // Once a frame: advances, switches and blends every record and writes the joint matrices into
  // the model (moho_update.cpp).
  static void Update(u32 object);
};
GUEST_OFFSET(MohoComponent, poseWord, 0x020);
GUEST_OFFSET(MohoComponent, finishBlends, 0x024);
GUEST_OFFSET(MohoComponent, records, 0x02C);
GUEST_OFFSET(MohoComponent, workMatrices, 0x034);
GUEST_OFFSET(MohoComponent, cmmd, 0x03C);
GUEST_OFFSET(MohoComponent, localMatrices, 0x040);
GUEST_OFFSET(MohoComponent, skeletonKind, 0x700);
GUEST_OFFSET(MohoComponent, positionBlending, 0x704);
GUEST_OFFSET(MohoComponent, hold, 0x710);
GUEST_OFFSET(MohoComponent, indexWord, 0x714);
GUEST_OFFSET(MohoComponent, slotWords, 0x718);
GUEST_OFFSET(MohoComponent, referenceMatrices, 0x73C);
GUEST_SIZE(MohoComponent, 0x93C);

inline MohoComponent* MohoAt(u32 address) { return guest::View<MohoComponent>(address); }

extern guest::ClassTable MohoComponentTable;
// The length the update gives a motion whose duration is the marker 1.0 when it switches to a
// queued motion on a 50/25 Hz display.
extern guest::Constant<be<f32>> MotionMarkerPeriod;

// The set-up's tables: each joint's channel type, the rest angles of the local matrices (three
// angles and a fourth float per joint) and the names S1..S14 of the nodes it looks up.
inline constexpr u32 kMohoSetupNameCount = 14;
struct MohoChannelTypes {
  u8 types[kMotionJointCount];
};
struct MohoRestAngles {
  be<f32> angles[kMotionJointCount][4];
};
struct MohoSetupNames {
  char names[kMohoSetupNameCount][16];
};
extern guest::Constant<MohoChannelTypes> MohoChannelTypeTable;
extern guest::Constant<MohoRestAngles> MohoRestAngleTable;
extern guest::Constant<MohoSetupNames> MohoSetupNodeNames;
// The console address of set-up name S`n` (n = 1..14).
u32 MohoSetupNodeName(u32 n);

// Record i of the component and its work matrix (no range test).
inline u32 MohoRecord(u32 object, u32 i) {
  return MohoAt(object)->records + i * static_cast<u32>(sizeof(TransformRecord));
}
inline u32 MohoWorkMatrix(u32 object, u32 i) {
  return MohoAt(object)->workMatrices + i * static_cast<u32>(sizeof(Matrix44));
}
inline u32 MohoLocalMatrix(u32 object, u32 i) {
  return object + static_cast<u32>(offsetof(MohoComponent, localMatrices) + i * sizeof(Matrix44));
}

}  // namespace game
