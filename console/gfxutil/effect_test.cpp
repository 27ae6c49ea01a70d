#include "console/gfxutil/effect.h"
#include "console/gfxutil/host_effect_manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/effect_builder.h"
#include "console/graphics/device.h"
#include "console/graphics/test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/graphics_trace.h"
#include "testing/log_capture.h"

namespace console::gfxutil {
namespace {

using graphics::test::GraphicsTest;
using testdata::BuildEffect;
using testdata::SampleEffectDescription;

std::string Text(u32 address) {
  std::string s;
  for (u32 a = address; a != 0 && guest::Load8(a) != 0; ++a) s.push_back(static_cast<char>(guest::Load8(a)));
  return s;
}

class EffectTest : public GraphicsTest {
 public:
  // Creates the effect from `bytes`; the status, and the effect in `effect`.
  u32 Create(u32 device, const std::vector<u8>& bytes, u32 pool, u32* effect, u32 size_override = 0xFFFFFFFF) {
    const u32 data = PutBytes(bytes.empty() ? std::vector<u8>{0} : bytes);
    const u32 out = Put({0xEEEEEEEE});
    const u32 size = size_override == 0xFFFFFFFF ? static_cast<u32>(bytes.size()) : size_override;
    const u32 status = Effect_CreateFromMemory(device, data, size, pool, out);
    *effect = guest::Load32(out);
    return status;
  }
};

TEST_F(EffectTest, OwnFormatFieldsSitWhereTheHeaderSays) {
  const u32 device = MakeDevice();
  u32 pool = 0;
  const u32 pool_out = Put({0});
  ASSERT_EQ(EffectPool_Create(pool_out), 0u);
  pool = guest::Load32(pool_out);
  u32 effect = 0;
  ASSERT_EQ(Create(device, BuildEffect(SampleEffectDescription()), pool, &effect), 0u);
  const EffectHeader* h = guest::View<EffectHeader>(effect);
  EXPECT_EQ(h->refCount, 1u);
  EXPECT_EQ(h->device, device);
  EXPECT_EQ(h->techniqueCount, 2u);
  EXPECT_EQ(h->currentTechnique, 0u);
  EXPECT_EQ(h->currentTechniqueHandle, 0u);

  // Techniques: name, pass count, sampler count, then the pass record addresses from word 4.
  const u32 main = guest::Load32(h->techniqueTable);
  const u32 shadow = guest::Load32(h->techniqueTable + 4);
  EXPECT_EQ(Text(guest::Load32(main)), "Main");
  EXPECT_EQ(guest::Load32(main + 4), 2u);
  EXPECT_EQ(guest::Load32(main + 8), 6u) << "sampler 5 is the highest used";
  EXPECT_EQ(Text(guest::Load32(shadow)), "Shadow");
  const u32 p0 = guest::Load32(main + 16);
  const auto* pass = guest::View<EffectPassRecord>(p0);
  EXPECT_EQ(Text(pass->name), "P0");
  const auto* shaders = guest::View<EffectShaderRecord>(pass->shaderRecord);
  EXPECT_EQ(Text(shaders->vertexProgram), "MainVS");
  EXPECT_EQ(Text(shaders->pixelProgram), "MainPS");
  const auto* shadow_shaders =
      guest::View<EffectShaderRecord>(guest::View<EffectPassRecord>(guest::Load32(shadow + 16))->shaderRecord);
  EXPECT_EQ(shadow_shaders->pixelProgram, 0u) << "no pixel program";

  // Render states 60 and 72 (v = 15 and 18); samplers 0 (state 16: v 4) and 5 (state 0).
  EXPECT_EQ(u64{pass->renderStateMask[0]}, (1ull << (63 - 15)) | (1ull << (63 - 18)));
  EXPECT_EQ(u64{pass->renderStateMask[1]}, 0u);
  EXPECT_EQ(u64{pass->samplerMasks[0][0]}, 1ull << (63 - 4));
  EXPECT_EQ(u64{pass->samplerMasks[1][0]}, 1ull << (63 - 32));
  ASSERT_EQ(pass->assignmentCounts[0], 2u);
  ASSERT_EQ(pass->assignmentCounts[1], 2u);

  // An assignment: its state parameter holds the registered setter and the state; the value sits in
  // local data (floats for the render list).
  const auto* render = guest::View<EffectAssignment>(pass->assignments[0] + 8);
  const auto* target = guest::View<EffectStateParameter>(h->stateParameters + render->parameterOffset);
  const auto* block = guest::View<EffectStateBlock>(h->stateBlock);
  EXPECT_EQ(target->setter, block->setRenderState);
  EXPECT_EQ(target->argument, 72u);
  EXPECT_EQ(guest::LoadF32(h->localData + 16 * (render->source & 0x7FFFFFFF)), 6.0f);
  const auto* sampler = guest::View<EffectAssignment>(pass->assignments[1] + 8);
  EXPECT_EQ(guest::View<EffectStateParameter>(h->stateParameters + sampler->parameterOffset)->argument, (5u << 8) | 0);
  EXPECT_EQ(guest::Load32(h->localData + 16 * sampler->source), 2u);
  EXPECT_NE(block->setRenderState, 0u);
  EXPECT_EQ(block->device, device);

  // Parameters: three local, one shared through the pool.
  EXPECT_EQ(h->parameterCount, 4u);
  EXPECT_EQ(h->localCount, 3u);
  const u32 tint = guest::Load32(h->parameterHandles + 4);
  EXPECT_EQ(tint & 1, 1u) << "local";
  EXPECT_EQ(tint >> 18, 1u);
  EXPECT_EQ((tint >> 1) & 7, 1u) << "dirty bit 1 of byte 0";
  EXPECT_EQ((tint >> 4) & 0x3FFF, 0u);
  const auto* tint_record = guest::View<EffectParameterRecord>(h->localParameters + 8);
  EXPECT_EQ(tint_record->registerIndex, 0x8002u);
  EXPECT_EQ(tint_record->dataUnit, 4u) << "after the 4 units of WorldViewProj";
  EXPECT_EQ(tint_record->wordCount, 4u);
  EXPECT_EQ(Text(guest::Load32(h->localNames + 4)), "Tint");
  EXPECT_EQ(guest::Load32(h->localTypeWords), (3u << 2) | (3u << 7) | (3u << 17) | (3u << 28));
  const u32 fog = guest::Load32(h->parameterHandles + 12);
  EXPECT_EQ(fog & 1, 0u) << "shared";
  // The pool's first parameter takes entry 1: its handle is not 0, which means none.
  EXPECT_EQ(fog >> 18, 1u);
  EXPECT_EQ((fog >> 1) & 7, 1u);
  EXPECT_EQ(Text(guest::Load32(h->parameterNames + 12)), "FogColour");
  EXPECT_EQ(guest::View<EffectPoolHeader>(pool)->count, 2u);
  EXPECT_EQ(guest::View<EffectPoolHeader>(pool)->refCount, 2u) << "the effect holds the pool";

  // The framework's tables.
  EXPECT_EQ(guest::Load8(EffectDirtyFlagTableAddress() + 3), 8u);
  EXPECT_EQ(guest::Load32(EffectRenderStateTableAddress() + 8 * 15 + 4), 60u);
  EXPECT_EQ(guest::Load32(h->stateBlock + 64 + guest::Load32(EffectRenderStateTableAddress() + 8 * 15)),
            u32{block->applyRenderState});

  // A second effect in the same pool shares the parameter.
  u32 second = 0;
  ASSERT_EQ(Create(device, BuildEffect(SampleEffectDescription()), pool, &second), 0u);
  EXPECT_EQ(guest::View<EffectPoolHeader>(pool)->count, 2u);
  EXPECT_EQ(guest::Load32(guest::View<EffectHeader>(second)->parameterHandles + 12), fog);
  EXPECT_EQ(Effect_Release(second), 0u);
  EXPECT_EQ(Effect_Release(effect), 0u);
  EXPECT_EQ(guest::View<EffectPoolHeader>(pool)->refCount, 1u);
  EffectPool_Release(pool);
  testing_support::LogCapture log;
  EXPECT_EQ(Effect_Release(effect), 0u) << "dead";
  EffectPool_Release(pool);
  EXPECT_EQ(log.Messages("gfx").size(), 2u);
}

TEST_F(EffectTest, DataCutAnywhereIsRefused) {
  const u32 device = MakeDevice();
  const std::vector<u8> bytes = BuildEffect(SampleEffectDescription());
  const u32 data = PutBytes(bytes);
  const u32 out = Put({0});
  testing_support::LogCapture log;
  for (u32 size = 0; size < bytes.size(); ++size) {
    guest::Store32(out, 0xEEEEEEEE);
    EXPECT_GE(Effect_CreateFromMemory(device, data, size, 0, out), 0x80000000u) << size;
    EXPECT_EQ(guest::Load32(out), 0u) << size;
  }
  EXPECT_EQ(Effect_CreateFromMemory(device, data, static_cast<u32>(bytes.size()), 0, out), 0u);
}

TEST_F(EffectTest, BadCountsOffsetsAndNamesAreRefused) {
  const u32 device = MakeDevice();
  const std::vector<u8> good = BuildEffect(SampleEffectDescription());
  auto with = [&](size_t at, u32 value) {
    std::vector<u8> v = good;
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<u8>(value >> (24 - 8 * i));
    return v;
  };
  const u32 techniques = (good[20] << 24) | (good[21] << 16) | (good[22] << 8) | good[23];
  const u32 first_pass = (good[techniques + 8] << 24) | (good[techniques + 9] << 16) | (good[techniques + 10] << 8) |
                         good[techniques + 11];
  const u32 first_assignment = (good[first_pass + 16] << 24) | (good[first_pass + 17] << 16) |
                               (good[first_pass + 18] << 8) | good[first_pass + 19];
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  const std::vector<Case> cases = {
      {"no techniques", with(4, 0)},
      {"huge technique count", with(4, 0xFFFFFFFF)},
      {"huge parameter count", with(8, 0x10000000)},
      {"strings past the end", with(16, 0xFFFFFF00)},
      {"strings offset past the end", with(12, 0x7FFFFFFF)},
      {"techniques offset wraps", with(20, 0xFFFFFFF8)},
      {"parameter name outside the strings", with(32, 0x00100000)},
      {"parameter of no words", with(32 + 24, 0)},
      {"parameter past register 255", with(32 + 20, 253)},
      {"parameter rows 5", with(32 + 12, 5)},
      {"pass count past the data", with(techniques + 4, 1000)},
      {"pass offset past the data", with(techniques + 8, 0xFFFFFFF0)},
      {"assignment count past the data", with(first_pass + 12, 0x00FFFFFF)},
      {"assignment of an unknown kind", with(first_assignment, 7)},
      {"render state past the table", with(first_assignment + 8, 512)},
      {"sampler past 31", with(first_assignment + 16 * 2 + 4, 32)},
  };
  testing_support::LogCapture log;
  for (const Case& c : cases) {
    u32 effect = 0xEEEEEEEE;
    EXPECT_GE(Create(device, c.bytes, 0, &effect), 0x80000000u) << c.name;
    EXPECT_EQ(effect, 0u) << c.name;
  }
  EXPECT_EQ(log.Messages("gfx").size(), cases.size());
}

TEST_F(EffectTest, AnUnknownBlobGivesTheDefaultEffectLoggedOnce) {
  const u32 device = MakeDevice();
  testing_support::LogCapture log;
  const std::vector<u8> blob = {0x10, 0x2A, 0x11, 0x00, 0xFF, 0xFE, 0x00, 0x01, 0x55};
  u32 first = 0, second = 0;
  ASSERT_EQ(Create(device, blob, 0, &first), 0u);
  ASSERT_EQ(Create(device, blob, 0, &second), 0u);
  EXPECT_LE(log.Messages("gfx").size(), 1u) << "logged once per run";
  const EffectHeader* h = guest::View<EffectHeader>(first);
  ASSERT_EQ(h->techniqueCount, 1u + HostEffectManifest().size());
  EXPECT_EQ(h->parameterCount, 0u);
  const u32 technique = guest::Load32(h->techniqueTable);
  EXPECT_EQ(Text(guest::Load32(technique)), "Default");
  EXPECT_EQ(guest::Load32(technique + 4), 1u);
  const auto* pass = guest::View<EffectPassRecord>(guest::Load32(technique + 16));
  EXPECT_EQ(pass->assignmentCounts[0] + pass->assignmentCounts[1], 0u);
  // Then the manifest's techniques, each pass with its host program names.
  for (size_t t = 0; t < HostEffectManifest().size(); ++t) {
    const HostTechnique& wanted = HostEffectManifest()[t];
    const u32 record = guest::Load32(h->techniqueTable + 4 * static_cast<u32>(t + 1));
    EXPECT_EQ(Text(guest::Load32(record)), wanted.name);
    ASSERT_EQ(guest::Load32(record + 4), wanted.passes.size()) << wanted.name;
    for (size_t i = 0; i < wanted.passes.size(); ++i) {
      const auto* p = guest::View<EffectPassRecord>(guest::Load32(record + 16 + 4 * static_cast<u32>(i)));
      const auto* shaders = guest::View<EffectShaderRecord>(p->shaderRecord);
      EXPECT_EQ(Text(shaders->vertexProgram), wanted.passes[i].vertex);
      EXPECT_EQ(Text(shaders->pixelProgram), wanted.passes[i].pixel);
    }
  }
  Effect_Commit(first);  // nothing to send
}

TEST_F(EffectTest, CommitSendsDirtyParametersAndStatesAndClearsThem) {
  const u32 device = MakeDevice();
  u32 pool_out = Put({0});
  ASSERT_EQ(EffectPool_Create(pool_out), 0u);
  const u32 pool = guest::Load32(pool_out);
  u32 effect = 0;
  ASSERT_EQ(Create(device, BuildEffect(SampleEffectDescription()), pool, &effect), 0u);
  EffectHeader* h = guest::View<EffectHeader>(effect);

  // Set "Tint" (local, pixel register 2) and "FogColour" (shared, vertex register 8) as the
  // parameter operations do: value into the data unit, flag into the dirty byte.
  const u32 tint = guest::Load32(h->parameterHandles + 4);
  const auto* tint_record = guest::View<EffectParameterRecord>(h->localParameters + 8 * (tint >> 18));
  const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (u32 c = 0; c < 4; ++c) guest::StoreF32(h->localData + 16 * tint_record->dataUnit + 4 * c, value[c]);
  const u32 flag = guest::Load8(EffectDirtyFlagTableAddress() + ((tint >> 1) & 7));
  guest::Store8(h->localDirty + ((tint >> 4) & 0x3FFF), static_cast<u8>(flag));
  const u32 fog = guest::Load32(h->parameterHandles + 12);
  const EffectPoolHeader* p = guest::View<EffectPoolHeader>(pool);
  const auto* fog_record = guest::View<EffectParameterRecord>(p->parameters + 8 * (fog >> 18));
  guest::StoreF32(p->data + 16 * fog_record->dataUnit, 9.0f);
  guest::Store8(p->dirty + ((fog >> 4) & 0x3FFF), guest::Load8(EffectDirtyFlagTableAddress() + ((fog >> 1) & 7)));

  // A pass's state assignments through their setters, then the masks marked, as a pass begin does.
  const u32 main = guest::Load32(h->techniqueTable);
  const auto* pass = guest::View<EffectPassRecord>(guest::Load32(main + 16));
  for (u32 list = 0; list < 2; ++list) {
    for (u32 i = 0; i < pass->assignmentCounts[list]; ++i) {
      const auto* a = guest::View<EffectAssignment>(pass->assignments[list] + 8 * i);
      const auto* target = guest::View<EffectStateParameter>(h->stateParameters + a->parameterOffset);
      const u32 at = h->localData + 16 * a->source;
      const u32 v = list == 0 ? static_cast<u32>(guest::LoadF32(at)) : guest::Load32(at);
      guest::Call<void>(target->setter, u32{h->stateBlock}, v, u32{target->argument});
    }
  }
  h->renderStateDirty[0] = pass->renderStateMask[0];
  for (u32 k = 0; k < 8; ++k) {
    h->samplerStateDirty[k][0] = pass->samplerMasks[k][0];
    h->samplerStateDirty[k][1] = pass->samplerMasks[k][1];
  }
  h->currentTechnique = main;
  h->dirtyState = 3;
  Effect_SetPassShaders(h->stateBlock, pass->shaderRecord);
  guest::View<graphics::GfxDeviceHeader>(device)->pixelFloatDirty = 0;
  Effect_Commit(effect);

  f32 reg[4];
  ASSERT_TRUE(graphics::GetPixelFloatConstant(device, 2, reg));
  EXPECT_EQ(reg[2], 0.75f);
  EXPECT_EQ(u64{guest::View<graphics::GfxDeviceHeader>(device)->pixelFloatDirty}, 1ull << 63);
  ASSERT_TRUE(graphics::GetVertexFloatConstant(device, 8, reg));
  EXPECT_EQ(reg[0], 9.0f);
  EXPECT_EQ(graphics::GfxDevice::GetRenderState(device, 60), 1u);
  EXPECT_EQ(graphics::GfxDevice::GetRenderState(device, 72), 6u);
  EXPECT_EQ(graphics::GfxDevice::GetSamplerState(device, 0, 16), 1u);
  EXPECT_EQ(graphics::GfxDevice::GetSamplerState(device, 5, 0), 2u);
  EXPECT_EQ(guest::Load8(h->localDirty), 0u);
  EXPECT_EQ(h->dirtyState, 0u);
  EXPECT_EQ(u64{h->renderStateDirty[0]}, 0u);

  const auto frame = testing_support::ParseGraphicsTrace(trace_->Text()).at(0);
  EXPECT_EQ(frame.Named("SetVertexShader").at(0).Arg("program"), "\"MainVS\"");
  EXPECT_EQ(frame.Named("SetPixelShader").at(0).Arg("program"), "\"MainPS\"");
  // A second commit sends nothing new.
  const size_t events = frame.events.size();
  Effect_Commit(effect);
  EXPECT_EQ(testing_support::ParseGraphicsTrace(trace_->Text()).at(0).events.size(), events);
}

}  // namespace
}  // namespace console::gfxutil
