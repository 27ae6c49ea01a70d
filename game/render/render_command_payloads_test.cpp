#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/graphics/device.h"
#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_test_support.h"
#include "game/render/render_thread.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/log_capture.h"

namespace game {

namespace {
std::vector<u8> routineBytes;
u32 routineCalls = 0;
}  // namespace

void PayloadTestRoutine(u32 data) {
  ++routineCalls;
  routineBytes.assign(guest::HostAddress(data), guest::HostAddress(data) + 17);
}
GUEST_FUNCTION_AUTO(PayloadTestRoutine);

namespace {

namespace gfx = console::graphics;
using Q = RenderCommandQueue;

class RenderCommandPayloadTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    // The device's initial states belong to no frame here.
    trace_->ClearFrames();
    queue_ = MakeQueue(kUnits);
    RenderCommandQueue::ResetLists(queue_);
    routineCalls = 0;
    routineBytes.clear();
  }

  static constexpr u32 kUnits = 1024;

  u32 Device() const { return guest::View<Renderer>(renderer_)->device; }
  RenderCommandList* List() const { return RecordList(queue_, 0); }
  u32 WritePosition() const { return List()->writePosition; }
  u32 CommandAt(u32 unit) const { return List()->base + unit * 16; }

  // The frame boundary: what was recorded is replayed on this thread, which holds the device.
  void Replay() {
    RenderCommandQueue::AdvanceFrame(queue_);
    RenderCommandQueue::ResetLists(queue_);
    RenderCommandQueue::Replay(queue_);
  }

  // A command built word by word, for the ids that have no recorder.
  static void RecordRaw(const std::vector<u32>& words) {
    guest::StackFrame frame;
    const u32 units = static_cast<u32>((words.size() * 4 + 15) / 16);
    const u32 buffer = frame.Alloc(units * 16);
    for (size_t i = 0; i < words.size(); ++i) guest::Store32(buffer + 4 * static_cast<u32>(i), words[i]);
    guest::Store32(buffer + 8, units - 1);
    const u32 queue = *RenderCommandQueueInstance;
    const u32 space = RenderCommandQueue::BeginCommand(queue, buffer);
    ASSERT_NE(space, 0u);
    std::memcpy(guest::HostAddress(space), guest::HostAddress(buffer), units * 16);
    RenderCommandQueue::EndCommand(queue, buffer);
  }
  static u32 F(f32 v) { return std::bit_cast<u32>(v); }

  // count float4 values 1, 2, 3, ... in console memory.
  static u32 Floats(u32 count, f32 first = 1.0f) {
    const u32 source = OperatorNew(count * 16);
    for (u32 i = 0; i < count * 4; ++i) guest::StoreF32(source + 4 * i, first + static_cast<f32>(i));
    return source;
  }
  static u32 Words(const std::vector<u32>& words) {
    const u32 source = OperatorNew(static_cast<u32>(words.size() * 4 + 4));
    for (size_t i = 0; i < words.size(); ++i) guest::Store32(source + 4 * static_cast<u32>(i), words[i]);
    return source;
  }
  static u32 Handle(u32 id, u32 object) { return Words({id, object}); }

  std::vector<f32> VertexConstant(u32 reg) const {
    f32 v[4] = {};
    EXPECT_TRUE(gfx::GetVertexFloatConstant(Device(), reg, v));
    return {v[0], v[1], v[2], v[3]};
  }
  std::vector<f32> PixelConstant(u32 reg) const {
    f32 v[4] = {};
    EXPECT_TRUE(gfx::GetPixelFloatConstant(Device(), reg, v));
    return {v[0], v[1], v[2], v[3]};
  }

  u32 renderer_ = 0;
  u32 queue_ = 0;
};

TEST_F(RenderCommandPayloadTest, EachRecorderTakesItsUnitsAndSaysSoInItsHeader) {
  const u32 floats = Floats(8);
  const u32 words = Words({1, 0, 1, 1, 0, 1, 1, 1});
  const u32 bytes = Floats(8);
  const u32 handle = Handle(0x10001, 0x1234);
  const u32 rect = Words({1, 2, 3, 4, 5, 6});
  struct Case {
    const char* name;
    std::function<void()> record;
    u32 id, headerUnits, occupied;
  };
  const std::vector<Case> cases = {
      {"3", [] { Q::Push3(0, 40, 1); }, 3, 1, 2},
      {"4", [] { Q::Push4(0, 1, 0, 2); }, 4, 1, 2},
      {"5", [&] { Q::Push5(0, handle); }, 5, 1, 2},
      {"5 for a declaration", [&] { RecordSetVertexDeclaration(handle); }, 5, 1, 2},
      {"6", [&] { Q::Push6(0, handle, 1, 2, 3); }, 6, 2, 3},
      {"8", [&] { Q::Push8(0, handle, 1, 2, 3); }, 8, 2, 3},
      {"9", [&] { Q::Push9(0, handle); }, 9, 1, 2},
      {"12", [] { Q::Push12(0, 0); }, 12, 2, 3},
      {"14 says 2 and moves 3", [] { Q::Push14(0, 0, 0, 0, 16); }, 14, 2, 3},
      {"15", [] { Q::Push15(0, 6, 0, 0, 2); }, 15, 1, 2},
      {"18 with 4 x 20 bytes", [&] { Q::Push18(0, 13, 4, 20, bytes); }, 18, 6, 7},
      {"18 with 4 x 24 bytes", [&] { Q::Push18(0, 13, 4, 24, bytes); }, 18, 7, 8},
      {"19 with 3", [&] { Q::Push19(0, 0, floats, 3); }, 19, 4, 5},
      {"25 with 3", [&] { Q::Push25(0, 0, words, 3); }, 25, 4, 5},
      {"26 with 5", [&] { Q::Push26(0, 0, floats, 5); }, 26, 6, 7},
      {"32 with 8", [&] { Q::Push32(0, 0, words, 8); }, 32, 9, 10},
      {"33", [&] { Q::Push33(0, rect); }, 33, 2, 3},
      {"34", [&] { Q::Push34(0, handle, 7); }, 34, 1, 2},
      {"35", [] { Q::Push35(0, 0, 1); }, 35, 1, 2},
      {"38 is a header", [] { Q::Push38(0); }, 38, 0, 1},
      {"43", [] { Q::Push43(0, 0); }, 43, 2, 3},
      {"52", [] { Q::Push52(0, 0, 0, 0x3F, 0, 1.0f, 0); }, 52, 2, 3},
      {"53", [] { Q::Push53(0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 0); }, 53, 3, 4},
      {"56 with 17 bytes", [&] { Q::Push56(0, guest::FunctionAddress(&PayloadTestRoutine), bytes, 17); }, 56, 3, 4},
      {"56 with 64 bytes", [&] { Q::Push56(0, guest::FunctionAddress(&PayloadTestRoutine), bytes, 64); }, 56, 5, 6},
      {"56 with none", [&] { Q::Push56(0, guest::FunctionAddress(&PayloadTestRoutine), bytes, 0); }, 56, 1, 2},
      {"60", [] { Q::Push60(0, 0, 48, 80); }, 60, 1, 2},
      {"63", [] { Q::Push63(0, 1, 2); }, 63, 1, 2},
      {"64", [&] { Q::Push64(0, rect); }, 64, 1, 2},
      {"65", [] { Q::Push65(0); }, 65, 0, 1},
  };
  for (const Case& c : cases) {
    const u32 before = WritePosition();
    c.record();
    EXPECT_EQ(WritePosition() - before, c.occupied) << c.name;
    EXPECT_EQ(guest::Load32(CommandAt(before)), c.id) << c.name;
    EXPECT_EQ(guest::Load32(CommandAt(before) + 4), 0u) << c.name;
    EXPECT_EQ(guest::Load32(CommandAt(before) + 8), c.headerUnits) << c.name;
  }
  EXPECT_EQ(List()->commandCounts[0], cases.size());
}

TEST_F(RenderCommandPayloadTest, EffectPassCommandsStoreTheirWordsInTheirOwnOrdersAndDecodeAlike) {
  const u32 handle = Handle(0x30001, 0x5000);
  Q::Push6(0, handle, 1, 2, 3);
  Q::Push8(0, handle, 1, 2, 3);
  // Later changes of the handle do not reach the commands.
  guest::Store32(handle + 4, 0x6000);
  const u32 six = CommandAt(0), eight = CommandAt(3);
  EXPECT_EQ((std::vector<u32>{guest::Load32(six + 16), guest::Load32(six + 20), guest::Load32(six + 24),
                              guest::Load32(six + 28), guest::Load32(six + 32)}),
            (std::vector<u32>{0x30001, 0x5000, 1, 3, 2}));
  EXPECT_EQ((std::vector<u32>{guest::Load32(eight + 24), guest::Load32(eight + 28), guest::Load32(eight + 32)}),
            (std::vector<u32>{3, 2, 1}));
  for (const EffectPassArguments& a : {DecodeEffectPassByIndex(six), DecodeEffectPassByName(eight)}) {
    EXPECT_EQ((std::vector<u32>{a.object, a.a, a.b, a.c}), (std::vector<u32>{0x5000, 1, 2, 3}));
  }
}

TEST_F(RenderCommandPayloadTest, FloatConstantRunsSendTheDirtyBitsOfTheirRegisterGroups) {
  const u32 floats = Floats(8);
  struct Case {
    u32 first, count;
    const char* mask;
  };
  const std::vector<Case> cases = {
      {0, 1, "0x8000000000000000"},    // bit 63
      {4, 8, "0x6000000000000000"},    // bits 62 and 61
      {3, 2, "0xc000000000000000"},    // bits 63 and 62
      {252, 4, "0x0000000000000001"},  // the last group
  };
  for (const Case& c : cases) Q::Push19(0, c.first, floats, c.count);
  for (const Case& c : cases) Q::Push26(0, c.first, floats, c.count);
  Replay();
  const auto vertex = Events("SetVertexFloatConstants");
  const auto pixel = Events("SetPixelFloatConstants");
  ASSERT_EQ(vertex.size(), cases.size());
  ASSERT_EQ(pixel.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(vertex[i].Arg("mask"), cases[i].mask) << i;
    EXPECT_EQ(pixel[i].Arg("mask"), cases[i].mask) << i;
  }
  EXPECT_EQ(VertexConstant(4), (std::vector<f32>{5, 6, 7, 8}));  // the later run over it
  EXPECT_EQ(PixelConstant(11), (std::vector<f32>{29, 30, 31, 32}));
}

TEST_F(RenderCommandPayloadTest, RegistersFromTwoHundredFiftySixOnAreNotThere) {
  const u32 floats = Floats(8);
  // A run is cut at register 255; a run that starts beyond it, or holds nothing, records nothing.
  Q::Push19(0, 254, floats, 4);
  EXPECT_EQ(guest::Load32(CommandAt(0) + 8), 3u);
  EXPECT_EQ(guest::Load32(CommandAt(0) + 20), 2u);
  const u32 position = WritePosition();
  Q::Push19(0, 256, floats, 1);
  Q::Push26(0, 300, floats, 2);
  Q::Push19(0, 0, floats, 0);
  Q::Push26(0, 0, floats, 0);
  Q::Push25(0, 0, floats, 0);
  Q::Push32(0, 0, floats, 0);
  EXPECT_EQ(WritePosition(), position);
  // Commands of those shapes that reach the replay all the same send nothing and change nothing.
  RecordRaw({19, 0, 0, 0, 256, 1, 0, 0, F(9), F(9), F(9), F(9)});
  RecordRaw({20, 0, 0, 0, 256, 0, 0, 0, F(9), 0, 0, 0});
  RecordRaw({31, 0, 0, 0, 400, 0, 0, 0, F(9), F(9), F(9), 0});
  RecordRaw({25, 0, 0, 0, 0, 0, 0, 0});
  Replay();
  const auto sent = Events("SetVertexFloatConstants");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Arg("first"), "254");
  EXPECT_EQ(sent[0].Arg("count"), "2");
  EXPECT_TRUE(Events("SetPixelFloatConstants").empty());
  EXPECT_TRUE(Events("SetVertexBooleanConstants").empty());
}

TEST_F(RenderCommandPayloadTest, ComponentCommandsChangeTheirShadowEntryAndSendAllOfIt) {
  // Vertex ids 20-24 and pixel ids 27-31: x, y, z, w, then x, y and z together.
  struct Case {
    u32 id;
    std::vector<f32> expected;
  };
  for (bool pixel : {false, true}) {
    FloatConstantShadow* shadow = pixel ? ShadowPixelFloatConstants.ptr() : ShadowVertexFloatConstants.ptr();
    const u32 base = pixel ? 27 : 20;
    const std::vector<Case> cases = {{base, {9, 2, 3, 4}},
                                     {base + 1, {1, 9, 3, 4}},
                                     {base + 2, {1, 2, 9, 4}},
                                     {base + 3, {1, 2, 3, 9}},
                                     {base + 4, {7, 8, 9, 4}}};
    for (const Case& c : cases) {
      const u32 reg = 10 + c.id;
      for (u32 k = 0; k < 4; ++k) shadow->entries[reg][k] = static_cast<f32>(k + 1);
      RecordRaw({c.id, 0, 0, 0, reg, 0, 0, 0, F(c.id == base + 4 ? 7.0f : 9.0f), F(8), F(9), F(5)});
    }
    Replay();
    for (const Case& c : cases) {
      const u32 reg = 10 + c.id;
      EXPECT_EQ(pixel ? PixelConstant(reg) : VertexConstant(reg), c.expected) << c.id;
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(static_cast<f32>(shadow->entries[reg][k]), c.expected[k]) << c.id;
    }
  }
  // A component command after a whole run on the same register sends the shadow, not the run.
  for (u32 k = 0; k < 4; ++k) ShadowVertexFloatConstants->entries[40][k] = static_cast<f32>(10 + k);
  Q::Push19(0, 40, Floats(1, 50.0f), 1);
  RecordRaw({20, 0, 0, 0, 40, 0, 0, 0, F(1), 0, 0, 0});
  Replay();
  EXPECT_EQ(VertexConstant(40), (std::vector<f32>{1, 11, 12, 13}));
  const auto sent = Events("SetVertexFloatConstants");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().Arg("mask"), "0x0020000000000000");  // group 10 alone
}

TEST_F(RenderCommandPayloadTest, StreamAndSamplerCommandsMarkTheirFetchSlots) {
  gfx::GfxDeviceHeader* h = guest::View<gfx::GfxDeviceHeader>(Device());
  for (u32 stream : {0u, 1u, 2u, 3u, 15u}) {
    h->fetchDirty = 0;
    RecordRaw({14, 0, 2, 0, stream, 0, 0, 16, 0, 0, 0, 0});
    Replay();
    const u32 slot = (((95 - stream) * 21846) >> 16) + 32;
    EXPECT_NE(u64{h->fetchDirty} & (1ull << (63 - slot)), 0u) << stream;
  }
  for (u32 sampler : {0u, 5u, 15u}) {
    h->fetchDirty = 0;
    Q::Push35(0, 0, sampler);
    Replay();
    EXPECT_EQ(u64{h->fetchDirty}, 1ull << (63 - (sampler + 32))) << sampler;
  }
}

TEST_F(RenderCommandPayloadTest, StateClearResolveAndTargetCommandsReachTheDevice) {
  Q::Push3(0, gfx::kRenderStateCullMode, 6);
  Q::Push4(0, 3, gfx::kSamplerAddressV, 2);
  Q::Push52(0, 0, 0, 0x3F, 0xFF102030, 0.5f, 7);
  guest::View<Renderer>(renderer_)->targetsChanged = 1;
  Q::Push38(0);
  Replay();
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(Device(), gfx::kRenderStateCullMode), 6u);
  EXPECT_EQ(gfx::GfxDevice::GetSamplerState(Device(), 3, gfx::kSamplerAddressV), 2u);
  const auto clears = Events("Clear");
  ASSERT_FALSE(clears.empty());
  EXPECT_EQ(clears.back().Arg("flags"), "0x3f");
  EXPECT_EQ(clears.back().Arg("colour"), "0xff102030");
  EXPECT_EQ(guest::View<Renderer>(renderer_)->targetsChanged, 0u);
  const u32 bound = gfx::GfxDevice::GetRegisterShadow(Device(), 0);
  EXPECT_EQ(bound, guest::View<Renderer>(renderer_)->backBufferSurface);
  gfx::GfxResource_Release(bound);
}

TEST_F(RenderCommandPayloadTest, BuffersAreMadeIntoResultWordsAndReleasedOnce) {
  const u32 results = Words({0xAAAA, 0xBBBB});
  RecordRaw({41, 0, 1, 0, 64, 0, 1, results});
  RecordRaw({42, 0, 1, 0, 128, 0, results + 4, 0});
  Replay();
  const u32 indices = guest::Load32(results), vertices = guest::Load32(results + 4);
  EXPECT_TRUE(gfx::IsLiveResource(indices, gfx::ResourceKind::kIndexBuffer));
  EXPECT_TRUE(gfx::IsLiveResource(vertices, gfx::ResourceKind::kVertexBuffer));

  testing_support::LogCapture log;
  // 43 and 44 skip 0 and release what they hold; 49 releases through its word, empties the word,
  // and a second 49 on it finds nothing to release.
  Q::Push43(0, 0);
  Q::Push44(0, indices);
  Q::Push49(0, results + 4);
  Q::Push49(0, results + 4);
  Replay();
  EXPECT_FALSE(gfx::IsLiveResource(indices, gfx::ResourceKind::kIndexBuffer));
  EXPECT_FALSE(gfx::IsLiveResource(vertices, gfx::ResourceKind::kVertexBuffer));
  EXPECT_EQ(guest::Load32(results + 4), 0u);
  EXPECT_TRUE(log.Messages("gfx").empty());
}

TEST_F(RenderCommandPayloadTest, DeferredRoutinesRunWithTheirCopiedBytesOnlyWhenRegistered) {
  const u32 source = OperatorNew(32);
  for (u32 i = 0; i < 17; ++i) guest::Store8(source + i, static_cast<u8>(i + 1));
  Q::Push56(0, guest::FunctionAddress(&PayloadTestRoutine), source, 17);
  // The source may change once the recorder has returned.
  std::memset(guest::HostAddress(source), 0, 32);
  Q::Push56(0, 0x8200DEAD, source, 4);
  testing_support::LogCapture log;
  Replay();
  EXPECT_EQ(routineCalls, 1u);
  std::vector<u8> expected(17);
  for (u32 i = 0; i < 17; ++i) expected[i] = static_cast<u8>(i + 1);
  EXPECT_EQ(routineBytes, expected);
  EXPECT_TRUE(log.Has(spdlog::level::err, "render",
                      "Render replay: command 56 names 8200DEAD, which is no registered routine; skipped"));
}

TEST_F(RenderCommandPayloadTest, CommandsWithoutAListOrWithoutRoomAreDroppedAndCountedWithOneLineAFrame) {
  testing_support::LogCapture log;
  const u32 floats = Floats(64);
  // A thread of a slot without a list: nothing is written anywhere, command 63 included.
  guest::Store32(guest::View<RenderCommandQueue>(queue_)->slotLists, 0xFFFFFFFFu);
  const u64 withoutList = RenderCommandDrops(kDropsWithoutList);
  Q::Push63(0, 1, 2);
  Q::Push19(0, 0, floats, 1);
  Q::Push3(0, 40, 0);
  EXPECT_EQ(RenderCommandDrops(kDropsWithoutList) - withoutList, 3u);
  EXPECT_EQ(WritePosition(), 0u);
  guest::Store32(guest::View<RenderCommandQueue>(queue_)->slotLists, 0);

  // A full list: every recorder asks for its true size, the in-place ones too.
  List()->writePosition = kUnits - 4;
  const u64 full = RenderCommandDrops(0);
  Q::Push19(0, 0, floats, 3);                 // needs 5
  Q::Push18(0, 13, 4, 20, floats);            // needs 7
  Q::Push56(0, 0x82000000, floats, 64);       // needs 6
  Q::Push26(0, 0, floats, 0xFFFFFFF0u);       // cut to 256 registers, still far too many
  EXPECT_EQ(RenderCommandDrops(0) - full, 4u);
  EXPECT_EQ(WritePosition(), kUnits - 4);
  Q::Push19(0, 0, floats, 2);  // exactly fits
  EXPECT_EQ(WritePosition(), kUnits);

  size_t lines = 0;
  for (const auto& m : log.Messages("render")) lines += m.find("dropped") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1u);
  guest::View<RenderCommandQueue>(queue_)->frameCounter += 1;
  Q::Push3(0, 40, 0);
  lines = 0;
  for (const auto& m : log.Messages("render")) lines += m.find("dropped") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 2u);
}

TEST_F(RenderCommandPayloadTest, InlineVerticesAreCopiedAndDrawnThroughTheBoundDeclaration) {
  // Stream 0: three floats at 0, two floats at 12; then the end marker.
  const u32 elements = Words({0x00000000, 3, 0x00000000, 0x0000000C, 2, 0x00000100, 0xFF000000, 0, 0});
  const u32 declaration = gfx::CreateVertexDeclaration(elements);
  ASSERT_NE(declaration, 0u);
  const u32 object = Words({declaration});
  const u32 handle = Handle(1, object);
  const u32 vertices = Floats(5);
  Q::Push5(0, handle);
  Q::Push18(0, 13, 4, 20, vertices);
  std::memset(guest::HostAddress(vertices), 0, 80);
  Replay();
  const auto draws = Events("DrawVertices");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].Arg("vertices"), "4");
  EXPECT_EQ(draws[0].Arg("stride"), "20");
  gfx::GfxResource_Release(declaration);
}

TEST_F(RenderCommandPayloadTest, IndexedDrawsCountTheirIndicesFromThePrimitiveCount) {
  const u32 elements = Words({0x00000000, 3, 0x00000000, 0x0000000C, 2, 0x00000100, 0xFF000000, 0, 0});
  const u32 declaration = gfx::CreateVertexDeclaration(elements);
  const u32 vertices = gfx::CreateVertexBufferResource(20 * 8, 0, 0);
  const u32 indices = gfx::CreateIndexBufferResource(2 * 16, 0, 1, 0);
  ASSERT_NE(declaration, 0u);
  ASSERT_NE(vertices, 0u);
  ASSERT_NE(indices, 0u);
  Q::Push5(0, Handle(1, Words({declaration})));
  Q::Push14(0, 0, vertices, 0, 20);
  Q::Push12(0, indices);
  Q::Push15(0, gfx::kPrimitiveTriangleStrip, 0, 0, 2);  // a strip of 2 triangles: 4 indices
  Q::Push15(0, gfx::kPrimitiveTriangleList, 0, 0, 3);   // 9 indices
  Replay();
  const auto draws = Events("DrawIndexedVertices");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].Arg("indices"), "4");
  EXPECT_EQ(draws[1].Arg("indices"), "9");
  for (u32 resource : {declaration, vertices, indices}) gfx::GfxResource_Release(resource);
}

}  // namespace
}  // namespace game
