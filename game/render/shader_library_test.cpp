#include "game/render/shader_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/gfxutil/effect.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/render/effect_pass.h"
#include "game/render/render_test_support.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/effect_bundle_builder.h"
#include "testing/pack_builder.h"

namespace game {
namespace {

namespace fx = console::gfxutil;
using fx::testdata::EffectDescription;
using fx::testdata::SampleEffectDescription;
using testing_support::BuildShaderPack;

class ShaderLibraryTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, kNamedEffectTableCount, 0);
    CreateVertexDeclarationTable(OperatorNew(sizeof(HandleTable)), 0, kVertexDeclarationTableCount, 0);
    library_ = ShaderLibrary::Construct(OperatorNew(sizeof(ShaderLibrary)), ShaderLibrary::kDeclarationCapacity);
  }
  void TearDown() override {
    ShaderLibrary::Destroy(library_);
    RenderTest::TearDown();
  }

  static u32 Block(const std::vector<u8>& bytes) {
    const u32 block = AllocateHeapBlock(static_cast<u32>(std::max<size_t>(bytes.size(), 1)), 0);
    std::memcpy(guest::HostAddress(block), bytes.data(), bytes.size());
    return block;
  }
  static u32 Request(const std::vector<u8>& pack) {
    const u32 request = OperatorNew(sizeof(EffectBundleRequest));
    return EffectBundleRequest::Construct(request, Block(pack), static_cast<u32>(pack.size()), 1);
  }
  void Load(const std::vector<u8>& pack) { ShaderLibrary::LoadEffectBundle(Request(pack)); }

  static u32 Name(const std::string& text) {
    const u32 name = OperatorNew(16);
    std::memset(guest::HostAddress(name), 0, 16);
    std::memcpy(guest::HostAddress(name), text.data(), std::min<size_t>(text.size(), 15));
    return name;
  }
  u32 Find(const std::string& name, u32 out = 0) {
    if (out == 0) out = OperatorNew(sizeof(Handle));
    HandleList::FindByName(out, library_ + offsetof(ShaderLibrary, effects), Name(name));
    return guest::View<Handle>(out)->object;
  }
  static u32 TemporaryHeapFreeBytes() {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(GetLastHeapIndex(), statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }
  ShaderLibrary* L() const { return guest::View<ShaderLibrary>(library_); }
  static const NamedEffectRecord* Rec(u32 record) { return guest::View<NamedEffectRecord>(record); }
  static std::string RecordName(u32 record, u32 j) {
    return std::string(guest::View<const char>(Rec(record)->parameterNames + 16 * j), 0, 16).c_str();
  }

  u32 renderer_ = 0;
  u32 library_ = 0;
};

TEST_F(ShaderLibraryTest, LoadsEveryBundleEntryUnderItsLowerCaseName) {
  Load(BuildShaderPack({{"Skin", SampleEffectDescription()}, {"HUDQuadEffect16Plus", SampleEffectDescription()}}));
  EXPECT_EQ(*EffectBundleRequestInstance, 0u);  // deleted
  EXPECT_NE(L()->effectPool, 0u);
  EXPECT_EQ(L()->effects.count, 2);
  const u32 skin = Find("skin");
  ASSERT_NE(skin, 0u);
  EXPECT_STREQ(Rec(skin)->name, "skin");
  EXPECT_EQ(Find("Skin"), skin);
  EXPECT_EQ(Find("SKIN"), skin);
  EXPECT_EQ(Rec(skin)->techniqueCount, 2u);
  EXPECT_EQ(Rec(skin)->parameterCount, 4u);
  const u32 long_name = Find("hudquadeffect16");
  ASSERT_NE(long_name, 0u);  // 15 characters kept
  EXPECT_STREQ(Rec(long_name)->name, "hudquadeffect16");

  // The parameter map is sorted and answers with the effect's handles.
  const u32 effect = Rec(skin)->effect;
  for (u32 j = 1; j < 4; ++j) EXPECT_LT(RecordName(skin, j - 1), RecordName(skin, j));
  const u32 tint = NamedEffectRecord::FindParameter(skin, Name("Tint"));
  EXPECT_NE(tint, 0u);
  EXPECT_EQ(tint, guest::Load32(guest::View<fx::EffectHeader>(effect)->parameterHandles + 4));
  EXPECT_EQ(NamedEffectRecord::FindParameter(skin, Name("tint")), 0u);  // case kept
}

TEST_F(ShaderLibraryTest, FindByNameOnEmptyListsAndMisses) {
  Load(BuildShaderPack({{"a", SampleEffectDescription()}, {"b", SampleEffectDescription()}}));
  const u32 out = OperatorNew(sizeof(Handle));
  // A miss refreshes every handle and clears the out handle (serial bits kept).
  const u32 handles = L()->effects.handles;
  for (u32 i = 0; i < 2; ++i) guest::Store32(handles + 8 * i + 4, 0xBAD);
  guest::Store64(out, 0x00070003DEADBEEFull);
  EXPECT_EQ(Find("c", out), 0u);
  EXPECT_EQ(guest::Load32(out), 0x00070000u);
  EXPECT_NE(guest::Load32(handles + 4), 0xBADu);
  EXPECT_NE(guest::Load32(handles + 12), 0xBADu);

  for (const s32 count : {0, -1}) {
    L()->effects.count = count;
    guest::Store32(handles + 4, 0xBAD);
    guest::Store64(out, 0x00050002DEADBEEFull);
    EXPECT_EQ(Find("a", out), 0u);
    EXPECT_EQ(guest::Load32(out), 0x00050000u);
    EXPECT_EQ(guest::Load32(handles + 4), 0xBADu);  // untouched
  }
  L()->effects.count = 2;
}

TEST_F(ShaderLibraryTest, EmptyBundleFreesItsDataAndKeepsTheEffects) {
  Load(BuildShaderPack({{"keep", SampleEffectDescription()}}));
  const u32 kept = Find("keep");
  ASSERT_NE(kept, 0u);
  const u32 temporary = TemporaryHeapFreeBytes();
  const u32 request = Request(BuildShaderPack({}));
  const u32 data = guest::View<EffectBundleRequest>(request)->bundleData;
  ASSERT_NE(data, 0u);
  EXPECT_LT(TemporaryHeapFreeBytes(), temporary);
  ShaderLibrary::LoadEffectBundle(request);
  EXPECT_EQ(TemporaryHeapFreeBytes(), temporary);  // the bundle's data freed
  EXPECT_EQ(Find("keep"), kept);
  EXPECT_EQ(*EffectBundleRequestInstance, request);  // not deleted
  guest::CallVirtual<void>(request, 0, 1u);
  EXPECT_EQ(*EffectBundleRequestInstance, 0u);
}

TEST_F(ShaderLibraryTest, PackWithoutKeyZeroGivesAnEmptyBundle) {
  testing_support::PackBuilder pack;
  pack.Add(3, std::vector<u8>(64, 1));
  const u32 request = Request(pack.Build());
  EXPECT_EQ(guest::View<EffectBundleRequest>(request)->bundleData, 0u);
  EXPECT_EQ(guest::View<EffectBundleRequest>(request)->bundleSize, 0u);
  EXPECT_EQ(*EffectBundleRequestInstance, request);
  ShaderLibrary::LoadEffectBundle(request);
  EXPECT_EQ(L()->effects.count, 0);
  guest::CallVirtual<void>(request, 0, 1u);
}

TEST_F(ShaderLibraryTest, CodedPackAndBadBundles) {
  Load(BuildShaderPack({{"coded", SampleEffectDescription()}}, true));
  EXPECT_NE(Find("coded"), 0u);
  // A bundle whose entry data runs past its end loads nothing.
  std::vector<u8> bundle = testing_support::BuildEffectBundle({{"bad", SampleEffectDescription()}});
  bundle[16 + 20] = 0xFF;
  bundle[16 + 21] = 0xFF;
  testing_support::PackBuilder pack;
  pack.Add(0, bundle);
  const u32 request = Request(pack.Build());
  ShaderLibrary::LoadEffectBundle(request);
  EXPECT_EQ(Find("bad"), 0u);
  EXPECT_NE(Find("coded"), 0u);
  guest::CallVirtual<void>(request, 0, 1u);
  // An entry that is not effect data gets the framework's default effect.
  testing_support::PackBuilder other;
  other.Add(0, testing_support::BuildDataBundle({{"blob", std::vector<u8>(40, 7)}}));
  Load(other.Build());
  EXPECT_NE(Find("blob"), 0u);
}

TEST_F(ShaderLibraryTest, ParameterMapOfEmptyAndDuplicateNames) {
  EffectDescription d;
  d.parameters = {{"Zeta"}, {"Alpha"}, {"Mid"}, {"Alpha"}, {"Beta"}};
  d.techniques = {{"T", {{"P", "V", "F", {}}}}};
  const std::vector<u8> data = fx::testdata::BuildEffect(d);
  const u32 block = Block(data);
  guest::StackFrame frame;
  const u32 word = frame.Alloc(4);
  ASSERT_EQ(fx::Effect_CreateFromMemory(guest::Load32(renderer_ + offsetof(Renderer, device)), block,
                                        static_cast<u32>(data.size()), 0, word),
            0u);
  const u32 effect = guest::Load32(word);
  const u32 handles = guest::View<fx::EffectHeader>(effect)->parameterHandles;
  std::vector<u32> original;
  for (u32 j = 0; j < 5; ++j) original.push_back(guest::Load32(handles + 4 * j));
  guest::Store32(handles + 4 * 2, 0);  // "Mid" has no handle: an empty name
  const u32 record = OperatorNew(sizeof(NamedEffectRecord));
  std::memset(guest::HostAddress(record), 0, sizeof(NamedEffectRecord));
  BuildParameterMap(record, effect);
  ASSERT_EQ(Rec(record)->parameterCount, 5u);
  EXPECT_EQ(RecordName(record, 0), "");
  EXPECT_EQ(guest::Load32(Rec(record)->parameterHandles), 0u);
  EXPECT_EQ(RecordName(record, 1), "Alpha");
  EXPECT_EQ(RecordName(record, 2), "Alpha");
  EXPECT_EQ(NamedEffectRecord::FindParameter(record, Name("Alpha")), original[3]);  // the second one
  EXPECT_EQ(NamedEffectRecord::FindParameter(record, Name("Zeta")), original[0]);
  EXPECT_EQ(NamedEffectRecord::FindParameter(record, Name("Beta")), original[4]);
  EXPECT_EQ(NamedEffectRecord::FindParameter(record, Name("Mid")), 0u);
  guest::View<NamedEffectRecord>(record)->parameterCount = 0;
  EXPECT_EQ(NamedEffectRecord::FindParameter(record, Name("Zeta")), 0u);
  fx::Effect_Release(effect);
}

TEST_F(ShaderLibraryTest, SortNames16MatchesAPlainSort) {
  std::mt19937 random(7);
  for (const u32 count : {1u, 2u, 9u, 10u, 11u, 40u, 300u}) {
    std::vector<std::string> names;
    for (u32 i = 0; i < count; ++i) {
      std::string s;
      const u32 length = random() % 16;
      for (u32 c = 0; c < length; ++c) s.push_back(static_cast<char>("abcAB_z\x7f\xe9"[random() % 9]));
      names.push_back(s);
    }
    const u32 array = OperatorNewArray(16 * count);
    std::memset(guest::HostAddress(array), 0, 16 * count);
    for (u32 i = 0; i < count; ++i) std::memcpy(guest::HostAddress(array + 16 * i), names[i].data(), names[i].size());
    SortNames16(array, array + 16 * (count - 1));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return std::strncmp(a.c_str(), b.c_str(), 16) < 0;
    });
    for (u32 i = 0; i < count; ++i) EXPECT_EQ(guest::View<const char>(array + 16 * i), sorted[i]) << count;
  }
}

TEST_F(ShaderLibraryTest, VertexDeclarationsUpToTheCapacity) {
  const u32 elements = OperatorNewArray(24);
  // One float3 position, then the end marker.
  const u8 words[24] = {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(guest::HostAddress(elements), words, 24);
  for (u32 i = 0; i < ShaderLibrary::kDeclarationCapacity; ++i) {
    ASSERT_EQ(ShaderLibrary::AddVertexDeclaration(library_, elements), 1u) << i;
  }
  EXPECT_EQ(ShaderLibrary::AddVertexDeclaration(library_, elements), 0u);  // the 129th
  const u32 out = OperatorNew(sizeof(Handle));
  HandleList::FindByKey(out, library_, elements);
  const u32 record = guest::View<Handle>(out)->object;
  ASSERT_NE(record, 0u);
  EXPECT_EQ(guest::View<VertexDeclarationRecord>(record)->key, elements);
  EXPECT_TRUE(console::graphics::IsLiveResource(guest::View<VertexDeclarationRecord>(record)->declaration,
                                                console::graphics::ResourceKind::kDeclaration));
  HandleList::FindByKey(out, library_, elements + 4);
  EXPECT_EQ(guest::View<Handle>(out)->object, 0u);

  // Released and rebuilt, the slots take declarations again.
  ShaderLibrary::Destroy(library_);
  EXPECT_EQ(*ShaderLibraryInstance, 0u);
  library_ = ShaderLibrary::Construct(library_, ShaderLibrary::kDeclarationCapacity);
  EXPECT_EQ(ShaderLibrary::AddVertexDeclaration(library_, elements), 1u);
}

TEST_F(ShaderLibraryTest, AnEffectRecordThatCannotBeAllocatedIsSkipped) {
  const u32 request = Request(BuildShaderPack({{"a", SampleEffectDescription()}, {"b", SampleEffectDescription()}}));
  // Heap 0 full but for one small hole: the two effect handles fit, no 48-byte record does.
  std::vector<u32> fillers;
  for (u32 size = 1u << 24; size >= 16; size /= 2) {
    while (const u32 block = AllocateHeapBlock(size, 1)) fillers.push_back(block);
  }
  ASSERT_LT(GetHeapBlockSize(fillers.back()), 48u);
  FreeHeapBlock(fillers.back(), 1);
  fillers.pop_back();
  ShaderLibrary::LoadEffectBundle(request);
  for (const u32 block : fillers) FreeHeapBlock(block, 1);
  EXPECT_EQ(L()->effects.count, 2);
  EXPECT_EQ(Find("a"), 0u);
  EXPECT_EQ(Find("b"), 0u);
  EXPECT_EQ(*EffectBundleRequestInstance, 0u);
  // With room again the same bundle loads.
  Load(BuildShaderPack({{"a", SampleEffectDescription()}}));
  EXPECT_NE(Find("a"), 0u);
}

TEST_F(ShaderLibraryTest, HugeCapacitiesFailCleanly) {
  const u32 other = OperatorNew(sizeof(ShaderLibrary));
  ShaderLibrary::Construct(other, 0x20000000u);
  EXPECT_EQ(guest::View<ShaderLibrary>(other)->declarations.handles, 0u);
  EXPECT_EQ(ShaderLibrary::AddVertexDeclaration(other, 0x1000), 0u);
  ShaderLibrary::ResetEffects(other, 0x20000000u);
  EXPECT_EQ(guest::View<ShaderLibrary>(other)->effects.handles, 0u);
  EXPECT_EQ(guest::View<ShaderLibrary>(other)->effects.count, 0);
  ShaderLibrary::Destroy(other);
  *ShaderLibraryInstance = library_;
}

}  // namespace
}  // namespace game
