#include "game/render/effect_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/gfxutil/effect.h"
#include "game/core/allocation.h"
#include "game/render/render_test_support.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/effect_builder.h"

namespace game {
namespace {

namespace fx = console::gfxutil;
using fx::testdata::EffectDescription;

class EffectPassTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    trace_->ClearFrames();  // the device's first states
    guest::StackFrame frame;
    const u32 word = frame.Alloc(4);
    fx::EffectPool_Create(word);
    pool_ = guest::Load32(word);
  }
  void TearDown() override {
    for (const u32 effect : effects_) fx::Effect_Release(effect);
    fx::EffectPool_Release(pool_);
    RenderTest::TearDown();
  }

  // A named-effect record over a new effect of the description.
  u32 Record(const EffectDescription& description) {
    const std::vector<u8> data = fx::testdata::BuildEffect(description);
    const u32 block = OperatorNewArray(static_cast<u32>(data.size()));
    std::memcpy(guest::HostAddress(block), data.data(), data.size());
    guest::StackFrame frame;
    const u32 word = frame.Alloc(4);
    EXPECT_EQ(fx::Effect_CreateFromMemory(Renderer::GetDevice(renderer_), block, static_cast<u32>(data.size()), pool_,
                                          word),
              0u);
    const u32 effect = guest::Load32(word);
    effects_.push_back(effect);
    const u32 record = OperatorNew(sizeof(NamedEffectRecord));
    std::memset(guest::HostAddress(record), 0, sizeof(NamedEffectRecord));
    BuildParameterMap(record, effect);
    return record;
  }
  static fx::EffectHeader* E(u32 record) {
    return guest::View<fx::EffectHeader>(guest::View<NamedEffectRecord>(record)->effect);
  }
  static u32 Technique(u32 record, u32 index) { return guest::Load32(E(record)->techniqueTable + 4 * index); }
  static u32 Pass(u32 record, u32 technique, u32 pass) { return guest::Load32(Technique(record, technique) + 16 + 4 * pass); }
  static u32 Text(const std::string& text) {
    const u32 address = OperatorNew(static_cast<u32>(text.size() + 1));
    std::memcpy(guest::HostAddress(address), text.c_str(), text.size() + 1);
    return address;
  }
  static u32 Vector(f32 x, f32 y, f32 z, f32 w) {
    const u32 v = OperatorNew(16);
    const f32 values[4] = {x, y, z, w};
    for (u32 i = 0; i < 4; ++i) guest::StoreF32(v + 4 * i, values[i]);
    return v;
  }
  std::vector<std::string> StateEvents() const {
    std::vector<std::string> out;
    for (const auto& frame : Frames()) {
      for (const auto& e : frame.events) {
        if (e.name == "SetRenderState") out.push_back("r" + e.Arg("state") + "=" + e.Arg("value"));
        if (e.name == "SetSamplerState") out.push_back("s" + e.Arg("sampler") + "." + e.Arg("state") + "=" + e.Arg("value"));
        if (e.name == "SetVertexShader") out.push_back("vs");
      }
    }
    return out;
  }

  u32 renderer_ = 0;
  u32 pool_ = 0;
  std::vector<u32> effects_;
};

TEST_F(EffectPassTest, TechniqueByIndexAndByName) {
  const u32 record = Record(fx::testdata::SampleEffectDescription());
  NamedEffect::BeginPassByIndex(record, 1, 0, 0);
  EXPECT_EQ(E(record)->currentTechniqueHandle, (1u << 18) | 0x3FFFC);
  EXPECT_EQ(E(record)->currentTechnique, Technique(record, 1));
  EXPECT_EQ(E(record)->currentPass, Pass(record, 1, 0));
  NamedEffect::EndPass(record);
  EXPECT_EQ(E(record)->currentTechniqueHandle, 0u);
  EXPECT_EQ(E(record)->currentTechnique, 0u);
  EXPECT_EQ(E(record)->currentPass, 0u);
  EXPECT_EQ(E(record)->previousPass, Pass(record, 1, 0));

  NamedEffect::BeginPassByName(record, Text("Shadow"), 0, 0);
  EXPECT_EQ(E(record)->currentTechniqueHandle, (1u << 18) | 0x3FFFC);
  EXPECT_EQ(E(record)->previousPass, 0u);
  NamedEffect::EndPass(record);
  // An unknown name takes technique entry 0, with handle 0.
  NamedEffect::BeginPassByName(record, Text("Nope"), 1, 0);
  EXPECT_EQ(E(record)->currentTechniqueHandle, 0u);
  EXPECT_EQ(E(record)->currentTechnique, Technique(record, 0));
  EXPECT_EQ(E(record)->currentPass, Pass(record, 0, 1));
  NamedEffect::EndPass(record);
  // A pass the technique does not have begins nothing.
  NamedEffect::BeginPassByIndex(record, 1, 5, 0);
  EXPECT_EQ(E(record)->currentPass, 0u);
  NamedEffect::BeginPassByIndex(record, 9, 0, 0);
  EXPECT_EQ(E(record)->currentPass, 0u);
}

TEST_F(EffectPassTest, EndOfPassSendsDirtyStatesHighestBitFirst) {
  EffectDescription d;
  d.techniques = {{"T",
                   {{"P",
                     "VS",
                     "PS",
                     {{0, 0, 80, 3}, {0, 0, 4, 1}, {1, 5, 8, 7}, {0, 0, 60, 2}, {0, 0, 300, 9}, {1, 1, 0, 4}}}}}};
  const u32 record = Record(d);
  NamedEffect::BeginPassByIndex(record, 0, 0, 0);
  EXPECT_EQ(StateEvents(), std::vector<std::string>({"vs"}));  // shaders first, states deferred
  NamedEffect::EndPass(record);
  EXPECT_EQ(StateEvents(), std::vector<std::string>({"vs", "r4=1", "r60=2", "r80=3", "r300=9", "s1.0=4", "s5.8=7"}));
  // Sent once: a second end sends nothing more.
  NamedEffect::EndPass(record);
  EXPECT_EQ(StateEvents().size(), 7u);
}

TEST_F(EffectPassTest, RenderStateValuesAreConvertedFromFloats) {
  EffectDescription d;
  d.techniques = {{"T", {{"P", "VS", "PS", {{0, 0, 8, 5}}}}}};
  const u32 record = Record(d);
  // The stored value is a float; make it awkward.
  const u32 pass = Pass(record, 0, 0);
  const auto* p = guest::View<fx::EffectPassRecord>(pass);
  const auto* a = guest::View<fx::EffectAssignment>(p->assignments[0]);
  const u32 value = E(record)->localData + 16 * a->source;
  struct Case {
    f32 stored;
    std::string sent;
  };
  const Case cases[] = {{-2.75f, "r8=" + std::to_string(static_cast<u32>(-2))},
                        {3e10f, "r8=2147483647"},
                        {std::nanf(""), "r8=0"}};
  for (const Case& c : cases) {
    guest::StoreF32(value, c.stored);
    trace_->ClearFrames();
    NamedEffect::BeginPassByIndex(record, 0, 0, 0);
    NamedEffect::EndPass(record);
    ASSERT_EQ(StateEvents().size(), 2u);
    EXPECT_EQ(StateEvents()[1], c.sent);
  }
}

TEST_F(EffectPassTest, SameShaderRecordKeepsTheDirtyMasks) {
  const u32 record = Record(fx::testdata::SampleEffectDescription());
  const u32 pass = Pass(record, 0, 0);
  auto mark = [&] { std::memset(guest::HostAddress(E(record)->floatDirtyBlock), 0xAB, 128); };
  mark();
  E(record)->previousPass = pass;
  Effect::BeginPass(guest::View<NamedEffectRecord>(record)->effect, pass);
  EXPECT_EQ(guest::Load8(E(record)->floatDirtyBlock + 17), 0xAB);
  // Another shader record resets them.
  E(record)->previousPass = Pass(record, 1, 0);
  Effect::BeginPass(guest::View<NamedEffectRecord>(record)->effect, pass);
  EXPECT_EQ(guest::Load8(E(record)->floatDirtyBlock + 17), 0u);
  mark();
  // Through the named begin the previous pass is always forgotten.
  NamedEffect::BeginPassByIndex(record, 0, 0, 0);
  EXPECT_EQ(guest::Load8(E(record)->floatDirtyBlock + 17), 0u);
}

TEST_F(EffectPassTest, SetVectorWritesTheValueAndItsDirtyFlag) {
  EffectDescription d = fx::testdata::SampleEffectDescription();
  d.parameters.push_back({"ABCDEFGHIJKLMNOPQR", 1, 3, 1, 4, 12, 4, false});
  // Two shared parameters: the pool's first and FogColour.
  d.parameters.insert(d.parameters.begin(), {"PoolFirst", 1, 3, 1, 4, 14, 4, true});
  const u32 record = Record(d);
  const u32 effect = guest::View<NamedEffectRecord>(record)->effect;
  guest::StackFrame frame;
  const u32 desc = frame.Alloc(sizeof(EffectParameterDesc));

  // A local parameter by a text of more than 15 characters: the first 15 count.
  NamedEffect::SetVectorByText(record, Text("ABCDEFGHIJKLMNOPQRSTUV"), Vector(1, 2, 3, 4));
  const u32 handle = guest::Load32(E(record)->parameterHandles + 4 * 5);
  ASSERT_EQ(handle & 1, 1u);
  const auto* rec = guest::View<fx::EffectParameterRecord>(E(record)->localParameters + 8 * (handle >> 18));
  EXPECT_EQ(guest::LoadF32(E(record)->localData + 16 * rec->dataUnit + 12), 4.0f);
  EXPECT_NE(guest::Load8(E(record)->localDirty + ((handle >> 4) & 0x3FFF)) & (1u << ((handle >> 1) & 7)), 0u);
  ASSERT_EQ(Effect::GetParameterDesc(effect, handle, desc), 1u);
  EXPECT_STREQ(guest::View<const char>(guest::View<EffectParameterDesc>(desc)->name), "ABCDEFGHIJKLMNOPQR");

  // A shared parameter goes to the pool.
  NamedEffect::SetVectorByText(record, Text("FogColour"), Vector(5, 6, 7, 8));
  const auto* pool = guest::View<fx::EffectPoolHeader>(pool_);
  const u32 fogHandle = guest::Load32(E(record)->parameterHandles + 4 * 4);
  EXPECT_EQ(fogHandle & 1, 0u);
  const auto* fog = guest::View<fx::EffectParameterRecord>(pool->parameters + 8 * (fogHandle >> 18));
  EXPECT_EQ(guest::LoadF32(pool->data + 16 * fog->dataUnit), 5.0f);
  // The pool's first parameter is found by its name like any other.
  NamedEffect::SetVectorByText(record, Text("PoolFirst"), Vector(7, 6, 5, 4));
  const u32 firstHandle = guest::Load32(E(record)->parameterHandles);
  ASSERT_NE(firstHandle, 0u);
  EXPECT_EQ(firstHandle & 1, 0u);
  const auto* first = guest::View<fx::EffectParameterRecord>(pool->parameters + 8 * (firstHandle >> 18));
  EXPECT_EQ(guest::LoadF32(pool->data + 16 * first->dataUnit), 7.0f);
  EXPECT_NE(guest::Load8(pool->dirty + ((firstHandle >> 4) & 0x3FFF)) & (1u << ((firstHandle >> 1) & 7)), 0u);
  EXPECT_NE(first->dataUnit, fog->dataUnit);

  // Unknown or differently cased names change nothing.
  const u32 before = guest::Load32(E(record)->localData);
  NamedEffect::SetVectorByText(record, Text("wORLDvIEWpROJ"), Vector(9, 9, 9, 9));
  EXPECT_EQ(guest::Load32(E(record)->localData), before);

  // The description of a local vector.
  const u32 tint = guest::Load32(E(record)->parameterHandles + 4 * 2);
  ASSERT_EQ(Effect::GetParameterDesc(effect, tint, desc), 1u);
  const EffectParameterDesc* t = guest::View<EffectParameterDesc>(desc);
  EXPECT_EQ(t->klass, 1u);
  EXPECT_EQ(t->type, 3u);
  EXPECT_EQ(t->rows, 1u);
  EXPECT_EQ(t->columns, 4u);
  EXPECT_EQ(t->registerBits, 0x8002u);
  EXPECT_EQ(t->bytes, 16u);
  EXPECT_EQ(Effect::GetParameterDesc(effect, (200u << 18) | 1, desc), 0u);
}

}  // namespace
}  // namespace game
