// Fixture of the MoHo tests: an entity whose component list holds an MCTL and a CMMD component
// over a fixture model, the model's skeleton named from the well-known node names (bone k is
// well-known node k for the first bones) plus any extra names, and a table of node matrices.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/heap.h"
#include "game/core/matrix.h"
#include "game/core/sine_table.h"
#include "game/entity/entity_state_test_support.h"
#include "game/entity/motion/cmmd_component.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/motion/moho_component.h"
#include "game/entity/motion/node_names.h"
#include "game/render/model_instance.h"
#include "game/render/model_instance_test_support.h"
#include "game/render/scene_node.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/model_fixture.h"

namespace game::entity_testing {

class MohoTest : public EntityStateTest {
 protected:
  static constexpr u32 kNodeMatrixRoom = 64;

  void SetUp() override {
    EntityStateTest::SetUp();
    BuildSineTable();  // the start-up's: the 16-bit rotations read it
    entity_ = NewStateObject();
    State(entity_).stateLogMode = 0;
    head_ = NewNode("CHAR", entity_);
  }

  // Bones named after well-known nodes 0..joints-1, then the extra names; bone k's rest angles are
  // (0.01 k, 0.02 k, 0.03 k) and its rest offset (k, 2k, 3k).
  u32 MakeModel(u32 joints, const std::vector<std::string>& extra = {}) {
    testing_support::ModelDesc desc;
    for (u32 k = 0; k < joints + extra.size(); ++k) {
      testing_support::ModelBoneDesc bone;
      bone.name = k < joints ? std::string(guest::View<char>(WellKnownNodeName(k))) : extra[k - joints];
      const f32 f = static_cast<f32>(k);
      bone.translation[0] = f;
      bone.translation[1] = 2 * f;
      bone.translation[2] = 3 * f;
      bone.angles[0] = 0.01f * f;
      bone.angles[1] = 0.02f * f;
      bone.angles[2] = 0.03f * f;
      desc.bones.push_back(bone);
    }
    const u32 model = model_testing::NewFixtureModelInstance(desc);
    model_testing::AttachNodeMatrices(model, kNodeMatrixRoom);
    return model;
  }

  // MCTL (on the entity) and CMMD (on `model`) appended to the entity's list, as the builders do.
  void AddMctl() {
    mctl_ = MctlComponent::ConstructFromListAndEntity(OperatorNew(sizeof(MctlComponent)), head_, entity_);
    TaggedNode::Append(head_, mctl_);
  }
  void AddCmmd(u32 model) {
    model_ = model;
    cmmd_ = CmmdComponent::Construct(OperatorNew(sizeof(CmmdComponent)), model);
    TaggedNode::Append(head_, cmmd_);
  }
  u32 NewMoho(s32 count = 21, s32 variant = 1) {
    return MohoComponent::Construct(OperatorNew(sizeof(MohoComponent)), head_, count, variant);
  }
  // The usual entity: all 21 joints known to the model, MCTL, CMMD and MoHo.
  u32 StandardMoho(const std::vector<std::string>& extra = {}) {
    AddMctl();
    AddCmmd(MakeModel(kMotionJointCount, extra));
    return NewMoho();
  }

  u32 NodeMatrix(u32 index) const {
    return guest::View<ModelInstanceBase>(model_)->localBoneMatrices + 64 * index;
  }
  u32 ModelTransform() const { return model_ + static_cast<u32>(offsetof(SceneNode, local)); }

  static bool SameMatrix(u32 a, u32 b) { return std::memcmp(guest::HostAddress(a), guest::HostAddress(b), 64) == 0; }
  // Compared as floats: a rotation by 0.0 may hold -0.0.
  static bool IsIdentity(u32 m) {
    for (u32 k = 0; k < 16; ++k) {
      if (guest::LoadF32(m + 4 * k) != (k % 5 == 0 ? 1.0f : 0.0f)) return false;
    }
    return true;
  }

  u32 entity_ = 0;
  u32 head_ = 0;
  u32 mctl_ = 0;
  u32 cmmd_ = 0;
  u32 model_ = 0;
};

}  // namespace game::entity_testing
