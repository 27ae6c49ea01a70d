#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "game/core/allocation_context.h"
#include "game/core/heap_creation.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/render/builtin_constant_layouts.h"
#include "game/render/model_instance.h"
#include "game/render/model_test_support.h"
#include "game/render/render_setup_state.h"
#include "game/render/render_state_block.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using model_testing::ModelDesc;
using model_testing::ModelPartDesc;
using model_testing::ModelTest;
using model_testing::ModelVertexDesc;
using model_testing::SimplePart;
namespace gfx = console::graphics;

std::string HandleName(u32 handle) {
  const u32 record = guest::View<Handle>(handle)->object;
  return record != 0 ? std::string(guest::View<NamedEffectRecord>(record)->name, 0, 16).c_str() : "";
}

class ModelSetUpTest : public ModelTest {
 protected:
  static u32 HandleAt(u32 array, u32 p) { return array + p * sizeof(Handle); }
  static std::vector<u16> Indices(u32 buffer, u32 count) {
    const u32 at = gfx::IndexBuffer_Lock(buffer, 0, 0, 0);
    std::vector<u16> out;
    for (u32 i = 0; i < count; ++i) out.push_back(guest::Load16(at + 2 * i));
    gfx::IndexBuffer_Unlock(buffer);
    return out;
  }
  static u32 BufferBytes(u32 buffer) {
    gfx::ResourceInfo info{};
    EXPECT_TRUE(gfx::DescribeResource(buffer, &info));
    return info.width;
  }
  static u32 NotAllocated() {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(GetThreadHeapIndex(), statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }
  static u32 VertexBuffer(u32 object, u32 p, u32 a) {
    return guest::Load32(guest::Load32(I(object)->vertexBuffers + 4 * p) + 4 * a);
  }
};

TEST_F(ModelSetUpTest, EffectVariantsFallBackToTheBaseAndOverridesApplyToMorphingPartsOnly) {
  LoadEffects({"skin", "skincc", "skinmorph", "skinmorphLM", "skinmorphCC"});
  ModelDesc model;
  model.parts = {SimplePart(3, "Skin"), SimplePart(3, "Skin"), SimplePart(3, "skin")};
  model.parts[1].arrays.push_back(model.parts[1].arrays[0]);  // morphing: overridden
  const u32 resource = Resource(model);
  const u32 object = Instance(resource);
  const ModelInstance* m = I(object);
  ASSERT_EQ(m->partCount, 3u);
  EXPECT_EQ(HandleName(HandleAt(m->baseEffects, 0)), "skin");
  EXPECT_EQ(HandleName(HandleAt(m->ccEffects, 0)), "skincc");
  EXPECT_EQ(HandleName(HandleAt(m->lmEffects, 0)), "skin");
  EXPECT_EQ(HandleName(HandleAt(m->cEffects, 0)), "skin");
  EXPECT_EQ(HandleName(HandleAt(m->hqEffects, 0)), "skin");
  // The part's name was folded in the shared data.
  EXPECT_STREQ(Part(resource, 0)->effectName, "skin");
  for (u32 array : {m->baseEffects, m->lmEffects, m->ccEffects, m->cEffects, m->hqEffects}) {
    EXPECT_EQ(HandleName(HandleAt(array, 1)), "skinmorph");
  }
  // A one-array part is never overridden.
  EXPECT_EQ(HandleName(HandleAt(m->baseEffects, 2)), "skin");
  // The base effect was found: the parts' period is the constant's.
  EXPECT_EQ(guest::View<PartParameterSet>(m->partParameters)->period, ModelPeriodConstant.value());
}

TEST_F(ModelSetUpTest, ParametersBindToTheLayoutsOrTheirDefaults) {
  LoadEffects({"plain"});
  ModelDesc model;
  model.parts = {SimplePart(3)};
  model.parts[0].parameters = {{BuiltinEntryNameText(2), 3}, {"NotALayoutName", 15}, {"AlsoUnknown", 3}};
  const u32 object = Instance(Resource(model));
  const PartParameterSet* set = guest::View<PartParameterSet>(I(object)->partParameters);
  ASSERT_EQ(set->count, 3u);
  auto binding = [&](u32 i) { return guest::View<ParameterBinding>(set->bindings + i * sizeof(ParameterBinding)); };
  EXPECT_STREQ(binding(0)->name, BuiltinEntryNameText(2));
  EXPECT_EQ(binding(0)->registerIndex, 8);
  EXPECT_EQ(binding(0)->registerCount, 4);
  EXPECT_EQ(binding(0)->kind, 5u);
  EXPECT_EQ(binding(1)->name[0], 0);
  EXPECT_EQ(binding(1)->registerIndex, 0);
  EXPECT_EQ(binding(1)->registerCount, 0);
  EXPECT_EQ(binding(1)->kind, 7u);
  EXPECT_EQ(binding(2)->registerIndex, 0xFFFF);
  EXPECT_EQ(binding(2)->kind, 0u);
}

TEST_F(ModelSetUpTest, APartsEffectChoosesItsFamilysLayoutWhateverTheCaseOfItsName) {
  // The effect of family 1, named in the bundle and in the model with capitals: both are folded.
  std::string family = BuiltinTableNameText(1);
  family[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(family[0])));
  LoadEffects({family});
  ModelDesc model;
  model.parts = {SimplePart(3, family)};
  // Entry 52 is in the family's layout table, not in the global one.
  model.parts[0].parameters = {{BuiltinEntryNameText(52), 3}, {BuiltinEntryNameText(62), 3}};
  const u32 object = Instance(Resource(model));
  EXPECT_EQ(HandleName(I(object)->baseEffects), BuiltinTableNameText(1));
  const PartParameterSet* set = guest::View<PartParameterSet>(I(object)->partParameters);
  ASSERT_EQ(set->count, 2u);
  const ParameterBinding* found = guest::View<ParameterBinding>(set->bindings);
  EXPECT_STREQ(found->name, BuiltinEntryNameText(52));
  EXPECT_EQ(found->registerIndex, 200);
  EXPECT_EQ(found->registerCount, 1);
  EXPECT_EQ(found->kind, 3u);
  // An entry of another family's table stays unbound.
  const ParameterBinding* other = guest::View<ParameterBinding>(set->bindings + sizeof(ParameterBinding));
  EXPECT_EQ(other->registerIndex, 0xFFFF);
  EXPECT_EQ(other->kind, 0u);
}

TEST_F(ModelSetUpTest, AMissingBaseEffectLeavesThePartWithoutBindings) {
  ModelDesc model;
  model.parts = {SimplePart(3, "absent")};
  model.parts[0].parameters = {{BuiltinEntryNameText(2), 3}};
  const u32 object = Instance(Resource(model));
  const PartParameterSet* set = guest::View<PartParameterSet>(I(object)->partParameters);
  EXPECT_EQ(set->count, 0u);
  EXPECT_EQ(set->bindings, 0u);
  EXPECT_EQ(set->period, 1.0f);
  EXPECT_EQ(guest::View<Handle>(I(object)->baseEffects)->object, 0u);
}

TEST_F(ModelSetUpTest, ScaleIsAppliedToTheSharedDataOnce) {
  ModelDesc model;
  model.bones = {{"root", {1, 2, 3}, {}, -1}};
  model.parts = {SimplePart(3, "plain", 0)};
  model.parts[0].weights.assign(3, {{0, 1.0f}});
  model.parts[0].arrays[0][0].normal[2] = 0.0f;  // a zero normal stays zero
  model.parts[0].arrays[0][1].normal[2] = 4.0f;  // renormalised
  const u32 resource = Resource(model);
  const u32 first = Instance(resource, 2.0f);
  const ModelData* d = guest::View<ModelData>(Data(resource));
  const ModelBone* bone = guest::View<ModelBone>(d->bones);
  EXPECT_EQ(bone->translation[0], 2.0f);
  EXPECT_EQ(bone->translation[1], 4.0f);
  EXPECT_EQ(bone->translation[2], 6.0f);
  const u32 local = I(first)->base.localBoneMatrices;
  EXPECT_EQ(guest::LoadF32(local + 48), 2.0f);
  EXPECT_EQ(guest::LoadF32(local + 52), 4.0f);
  EXPECT_EQ(guest::LoadF32(local + 56), 6.0f);
  const ModelVertex* v = guest::View<ModelVertex>(guest::Load32(Part(resource, 0)->vertexArrays));
  EXPECT_EQ(v[1].position[0], 2.0f);
  EXPECT_EQ(v[1].normal[2], 1.0f);
  EXPECT_EQ(v[0].normal[0], 0.0f);
  EXPECT_EQ(v[0].normal[2], 0.0f);
  EXPECT_EQ(Prepared(resource), 1u);

  const u32 second = Instance(resource, 2.0f);
  EXPECT_EQ(bone->translation[0], 2.0f);
  EXPECT_EQ(v[1].position[0], 2.0f);
  EXPECT_EQ(guest::LoadF32(I(second)->base.localBoneMatrices + 48), 2.0f);
  EXPECT_EQ(I(first)->config.scale, 2.0f);
}

TEST_F(ModelSetUpTest, SkeletonOnlyBuildsTheBoneArraysAndNothingElse) {
  ModelDesc model;
  model.bones = {{"root", {1, 2, 3}, {}, -1}, {"child", {0, 1, 0}, {}, 0}};
  model.parts = {SimplePart(3)};
  const u32 resource = Resource(model);
  const u32 object = Instance(resource, 1.0f, 1);
  const ModelInstance* m = I(object);
  EXPECT_NE(m->base.localBoneMatrices, 0u);
  EXPECT_NE(m->base.boneMatrices, 0u);
  EXPECT_NE(m->base.skinMatrices, 0u);
  EXPECT_NE(m->base.inverseBindMatrices, 0u);
  EXPECT_EQ(m->partCount, 0u);
  EXPECT_EQ(m->vertexBuffers, 0u);
  EXPECT_EQ(m->declarationHandles, 0u);
  EXPECT_EQ(Prepared(resource), 1u);
  // The child's bind matrix is its local one after its parent's.
  EXPECT_EQ(guest::LoadF32(m->base.boneMatrices + 64 + 52), 3.0f);
}

TEST_F(ModelSetUpTest, AModelOfNoPartsStillGetsDeclarationsSkeletonGlobalsAndFixedEffects) {
  LoadEffects({BuiltinTableNameText(1), FixedEffectNameText(1), FixedEffectNameText(6)});
  ModelDesc model;
  model.bones = {{"root", {}, {}, -1}};
  const u32 object = Instance(Resource(model));
  const ModelInstance* m = I(object);
  EXPECT_EQ(m->partCount, 0u);
  ASSERT_NE(m->declarationHandles, 0u);
  for (u32 k = 0; k < kModelDeclarationCount; ++k) {
    EXPECT_NE(guest::View<Handle>(m->declarationHandles + 8 * k)->object, 0u) << k;
  }
  EXPECT_NE(m->base.boneMatrices, 0u);
  for (u32 i = 0; i < kModelGlobalEntryCount; ++i) EXPECT_NE(m->globalEntries[i], 0u) << i;
  EXPECT_STREQ(guest::View<BuiltinConstantEntry>(m->globalEntries[49])->name, BuiltinEntryNameText(51));
  EXPECT_EQ(HandleName(object + offsetof(ModelInstance, fixedEffect1)), FixedEffectNameText(1));
  EXPECT_EQ(HandleName(object + offsetof(ModelInstance, fixedEffect6)), FixedEffectNameText(6));
  EXPECT_EQ(m->fixedEffect2.object, 0u);
  // The second instance finds the declarations the first made.
  const u32 second = Instance(Resource(model));
  EXPECT_EQ(guest::View<Handle>(I(second)->declarationHandles)->object,
            guest::View<Handle>(m->declarationHandles)->object);
}

TEST_F(ModelSetUpTest, DeclarationsDescribeWhatTheWritersWrite) {
  ResolveModelVertexDeclarations();
  ModelDesc model;
  model.bones = {{"root", {}, {}, -1}};
  model.parts = {SimplePart(3, "plain", 3)};
  model.parts[0].weights.assign(3, {{0, 1.0f}, {0, 0.0f}, {0, 0.0f}, {0, 0.0f}});
  const u32 object = Instance(Resource(model));
  const u32 declaration = guest::View<VertexDeclarationRecord>(guest::View<Handle>(I(object)->declarationHandles + 3 * 8)->object)->declaration;
  const u32 stride = guest::View<PartFormat>(I(object)->partFormats)->stride;
  EXPECT_EQ(gfx::DeclarationStreamSize(declaration, 0), stride);
  const u32 morph = guest::View<VertexDeclarationRecord>(guest::View<Handle>(I(object)->declarationHandles + 8 * 8)->object)->declaration;
  EXPECT_EQ(gfx::DeclarationStreamSize(morph, 0), stride);
  EXPECT_EQ(gfx::DeclarationStreamSize(morph, 1), 12u);
  EXPECT_EQ(guest::View<ShaderLibrary>(library_)->declarations.count, s32{ShaderLibrary::kDeclarationCapacity});
}

TEST_F(ModelSetUpTest, TheDeclarationsMadeInAdvanceAreTwelveAndNeedTheLibrary) {
  auto used = [&] {
    u32 n = 0;
    const HandleList* l = &guest::View<ShaderLibrary>(library_)->declarations;
    for (s32 i = 0; i < l->count; ++i) {
      const Handle* h = guest::View<Handle>(l->handles + 8 * static_cast<u32>(i));
      n += HandleTable::Lookup(*VertexDeclarationHandles, h->id) != 0 ? 1 : 0;
    }
    return n;
  };
  *ShaderLibraryInstance = 0;
  ResolveModelVertexDeclarations();
  *ShaderLibraryInstance = library_;
  EXPECT_EQ(used(), 0u);
  ResolveModelVertexDeclarations();
  EXPECT_EQ(used(), 12u);
}

// --- geometry ---

TEST_F(ModelSetUpTest, StripsJoinWithRestartIndices) {
  ModelDesc model;
  model.parts = {SimplePart(6), SimplePart(6)};
  model.parts[0].strips = {{0, 1, 2, 3}, {3, 4, 5}, {5, 4, 3, 2, 1}};
  const u32 object = Instance(Resource(model));
  const ModelInstance* m = I(object);
  EXPECT_EQ(guest::Load16(m->indexCounts), 14);
  EXPECT_EQ(Indices(guest::Load32(m->indexBuffers), 14),
            (std::vector<u16>{0, 1, 2, 3, 0xFFFF, 3, 4, 5, 0xFFFF, 5, 4, 3, 2, 1}));
  EXPECT_EQ(guest::Load16(m->indexCounts + 2), 6);
  EXPECT_EQ(Indices(guest::Load32(m->indexBuffers + 4), 6), (std::vector<u16>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(BufferBytes(guest::Load32(m->indexBuffers + 4)), 12u);
}

TEST_F(ModelSetUpTest, MorphTargetsGetBuffersOfPackedDifferences) {
  ModelDesc model;
  model.parts = {SimplePart(3)};
  ModelPartDesc& p = model.parts[0];
  p.arrays.push_back(p.arrays[0]);  // equal to the base
  p.arrays.push_back(p.arrays[0]);
  p.arrays[2][0].position[0] = p.arrays[0][0].position[0] + 70000.0f;
  p.arrays[2][1].position[1] = p.arrays[0][1].position[1] - 70000.0f;
  p.arrays[2][2].normal[2] = 0.0f;
  p.arrays[2][2].normal[0] = 1.0f;
  const u32 object = Instance(Resource(model));
  const u32 base = VertexBuffer(object, 0, 0);
  EXPECT_EQ(BufferBytes(base), 3u * guest::View<PartFormat>(I(object)->partFormats)->stride);
  for (u32 a = 1; a < 3; ++a) EXPECT_EQ(BufferBytes(VertexBuffer(object, 0, a)), 36u) << a;
  const u32 same = gfx::VertexBuffer_Lock(VertexBuffer(object, 0, 1), 0, 0, 0);
  for (u32 i = 0; i < 36; ++i) EXPECT_EQ(guest::Load8(same + i), 0u) << i;
  const u32 moved = gfx::VertexBuffer_Lock(VertexBuffer(object, 0, 2), 0, 0, 0);
  EXPECT_EQ(guest::Load16(moved), 0x7FFF);
  EXPECT_EQ(guest::Load16(moved + 12 + 2), 0xFFFF);
  EXPECT_EQ(guest::Load16(moved + 6), 0);
  EXPECT_EQ(guest::Load32(moved + 24 + 8), PackNormalWord(1.0f, 0.0f, -1.0f));
}

// --- refused models ---

struct BadModel {
  const char* what;
  std::function<void(ModelDesc&)> change;
};

TEST_F(ModelSetUpTest, ModelsThatCannotBeBuiltSoundlyAreRefusedAndLogged) {
  const BadModel cases[] = {
      {"no strip", [](ModelDesc& m) { m.parts[1].strips.clear(); }},
      {"no vertex array", [](ModelDesc& m) { m.parts[1].arrays.clear(); }},
      {"an index past the vertices", [](ModelDesc& m) { m.parts[1].strips[0][1] = 3; }},
      {"two indices", [](ModelDesc& m) { m.parts[1].strips = {{0, 1}}; }},
      {"65536 indices", [](ModelDesc& m) { m.parts[1].strips = {std::vector<u16>(65536, 0)}; }},
      {"format index 5", [](ModelDesc& m) { m.parts[1].formatIndex = 5; }},
      {"a parent after its child",
       [](ModelDesc& m) { m.bones = {{"a", {}, {}, 1}, {"b", {}, {}, -1}}; }},
      {"a bone its own parent", [](ModelDesc& m) { m.bones = {{"a", {}, {}, 0}}; }},
      {"bone data missing", [](ModelDesc& m) {
         m.bones = {{"a", {}, {}, -1}};
         m.parts[1].formatIndex = 3;
       }},
      {"texture coordinates missing", [](ModelDesc& m) { m.parts[1].texCoords.clear(); }},
  };
  for (const BadModel& c : cases) {
    ModelDesc model;
    model.parts = {SimplePart(3), SimplePart(3)};
    c.change(model);
    const u32 resource = Resource(model);
    testing_support::LogCapture log;
    const u32 object = Instance(resource);
    const ModelInstance* m = I(object);
    EXPECT_EQ(m->base.resource, 0u) << c.what;
    EXPECT_EQ(m->partCount, 0u) << c.what;
    EXPECT_EQ(m->vertexBuffers, 0u) << c.what;
    EXPECT_EQ(m->indexBuffers, 0u) << c.what;
    EXPECT_EQ(Prepared(resource), 0u) << c.what;
    EXPECT_FALSE(log.Messages("render").empty()) << c.what;
    EXPECT_EQ(ModelInstance::DrawPart(object, 0), 0u) << c.what;
  }
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ModelSetUpTest, APointerOutsideTheLoadedBlockIsRefused) {
  ModelDesc model;
  model.parts = {SimplePart(3)};
  testing_support::ModelImage image = testing_support::BuildModelImage(model);
  const u32 resource = Resource(image);
  // The vertex count grows past what the block holds.
  const u32 part = guest::View<ModelData>(Data(resource))->parts;
  guest::Store32(part, 100000);
  testing_support::LogCapture log;
  const u32 object = Instance(resource);
  EXPECT_EQ(I(object)->base.resource, 0u);
  EXPECT_FALSE(log.Messages("render").empty());
}

TEST_F(ModelSetUpTest, VerticesOrBoneOffsetsOverCountsPointersOrIndicesAreRefused) {
  ModelDesc model;
  model.bones = {{"root", {}, {}, -1}};
  model.parts = {SimplePart(3, "plain", 4)};
  for (int c = 0; c < 3; ++c) {
    const u32 resource = Resource(model);
    const u32 data = Data(resource);
    const u32 part = guest::View<ModelData>(data)->parts;
    const ModelPart* r = guest::View<ModelPart>(part);
    if (c == 0) guest::Store32(r->vertexArrays, r->strips);  // the vertices over the strip records
    if (c == 1) guest::Store32(data + offsetof(ModelData, bones), data);  // bone offsets over the counts
    if (c == 2) guest::Store32(r->vertexArrays, part - 0x20);  // the vertices over the counts
    testing_support::LogCapture log;
    const u32 object = Instance(resource, 2.0f);
    EXPECT_EQ(I(object)->base.resource, 0u) << c;
    EXPECT_FALSE(log.Messages("render").empty()) << c;
  }
}

TEST_F(ModelSetUpTest, RunningOutOfRoomLeavesTheInstanceEmptyAndReleasesWhatWasBuilt) {
  ModelDesc model;
  model.parts = {SimplePart(3), SimplePart(3), SimplePart(3)};
  const u32 resource = Resource(model);
  // The library's declarations are made first; they stay.
  const u32 earlier = Instance(resource);
  guest::CallVirtual<void>(earlier, 0, 1u);
  LockedWordQueue::ReleaseSingleLists(release_);
  LockedWordQueue::ReleaseArrayLists(release_);
  const u32 object = CreateRenderObject640();
  // Fill the heap but for a hole, so that set-up runs out part of the way in.
  const u32 hole = AllocateHeapBlock(256, 1);
  std::vector<u32> taken;
  for (u32 size = 1u << 20; size >= 16; size /= 2) {
    while (const u32 block = AllocateHeapBlock(size, 1)) taken.push_back(block);
  }
  FreeHeapBlock(hole, 1);
  const u32 freeBefore = NotAllocated();
  testing_support::LogCapture log;
  guest::StackFrame frame;
  const u32 config = frame.Alloc(sizeof(ModelConfig));
  InitUnitRecord20(config);
  ModelInstance::SetUp(object, resource, config);
  // Whatever was built went back (the index buffer array through the release queue).
  LockedWordQueue::ReleaseSingleLists(release_);
  LockedWordQueue::ReleaseArrayLists(release_);
  EXPECT_EQ(NotAllocated(), freeBefore);
  for (u32 block : taken) FreeHeapBlock(block, 1);
  EXPECT_EQ(I(object)->base.resource, 0u);
  EXPECT_EQ(I(object)->partCount, 0u);
  EXPECT_EQ(I(object)->vertexBuffers, 0u);
  EXPECT_EQ(I(object)->declarationHandles, 0u);
  EXPECT_FALSE(log.Messages("render").empty());
}

// --- drawing ---

class ModelDrawTest : public ModelSetUpTest {
 protected:
  void SetUp() override {
    ModelSetUpTest::SetUp();
    ModelDesc model;
    model.parts = {SimplePart(14), SimplePart(3)};
    ModelPartDesc& p = model.parts[0];
    p.morphSetIndex = 1;
    for (int i = 0; i < 4; ++i) p.arrays.push_back(p.arrays[0]);  // arrays 0-4
    object_ = Instance(Resource(model));
    ASSERT_EQ(I(object_)->partCount, 2u);
  }
  u32 Buffer(u32 p, u32 a) const { return VertexBuffer(object_, p, a); }
  // A morph state of two sets; the first set's count rules every set.
  void Morph(s32 count, u32 enabledSet1, std::vector<u32> targets) {
    const u32 block = OperatorNewArray(4 + 2 * sizeof(MorphStateEntry));
    std::memset(guest::HostAddress(block), 0, 4 + 2 * sizeof(MorphStateEntry));
    guest::Store32(block, 2);
    MorphStateEntry* e = guest::View<MorphStateEntry>(block + 4);
    e[0].activeCount = count;
    e[1].enabled = enabledSet1;
    const u32 list = OperatorNewArray(static_cast<u32>(targets.size() * 4 + 4));
    for (size_t i = 0; i < targets.size(); ++i) guest::Store32(list + 4 * static_cast<u32>(i), targets[i]);
    e[1].targets = list;
    I(object_)->base.morphState = block + 4;
  }
  void NoMorph() {
    FreeHeapBlock(I(object_)->base.morphState - 4, 2);
    I(object_)->base.morphState = 0;
  }
  u32 object_ = 0;
};

TEST_F(ModelDrawTest, APartRecordsItsStreamIndicesAndOneStripDraw) {
  EXPECT_EQ(ModelInstance::DrawPart(object_, 0), 1u);
  const std::vector<model_testing::Command> c = Commands();
  ASSERT_EQ(c.size(), 3u);
  const u32 stride = guest::View<PartFormat>(I(object_)->partFormats)->stride;
  EXPECT_EQ(c[0].id, 14u);
  EXPECT_EQ(std::vector<u32>(c[0].words.begin(), c[0].words.begin() + 4), (std::vector<u32>{0, Buffer(0, 0), 0, stride}));
  EXPECT_EQ(c[1].id, 12u);
  EXPECT_EQ(c[1].words[0], guest::Load32(I(object_)->indexBuffers));
  EXPECT_EQ(c[2].id, 15u);
  EXPECT_EQ(std::vector<u32>(c[2].words.begin(), c[2].words.begin() + 4), (std::vector<u32>{6, 0, 0, 12}));
  // Parts past the built ones record nothing.
  EXPECT_EQ(ModelInstance::DrawPart(object_, 2), 0u);
  EXPECT_EQ(Commands().size(), 3u);
}

TEST_F(ModelDrawTest, TheSecondBufferSetServesTheMaskedArraysWhenEnabled) {
  ModelInstance* m = I(object_);
  const u32 alt = OperatorNewArray(8);
  const u32 altList = OperatorNewArray(5 * 4);
  for (u32 a = 0; a < 5; ++a) guest::Store32(altList + 4 * a, 0xA000 + a);
  guest::Store32(alt, altList);
  guest::Store32(alt + 4, 0);
  const u32 altFormats = OperatorNewArray(16);
  guest::View<PartFormat>(altFormats)->stride = 99;
  m->altVertexBuffers = alt;
  m->altPartFormats = altFormats;
  m->altBufferMask = 0b10;
  m->altBuffersEnabled = 1;
  ModelInstance::BindPartStream(object_, 0, 3, 1, 0);
  ModelInstance::BindPartStream(object_, 0, 3, 0, 0);
  m->altBuffersEnabled = 0;
  ModelInstance::BindPartStream(object_, 0, 3, 1, 0);
  m->altBuffersEnabled = 1;
  m->altBufferMask = 0xFFFFFFFF;
  // Array numbers from 32 on never select the second set.
  guest::Store32(altList + 4 * 0, 0xA000);
  const std::vector<model_testing::Command> c = Commands();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].words[1], 0xA001u);
  EXPECT_EQ(c[0].words[3], 99u);
  EXPECT_EQ(c[1].words[1], Buffer(0, 0));
  EXPECT_EQ(c[2].words[1], Buffer(0, 1));
}

TEST_F(ModelDrawTest, ActiveMorphTargetsBindTheirArraysOnTheNextStreams) {
  Morph(2, 1, {3, 0});
  ModelInstance::DrawPart(object_, 0);
  std::vector<model_testing::Command> c = Commands();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(std::vector<u32>(c[1].words.begin(), c[1].words.begin() + 4), (std::vector<u32>{1, Buffer(0, 4), 0, 12}));
  EXPECT_EQ(std::vector<u32>(c[2].words.begin(), c[2].words.begin() + 4), (std::vector<u32>{2, Buffer(0, 1), 0, 12}));
  NoMorph();

  for (const auto& [count, enabled] : std::vector<std::pair<s32, u32>>{{2, 0}, {0, 1}}) {
    Morph(count, enabled, {3, 0});
    const size_t before = Commands().size();
    ModelInstance::DrawPart(object_, 0);
    EXPECT_EQ(Commands().size(), before + 3);  // stream 0 only
    NoMorph();
  }
  const size_t before = Commands().size();
  ModelInstance::DrawPart(object_, 0);
  EXPECT_EQ(Commands().size(), before + 3);

  // Targets past the part's arrays, or more targets than it has, bind nothing beyond them.
  Morph(9, 1, {7, 0, 1, 2, 3, 4, 5, 6, 8});
  const size_t start = Commands().size();
  ModelInstance::DrawPart(object_, 0);
  c = Commands();
  ASSERT_EQ(c.size(), start + 2 + 4);
  for (size_t i = start + 1; i < start + 4; ++i) {
    EXPECT_EQ(c[i].id, 14u);
    EXPECT_LT(c[i].words[0], 5u);
  }
  NoMorph();
}

TEST_F(ModelDrawTest, TextureListsApplyAndRemoveExactlyTheirNames) {
  ModelDesc model;
  model.parts = {SimplePart(3)};
  model.textures = {"Wood", SpecialTextureNameText(0), "stone"};
  const u32 object = Instance(Resource(model));
  ModelInstance* m = I(object);
  m->base.textureHandles = OperatorNewArray(3 * sizeof(Handle));
  std::memset(guest::HostAddress(m->base.textureHandles), 0, 3 * sizeof(Handle));
  auto makeList = [](const std::vector<std::string>& names) {
    const u32 list = OperatorNew(sizeof(SmallHandleObject));
    std::memset(guest::HostAddress(list), 0, sizeof(SmallHandleObject));
    const u32 entries = OperatorNewArray(static_cast<u32>(names.size()) * sizeof(Handle));
    for (u32 i = 0; i < names.size(); ++i) {
      const u32 texture = RenderObjectBase::Construct(OperatorNew(sizeof(RenderObjectBase)));
      std::strcpy(guest::View<RenderObjectBase>(texture)->name, names[i].c_str());
      Handle::BindObject(entries + 8 * i, texture);
    }
    guest::View<SmallHandleObject>(list)->entries = entries;
    guest::View<SmallHandleObject>(list)->count = static_cast<s32>(names.size());
    return list;
  };
  const u32 a = makeList({"wood", SpecialTextureNameText(0)});
  const u32 b = makeList({"stone", "wood"});
  auto object0 = [&](u32 i) { return u32{guest::View<Handle>(m->base.textureHandles + 8 * i)->object}; };
  ModelInstance::ApplyTextureList(object, 0);
  ModelInstance::ApplyTextureList(object, b);
  EXPECT_NE(object0(0), 0u);
  EXPECT_EQ(object0(1), 0u);
  EXPECT_NE(object0(2), 0u);
  const u32 stone = object0(2);
  ModelInstance::ApplyTextureList(object, a);
  EXPECT_NE(object0(1), 0u);
  EXPECT_EQ(m->base.specialTextureBound, 1u);
  ModelInstance::RemoveTextureList(object, a);
  EXPECT_EQ(object0(0), 0u);
  EXPECT_EQ(object0(1), 0u);
  EXPECT_EQ(object0(2), stone);
  EXPECT_EQ(m->base.specialTextureBound, 0u);
  ModelInstance::RemoveTextureList(object, 0);
  EXPECT_EQ(object0(2), stone);
  // Only handles that no longer resolve are filled.
  ModelInstance::BindMissingTextures(object, a);
  EXPECT_NE(object0(0), 0u);
  EXPECT_NE(object0(1), 0u);
  EXPECT_EQ(object0(2), stone);
  EXPECT_EQ(m->base.specialTextureBound, 1u);
}

TEST_F(ModelDrawTest, TheSetUpTextureGoesToSamplerTwelveByMode) {
  CreateSceneRenderSetup(2);
  const u32 s = *RenderSetupStateInstance;
  guest::View<RenderSetupState>(s)->wordA = 0x1111;
  guest::View<RenderSetupState>(s)->wordB = 0x2222;
  for (const auto& [mode, texture] : std::vector<std::pair<u32, u32>>{{1, 0x2222}, {0, 0x1111}, {2, 0}}) {
    guest::View<RenderSetupState>(s)->wordC = mode;
    const size_t before = Commands().size();
    BindSetupTextureToSampler12();
    const std::vector<model_testing::Command> c = Commands();
    std::vector<u32> textures;
    for (size_t i = before; i < c.size(); ++i) {
      if (c[i].id == 35) {
        EXPECT_EQ(c[i].words[1], 12u);
        textures.push_back(c[i].words[0]);
      }
    }
    EXPECT_EQ(textures, texture != 0 ? std::vector<u32>{texture} : std::vector<u32>{}) << mode;
  }
}

}  // namespace
}  // namespace game
