#include "game/render/model_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/gfxutil/matrix_multiply.h"
#include "game/render/model_test_support.h"
#include "game/render/render_slots.h"
#include "runtime/base/number.h"

namespace game {
namespace {

using model_testing::ModelTest;
using model_testing::SimplePart;
using model_testing::ModelPartDesc;
using model_testing::ModelVertexDesc;
using testing_support::ModelBoneDesc;

std::vector<f32> MatrixValues(u32 m) {
  std::vector<f32> v;
  for (u32 i = 0; i < 16; ++i) v.push_back(guest::LoadF32(m + 4 * i));
  return v;
}

TEST(ModelPackingTest, HalfFloatsAreTruncatedAndSaturated) {
  struct Case {
    f32 value;
    u16 half;
  };
  const Case cases[] = {
      {1.0f, 0x3C00},       {-2.0f, 0xC000},      {65504.0f, 0x7BFF},   {70000.0f, 0x7FFF}, {-70000.0f, 0xFFFF},
      {65519.0f, 0x7FFF},   {1.0e-10f, 0x0000},   {-1.0e-10f, 0x8000},  {0.0f, 0x0000},     {-0.0f, 0x8000},
      {5.9604645e-8f, 1},   {6.1035156e-5f, 0x0400}, {1.0009766f, 0x3C01}, {1.0019531f, 0x3C02},
      {std::numeric_limits<f32>::infinity(), 0x7FFF}, {-std::numeric_limits<f32>::infinity(), 0xFFFF},
      {std::numeric_limits<f32>::quiet_NaN(), 0x7FFF},
  };
  for (const Case& c : cases) EXPECT_EQ(guest::FloatToHalfTruncated(c.value), c.half) << c.value;
  // Truncation, not rounding: just below 1 + 2^-10 stays 1.0.
  EXPECT_EQ(guest::FloatToHalfTruncated(1.00097f), 0x3C00);
}

TEST(ModelPackingTest, NormalsPackAsSignedTenBitFieldsXLowest) {
  EXPECT_EQ(PackNormalWord(0, 0, 0), 0u);
  EXPECT_EQ(PackNormalWord(1, 0, 0), 511u);
  EXPECT_EQ(PackNormalWord(0, 1, 0), 511u << 10);
  EXPECT_EQ(PackNormalWord(0, 0, -1), 0x201u << 20);
  EXPECT_EQ(PackNormalWord(2, -2, 0), 511u | (0x201u << 10));  // saturated
  EXPECT_EQ(PackNormalWord(0.5f, 0, 0), 256u);                    // 255.5 to the nearest even
}

TEST_F(ModelTest, StridesFollowTheFormatWordAndMatchWhatIsWritten) {
  EXPECT_EQ(ModelVertexStride(0x152), 28u);
  EXPECT_EQ(ModelVertexStride(0x1150 | 0x8), 44u);
  EXPECT_EQ(ModelVertexStride(0x1150 | 0x206), 40u);
  EXPECT_EQ(ModelVertexStride(0x200), 24u);
  EXPECT_EQ(ModelVertexStride(0x20E), 40u);
  // Every word set-up can give a part: the buffer holds exactly what the writer writes.
  for (u32 i = 0; i < kModelFormatCount; ++i) {
    const u32 word = ModelFormatWords.value()[i] | 0x1150;
    EXPECT_EQ(ModelVertexWriteSize(word), ModelVertexStride(word)) << i;
  }
  EXPECT_EQ(ModelVertexWriteSize(0x152), ModelVertexStride(0x152));
}

class ModelVertexTest : public ModelTest {
 protected:
  // An instance holding a one-part model of two vertices, the part's format forced to `word`.
  u32 Writer(u32 word) {
    model_testing::ModelDesc model;
    model.parts.push_back(SimplePart(3));
    ModelPartDesc& p = model.parts[0];
    p.arrays[0][1].position[0] = 4.0f;
    p.arrays[0][1].position[1] = 5.0f;
    p.arrays[0][1].position[2] = 6.0f;
    p.arrays[0][1].normal[0] = 1.0f;
    p.arrays[0][1].normal[2] = 0.0f;
    p.arrays[0][1].colour = 0x11223344;
    p.weights.assign(3, {{7, 0.5f}, {8, 0.25f}, {9, 0.125f}, {10, 0.0625f}});
    p.texCoords.clear();
    for (u32 i = 0; i < 3 * 8; ++i) p.texCoords.push_back(static_cast<f32>(i));
    const u32 object = CreateRenderObject640();
    I(object)->base.resource = Resource(model);
    I(object)->partFormats = OperatorNewArray(sizeof(PartFormat));
    guest::View<PartFormat>(I(object)->partFormats)->word = word;
    return object;
  }
  std::vector<u8> Write(u32 word, u32 slots) {
    const u32 object = Writer(word);
    // The bone-weight records are `slots` wide for this format.
    const u32 weights = Part(I(object)->base.resource, 0)->boneWeights;
    for (u32 v = 0; v < 3; ++v) {
      for (u32 j = 0; j < slots; ++j) {
        std::memmove(guest::HostAddress(weights + v * slots * 8 + j * 8), guest::HostAddress(weights + v * 32 + j * 8), 8);
      }
    }
    const u32 out = OperatorNewArray(64);
    std::memset(guest::HostAddress(out), 0xAB, 64);
    const u32 end = ModelInstance::WriteVertex(object, out, 0, 0, 1, 0);
    return std::vector<u8>(guest::HostAddress(out), guest::HostAddress(out) + (end - out));
  }
  static u32 Word(const std::vector<u8>& b, size_t at) {
    return static_cast<u32>(b[at]) << 24 | static_cast<u32>(b[at + 1]) << 16 | static_cast<u32>(b[at + 2]) << 8 | b[at + 3];
  }
  static f32 Float(const std::vector<u8>& b, size_t at) { return std::bit_cast<f32>(Word(b, at)); }
};

TEST_F(ModelVertexTest, EachFormatWritesItsFieldsBackToBack) {
  std::vector<u8> b = Write(0x000, 0);
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(Float(b, 0), 4.0f);
  EXPECT_EQ(Float(b, 4), 5.0f);
  EXPECT_EQ(Float(b, 8), 6.0f);
  EXPECT_EQ(Float(b, 12), 1.0f);

  b = Write(0x00C | 0x010 | 0x100, 4);
  ASSERT_EQ(b.size(), 40u);
  EXPECT_EQ(Float(b, 16), 0.5f);
  EXPECT_EQ(Float(b, 20), 0.25f);
  EXPECT_EQ(Float(b, 24), 0.125f);
  EXPECT_EQ(Word(b, 28), 0x0A090807u);
  EXPECT_EQ(Word(b, 32), 511u);     // normal (1, 0, 0)
  EXPECT_EQ(Word(b, 36), 0x40004200u);  // texture set of vertex 1: 2.0, 3.0

  b = Write(0x006, 1);
  ASSERT_EQ(b.size(), 20u);
  EXPECT_EQ(Word(b, 16), 0xFFFFFF07u);

  b = Write(0x008, 2);
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(Float(b, 16), 0.5f);
  EXPECT_EQ(Float(b, 20), 0.0f);
  EXPECT_EQ(Float(b, 24), 0.0f);
  EXPECT_EQ(Word(b, 28), 0xFFFF0807u);

  b = Write(0x00A, 3);
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(Float(b, 20), 0.25f);
  EXPECT_EQ(Float(b, 24), 0.0f);
  EXPECT_EQ(Word(b, 28), 0xFF090807u);

  b = Write(0x00E, 4);
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(Word(b, 28), 0x0A090807u);

  b = Write(0x040, 0);
  ASSERT_EQ(b.size(), 20u);
  EXPECT_EQ(Word(b, 16), 0x11223344u);

  EXPECT_EQ(Write(0x500, 0).size(), 16u);  // five sets: none written
  b = Write(0x400, 0);
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(Word(b, 16), 0x48004880u);  // 8.0, 9.0
}

// --- skeleton ---

class ModelSkeletonTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    model_testing::ModelDesc model;
    ModelBoneDesc root{"0123456789abcdef", {1, 2, 3}, {0, 0.5f, 0}, -1};
    ModelBoneDesc arm{"arm", {0, 1, 0}, {0.25f, 0, 0}, 0};
    ModelBoneDesc hand{"0123456789abcdeX", {0, 0, 1}, {0, 0, 0.75f}, 1};
    model.bones = {root, arm, hand};
    resource_ = Resource(model);
    object_ = Instance(resource_, 1.0f, 1);
  }
  u32 Bone(u32 array, u32 i) const { return array + 64 * i; }

  u32 resource_ = 0;
  u32 object_ = 0;
};

TEST_F(ModelSkeletonTest, FindBoneComparesSixteenBytes) {
  guest::StackFrame frame;
  const u32 text = frame.Alloc(32);
  auto find = [&](const char* s) {
    std::memset(guest::HostAddress(text), 0, 32);
    std::strcpy(guest::View<char>(text), s);
    return ModelInstanceBase::FindBone(object_, text);
  };
  EXPECT_EQ(find("0123456789abcdef"), 0);  // no terminator in the bone's 16 bytes
  EXPECT_EQ(find("0123456789abcdefGHIJ"), 0);
  EXPECT_EQ(find("0123456789abcdeX"), 2);
  EXPECT_EQ(find("arm"), 1);
  EXPECT_EQ(find("ar"), -1);
  EXPECT_EQ(find("arm2"), -1);
  EXPECT_EQ(ModelInstanceBase::GetBoneCount(object_), 3);
  EXPECT_EQ(ModelInstanceBase::GetBone(object_, 1), guest::View<ModelData>(Data(resource_))->bones + 80u);
  const u32 empty = CreateRenderObject640();
  EXPECT_EQ(find("arm"), 1);
  EXPECT_EQ(ModelInstanceBase::FindBone(empty, text), -1);
  EXPECT_EQ(ModelInstanceBase::GetBoneCount(empty), -1);
  EXPECT_EQ(ModelInstanceBase::GetBone(empty, 0), 0u);
}

TEST_F(ModelSkeletonTest, LocalMatrixIndexMinusOneIsTheNodesOwn) {
  guest::StackFrame frame;
  const u32 m = frame.Alloc(64);
  const u32 out = frame.Alloc(64);
  for (u32 i = 0; i < 16; ++i) guest::StoreF32(m + 4 * i, static_cast<f32>(i));
  ModelInstanceBase::SetLocalMatrix(object_, m, -1);
  EXPECT_EQ(MatrixValues(object_ + offsetof(SceneNode, local)), MatrixValues(m));
  ModelInstanceBase::GetLocalMatrix(object_, out, -1);
  EXPECT_EQ(MatrixValues(out), MatrixValues(m));
  const std::vector<f32> bone1 = MatrixValues(Bone(I(object_)->base.localBoneMatrices, 1));
  ModelInstanceBase::GetLocalMatrix(object_, out, 1);
  EXPECT_EQ(MatrixValues(out), bone1);
  ModelInstanceBase::SetLocalMatrix(object_, m, 2);
  EXPECT_EQ(MatrixValues(Bone(I(object_)->base.localBoneMatrices, 2)), MatrixValues(m));
}

TEST_F(ModelSkeletonTest, SetBoneMatrixKeepsThatSkinMatrixConsistentOnly) {
  guest::StackFrame frame;
  const u32 m = frame.Alloc(64);
  const u32 expected = frame.Alloc(64);
  Matrix44::SetRotationZ(m, 0.3f);
  guest::StoreF32(m + 48, 5.0f);
  const ModelInstanceBase* b = &I(object_)->base;
  ModelInstanceBase::UpdatePose(object_);
  const std::vector<f32> childSkin = MatrixValues(Bone(b->skinMatrices, 2));
  ModelInstanceBase::SetBoneMatrix(object_, m, 1);
  EXPECT_EQ(MatrixValues(Bone(b->boneMatrices, 1)), MatrixValues(m));
  console::gfxutil::MatrixMultiply(expected, Bone(b->inverseBindMatrices, 1), m);
  EXPECT_EQ(MatrixValues(Bone(b->skinMatrices, 1)), MatrixValues(expected));
  EXPECT_EQ(MatrixValues(Bone(b->skinMatrices, 2)), childSkin);
}

TEST_F(ModelSkeletonTest, PoseUpdateInBindPoseGivesIdentitySkinsAndTranslateMovesEverything) {
  ModelInstanceBase::UpdatePose(object_);
  const ModelInstanceBase* b = &I(object_)->base;
  for (u32 i = 0; i < 3; ++i) {
    const std::vector<f32> skin = MatrixValues(Bone(b->skinMatrices, i));
    for (u32 k = 0; k < 16; ++k) EXPECT_NEAR(skin[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i << " " << k;
  }
  std::vector<std::vector<f32>> bones, skins;
  for (u32 i = 0; i < 3; ++i) {
    bones.push_back(MatrixValues(Bone(b->boneMatrices, i)));
    skins.push_back(MatrixValues(Bone(b->skinMatrices, i)));
  }
  guest::StackFrame frame;
  const u32 d = frame.Alloc(16);
  guest::StoreF32(d, 1.0f);
  guest::StoreF32(d + 4, -2.0f);
  guest::StoreF32(d + 8, 0.5f);
  ModelInstanceBase::Translate(object_, d);
  const f32 delta[3] = {1.0f, -2.0f, 0.5f};
  for (u32 i = 0; i < 3; ++i) {
    const std::vector<f32> bone = MatrixValues(Bone(b->boneMatrices, i));
    const std::vector<f32> skin = MatrixValues(Bone(b->skinMatrices, i));
    for (u32 k = 0; k < 12; ++k) {
      EXPECT_EQ(bone[k], bones[i][k]);
      EXPECT_EQ(skin[k], skins[i][k]);
    }
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(bone[12 + k], bones[i][12 + k] + delta[k]);
      EXPECT_FLOAT_EQ(skin[12 + k], skins[i][12 + k] + delta[k]);
    }
  }
  const std::vector<f32> local = MatrixValues(object_ + offsetof(SceneNode, local));
  EXPECT_EQ(local[12], 1.0f);
  EXPECT_EQ(local[13], -2.0f);
}

TEST_F(ModelSkeletonTest, SpecialTextureNamesCompareAllSixteenBytes) {
  guest::StackFrame frame;
  const u32 name = frame.Alloc(16);
  std::memset(guest::HostAddress(name), 0, 16);
  std::strcpy(guest::View<char>(name), SpecialTextureNameText(1));
  EXPECT_EQ(IsSpecialTextureName(0, name), 1u);
  guest::Store8(name + 15, 'x');  // after the terminator
  EXPECT_EQ(IsSpecialTextureName(0, name), 0u);
  std::memset(guest::HostAddress(name), 0, 16);
  std::strcpy(guest::View<char>(name), "notspecial");
  EXPECT_EQ(IsSpecialTextureName(0, name), 0u);
  std::memset(guest::HostAddress(name), 0, 16);
  std::strcpy(guest::View<char>(name), SpecialMaterialNameText(4));
  EXPECT_EQ(IsSpecialMaterialName(0x12345678, name), 1u);
  guest::Store8(name + 14, 'x');
  EXPECT_EQ(IsSpecialMaterialName(0, name), 0u);
}

// --- instance ---

TEST_F(ModelTest, ANewInstanceHasTheDefaultConfigAndReleasesToNothing) {
  const u32 object = CreateRenderObject640();
  const ModelInstance* m = I(object);
  EXPECT_EQ(m->base.node.classTable, ModelInstanceTable.address());
  EXPECT_EQ(m->config.scale, 1.0f);
  EXPECT_EQ(m->config.skeletonOnly, 0u);
  EXPECT_EQ(m->config.words[0], 1u);
  EXPECT_EQ(m->config.words[1], 0u);
  EXPECT_EQ(m->config.words[2], 0u);
  EXPECT_EQ(m->base.resource, 0u);
  EXPECT_EQ(m->flagA, 1u);
  EXPECT_EQ(m->flagB, 1u);
  EXPECT_EQ(m->base.phaseStep, 1.0f);
  EXPECT_EQ(m->base.node.attachmentIndex, -1);
  std::vector<u8> before(guest::HostAddress(object), guest::HostAddress(object) + sizeof(ModelInstance));
  ModelInstance::Release(object);
  EXPECT_EQ(std::vector<u8>(guest::HostAddress(object), guest::HostAddress(object) + sizeof(ModelInstance)), before);
  guest::CallVirtual<void>(object, 0, 1u);
}

TEST_F(ModelTest, PhasesAdvanceWithOneSubtractionOnThreadsWithASlot) {
  model_testing::ModelDesc model;
  model.parts = {SimplePart(3), SimplePart(4)};
  LoadEffects({"plain"});
  const u32 object = Instance(Resource(model));
  I(object)->base.phaseStep = 0.25f;
  auto phase = [&](u32 p) {
    return f32{guest::View<PartParameterSet>(I(object)->partParameters + p * sizeof(PartParameterSet))->phase};
  };
  ModelInstance::AdvancePartPhases(object);
  EXPECT_EQ(phase(0), 0.0f);  // no render slot
  ThreadRenderSlotViews->entries[0] = 1;
  std::vector<f32> seen;
  for (int i = 0; i < 5; ++i) {
    ModelInstance::AdvancePartPhases(object);
    seen.push_back(phase(0));
  }
  EXPECT_EQ(seen, (std::vector<f32>{0.25f, 0.5f, 0.75f, 1.0f, 0.25f}));
  EXPECT_EQ(phase(1), 0.25f);
  I(object)->base.phaseStep = 2.5f;
  ModelInstance::AdvancePartPhases(object);
  EXPECT_EQ(phase(0), 1.75f);  // one subtraction only
  ThreadRenderSlotViews->entries[0] = 0;
}

TEST_F(ModelTest, PartValuesByKeyAndParameterValuesInRangeOnly) {
  model_testing::ModelDesc model;
  model.parts = {SimplePart(3), SimplePart(3), SimplePart(3)};
  model.parts[0].key = 7;
  model.parts[2].key = 7;
  model.parts[1].key = 8;
  model.parts[1].parameters = {{"WorldView", 3}, {"Unknown", 3}};
  LoadEffects({"plain"});
  const u32 object = Instance(Resource(model));
  ModelInstance::SetPartValueByKey(object, 7, 99);
  EXPECT_EQ(guest::Load32(I(object)->partValues), 99u);
  EXPECT_EQ(guest::Load32(I(object)->partValues + 4), 0u);
  EXPECT_EQ(guest::Load32(I(object)->partValues + 8), 99u);
  ModelInstance::SetPartValueByKey(object, 5, 1);
  EXPECT_EQ(guest::Load32(I(object)->partValues + 4), 0u);

  const PartParameterSet* set = guest::View<PartParameterSet>(I(object)->partParameters + sizeof(PartParameterSet));
  ASSERT_EQ(set->count, 2u);
  ModelInstance::SetPartParameterValue(object, 1, 1, 42);
  EXPECT_EQ(guest::Load32(set->values + 4), 42u);
  const std::vector<u8> before(guest::HostAddress(set->values), guest::HostAddress(set->values) + 8);
  for (const auto& [part, parameter] : std::vector<std::pair<s32, s32>>{{-1, 0}, {3, 0}, {1, 2}, {1, -1}, {0, 0}}) {
    ModelInstance::SetPartParameterValue(object, part, parameter, 5);
  }
  EXPECT_EQ(std::vector<u8>(guest::HostAddress(set->values), guest::HostAddress(set->values) + 8), before);
}

TEST_F(ModelTest, ParameterSetsAllocateClearAndDelete) {
  const u32 set = OperatorNew(sizeof(PartParameterSet));
  std::memset(guest::HostAddress(set), 0, sizeof(PartParameterSet));
  guest::View<PartParameterSet>(set)->period = 3.0f;
  PartParameterSet::Allocate(set, 0);
  EXPECT_EQ(guest::View<PartParameterSet>(set)->bindings, 0u);
  EXPECT_EQ(guest::View<PartParameterSet>(set)->values, 0u);
  EXPECT_EQ(guest::View<PartParameterSet>(set)->count, 0u);
  PartParameterSet::Allocate(set, 3);
  const PartParameterSet* s = guest::View<PartParameterSet>(set);
  ASSERT_EQ(s->count, 3u);
  for (u32 i = 0; i < 3; ++i) {
    const ParameterBinding* b = guest::View<ParameterBinding>(s->bindings + i * sizeof(ParameterBinding));
    EXPECT_EQ(b->registerIndex, 0xFFFF);
    EXPECT_EQ(b->registerCount, 0);
    EXPECT_EQ(b->kind, 0u);
    EXPECT_EQ(b->name[0], 0);
    EXPECT_EQ(guest::Load32(s->values + 4 * i), 0u);
  }
  EXPECT_EQ(s->period, 3.0f);  // untouched
  // An impossible count leaves the set empty rather than claiming arrays it lacks.
  PartParameterSet::Allocate(set, 0x8000000);
  EXPECT_EQ(s->count, 0u);
  EXPECT_EQ(s->bindings, 0u);
}

TEST_F(ModelTest, SkeletonOnlyReleaseFreesTheBaseArraysOnly) {
  model_testing::ModelDesc model;
  model.bones = {{"root", {1, 2, 3}, {}, -1}};
  const u32 object = Instance(Resource(model), 1.0f, 1);
  ModelInstance* m = I(object);
  EXPECT_NE(m->base.boneMatrices, 0u);
  const u32 marker = OperatorNewArray(16);
  m->partValues = marker;  // a per-part array someone else set
  m->indexCounts = marker;
  ModelInstance::Release(object);
  EXPECT_EQ(m->base.boneMatrices, 0u);
  EXPECT_EQ(m->base.localBoneMatrices, 0u);
  EXPECT_EQ(m->base.skinMatrices, 0u);
  EXPECT_EQ(m->base.inverseBindMatrices, 0u);
  EXPECT_EQ(m->base.resource, 0u);
  EXPECT_EQ(m->partValues, marker);
  EXPECT_EQ(m->indexCounts, marker);
  m->partValues = 0;
  m->indexCounts = 0;
}

TEST_F(ModelTest, ReleasePostsIndexBuffersToListSevenAndVertexBuffersToListZero) {
  model_testing::ModelDesc model;
  model.parts = {SimplePart(3), SimplePart(4)};
  model.parts[1].arrays.push_back(model.parts[1].arrays[0]);
  const u32 object = Instance(Resource(model));
  ModelInstance* m = I(object);
  ASSERT_EQ(m->partCount, 2u);
  const u32 indexBuffers = m->indexBuffers;
  std::vector<u32> vertexBuffers;
  for (u32 p = 0; p < 2; ++p) {
    for (u32 a = 0; a < (p == 0 ? 1u : 2u); ++a) vertexBuffers.push_back(guest::Load32(guest::Load32(m->vertexBuffers + 4 * p) + 4 * a));
  }
  const LockedWordQueue* q = guest::View<LockedWordQueue>(release_);
  ModelInstance::Release(object);
  ASSERT_EQ(q->listCount[7], 1u);
  EXPECT_EQ(q->lists[7][0], indexBuffers);
  EXPECT_EQ(q->arrayCount7[0], 2u);
  ASSERT_EQ(q->listCount[0], 3u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(q->lists[0][i], vertexBuffers[i]);
  EXPECT_EQ(m->base.resource, 0u);
  EXPECT_EQ(m->vertexBuffers, 0u);
  EXPECT_EQ(m->indexBuffers, 0u);
  EXPECT_EQ(m->partFormats, 0u);
  EXPECT_EQ(m->partParameters, 0u);
  LockedWordQueue::ReleaseSingleLists(release_);
  LockedWordQueue::ReleaseArrayLists(release_);
  for (u32 buffer : vertexBuffers) EXPECT_FALSE(console::graphics::IsLiveResource(buffer, console::graphics::ResourceKind::kVertexBuffer));
  guest::CallVirtual<void>(object, 0, 1u);
}

TEST_F(ModelTest, ReleaseSkipsPartsWhoseBufferArrayIsMissing) {
  model_testing::ModelDesc model;
  model.parts = {SimplePart(3), SimplePart(3)};
  const u32 object = Instance(Resource(model));
  ModelInstance* m = I(object);
  const u32 array = guest::Load32(m->vertexBuffers + 4);
  const u32 buffer = guest::Load32(array);
  guest::Store32(m->vertexBuffers + 4, 0);
  ModelInstance::Release(object);
  EXPECT_EQ(guest::View<LockedWordQueue>(release_)->listCount[0], 1u);
  console::graphics::GfxResource_Release(buffer);
  FreeHeapBlock(array, 2);
}

}  // namespace
}  // namespace game
