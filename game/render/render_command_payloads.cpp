// The payloads of the render commands that drawing code records: what each recorder writes on the
// calling thread's list and what its executor does with it on the render thread one frame later.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "console/graphics/device.h"
#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "game/app/game_main.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_command_queue.h"
#include "game/render/renderer.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/resolver.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(FloatConstantShadow, ShadowVertexFloatConstants, guest::kDataSegment);
GUEST_GLOBAL(FloatConstantShadow, ShadowPixelFloatConstants, guest::kDataSegment);

namespace {

namespace gfx = console::graphics;

constexpr u32 kUnit = kCommandUnitBytes;
constexpr u32 kRegisterCount = 256;

std::array<std::atomic<u64>, kDropsWithoutList + 1> drops{};
// The frame whose first drop was logged: one line a frame, the rest only counted. Frames are
// counted in console memory: a reset of it starts them again, so it forgets the logged frame too.
constexpr u32 kNoFrame = 0xFFFFFFFFu;
std::atomic<u32> loggedDropFrame{kNoFrame};

std::atomic<u32>& LoggedDropFrame() {
  static const bool hooked = [] {
    guest::AddResetHook([] { loggedDropFrame.store(kNoFrame, std::memory_order_relaxed); });
    return true;
  }();
  (void)hooked;
  return loggedDropFrame;
}

void CountDrop(u32 queue, u32 list, u32 id, u64 units) {
  u32 index = kDropsWithoutList;
  u32 frame = 0;
  if (queue != 0) {
    const RenderCommandQueue* q = guest::View<RenderCommandQueue>(queue);
    if (list != 0) index = std::min<u32>((list - q->recordLists) / sizeof(RenderCommandList), kDropsWithoutList);
    frame = RelaxedLoad(q->frameCounter);
  }
  drops[index].fetch_add(1, std::memory_order_relaxed);
  if (LoggedDropFrame().exchange(frame, std::memory_order_relaxed) != frame) {
    if (index == kDropsWithoutList) {
      zix::RenderLog().warn(
          "Render commands: command {} dropped, the thread has no list (further drops this frame counted only)", id);
    } else {
      zix::RenderLog().warn(
          "Render commands: command {} of {} units dropped, list {} is full (further drops this frame counted "
          "only)",
          id, units + 1, index);
    }
  }
}

// Where a command of `units` payload units goes on the calling thread's list, with its header
// written; 0 (the drop counted) without a list or without room for all of it.
struct Space {
  u32 p = 0;
  RenderCommandList* list = nullptr;
  explicit operator bool() const { return p != 0; }
};

Space Begin(u32 id, u64 units) {
  const u32 queue = *RenderCommandQueueInstance;
  const u32 list = queue != 0 ? RenderCommandQueue::ThreadList(queue) : 0;
  RenderCommandList* l = list != 0 ? guest::View<RenderCommandList>(list) : nullptr;
  if (l == nullptr || l->base == 0 || u64{l->writePosition} + units >= l->end) {
    CountDrop(queue, list, id, units);
    return {};
  }
  const u32 p = l->base + l->writePosition * kUnit;
  guest::Store32(p, id);
  guest::Store32(p + 4, 0);
  guest::Store32(p + 8, static_cast<u32>(units));
  return {p, l};
}

// Commits the command as EndCommand does, on the list Begin found rather than looking it up again.
void End(const Space& space) {
  const u32 r = guest::View<RenderCommandQueue>(*RenderCommandQueueInstance)->recordIndex;
  if (r < 3) space.list->commandCounts[r] += 1;
  space.list->writePosition += guest::Load32(space.p + 8) + 1;
}

// A command of one payload unit (or a bare header) from up to four payload words.
void Record(u32 id, u32 units, std::initializer_list<u32> words) {
  const Space space = Begin(id, units);
  if (!space) return;
  const u32 p = space.p;
  u32 at = p + 16;
  for (u32 w : words) {
    guest::Store32(at, w);
    at += 4;
  }
  End(space);
}

void RecordHandle(u32 id, u32 units, u32 handle, std::initializer_list<u32> words) {
  const Space space = Begin(id, units);
  if (!space) return;
  const u32 p = space.p;
  guest::Store32(p + 16, guest::Load32(handle));
  guest::Store32(p + 20, guest::Load32(handle + 4));
  u32 at = p + 24;
  for (u32 w : words) {
    guest::Store32(at, w);
    at += 4;
  }
  End(space);
}

// Commands 19 and 26: float4 registers, the run cut at the last register.
void RecordFloatConstants(u32 id, u32 first, u32 source, u32 count) {
  if (first >= kRegisterCount) return;
  count = std::min(count, kRegisterCount - first);
  if (count == 0) return;
  const Space space = Begin(id, u64{count} + 1);
  if (!space) return;
  const u32 p = space.p;
  DoNothing(0);
  guest::Store32(p + 16, first);
  guest::Store32(p + 20, count);
  std::memcpy(guest::HostAddress(p + 32), guest::HostAddress(source), size_t{count} * 16);
  End(space);
}

// Commands 25 and 32: one payload unit per boolean word, although only the words are written.
void RecordBooleanConstants(u32 id, u32 first, u32 words, u32 count) {
  if (count == 0) return;
  const Space space = Begin(id, u64{count} + 1);
  if (!space) return;
  const u32 p = space.p;
  DoNothing(0);
  guest::Store32(p + 16, first);
  guest::Store32(p + 20, count);
  std::memcpy(guest::HostAddress(p + 32), guest::HostAddress(words), size_t{count} * 4);
  End(space);
}

u32 Word(u32 command, u32 index) { return guest::Load32(command + 4 * index); }
f32 Float(u32 command, u32 index) { return guest::LoadF32(command + 4 * index); }

// Commands 19 and 26 on the render thread.
void SendFloatConstants(u32 command, bool pixel) {
  const u32 first = Word(command, 4);
  u32 count = Word(command, 5);
  // Registers from 256 on are not there.
  if (first >= kRegisterCount) return;
  count = std::min(count, kRegisterCount - first);
  const u64 mask = gfx::FloatConstantDirtyMask(first, count);
  if (pixel) {
    gfx::GfxDevice::SetPixelFloatConstants(RendererDevice(), first, command + 32, count, mask);
  } else {
    gfx::GfxDevice::SetVertexFloatConstants(RendererDevice(), first, command + 32, count, mask);
  }
}

// Commands 20-24 and 27-31: components of one shadow entry, then the whole entry to the device.
void SendShadowComponents(u32 command, bool pixel, u32 firstComponent, u32 components) {
  const u32 r = Word(command, 4);
  if (r >= kRegisterCount) {
    zix::RenderLog().error("Render replay: command {} for float register {} ignored (registers end at 255)",
                           Word(command, 0), r);
    return;
  }
  FloatConstantShadow* shadow = pixel ? ShadowPixelFloatConstants.ptr() : ShadowVertexFloatConstants.ptr();
  for (u32 i = 0; i < components; ++i) shadow->entries[r][firstComponent + i] = Float(command, 8 + i);
  const u32 entry = guest::AddressOf(&shadow->entries[r][0]);
  const u64 bit = 1ull << (63 - r / 4);
  if (pixel) {
    gfx::GfxDevice::SetPixelFloatConstants(RendererDevice(), r, entry, 1, bit);
  } else {
    gfx::GfxDevice::SetVertexFloatConstants(RendererDevice(), r, entry, 1, bit);
  }
}

void MarkFetchSlot(u32 device, u32 slot) {
  if (device == 0 || slot >= 64) return;
  guest::View<gfx::GfxDeviceHeader>(device)->fetchDirty |= 1ull << (63 - slot);
}

// Units a command of `bytes` inline bytes takes after its first payload unit.
u64 InlineUnits(u64 bytes) { return (bytes + 15) / 16 + 1; }

}  // namespace

u64 RenderCommandDrops(u32 list) { return drops[std::min(list, kDropsWithoutList)].load(std::memory_order_relaxed); }

// Recorders.

void RenderCommandQueue::Push3(u32, u32 state, u32 value) { Record(3, 1, {state, value}); }
void RenderCommandQueue::Push4(u32, u32 sampler, u32 state, u32 value) { Record(4, 1, {sampler, state, value}); }
void RenderCommandQueue::Push5(u32, u32 handle) { RecordHandle(5, 1, handle, {}); }
void RenderCommandQueue::Push6(u32, u32 handle, u32 a, u32 b, u32 c) { RecordHandle(6, 2, handle, {a, c, b}); }
void RenderCommandQueue::Push8(u32, u32 handle, u32 a, u32 b, u32 c) { RecordHandle(8, 2, handle, {c, b, a}); }
void RenderCommandQueue::Push9(u32, u32 handle) { RecordHandle(9, 1, handle, {}); }
void RenderCommandQueue::Push10(u32, u32 handle) { RecordHandle(10, 1, handle, {}); }
void RenderCommandQueue::Push12(u32, u32 indexBuffer) { Record(12, 2, {indexBuffer}); }
void RenderCommandQueue::Push14(u32, u32 stream, u32 buffer, u32 offset, u32 stride) {
  Record(14, 2, {stream, buffer, offset, stride});
}
void RenderCommandQueue::Push15(u32, u32 type, u32 baseVertex, u32 startIndex, u32 primitiveCount) {
  Record(15, 1, {type, baseVertex, startIndex, primitiveCount});
}

void RenderCommandQueue::Push18(u32, u32 type, u32 count, u32 stride, u32 vertices) {
  const u64 bytes = u64{count} * stride;
  const Space space = Begin(18, InlineUnits(bytes));
  if (!space) return;
  const u32 p = space.p;
  guest::Store32(p + 16, type);
  guest::Store32(p + 20, count);
  guest::Store32(p + 24, stride);
  std::memcpy(guest::HostAddress(p + 32), guest::HostAddress(vertices), static_cast<size_t>(bytes));
  End(space);
}

void RenderCommandQueue::Push19(u32, u32 first, u32 source, u32 count) { RecordFloatConstants(19, first, source, count); }
void RenderCommandQueue::Push25(u32, u32 first, u32 words, u32 count) { RecordBooleanConstants(25, first, words, count); }
void RenderCommandQueue::Push26(u32, u32 first, u32 source, u32 count) { RecordFloatConstants(26, first, source, count); }
void RenderCommandQueue::Push32(u32, u32 first, u32 words, u32 count) { RecordBooleanConstants(32, first, words, count); }

void RenderCommandQueue::Push33(u32, u32 viewport) {
  const Space space = Begin(33, 2);
  if (!space) return;
  const u32 p = space.p;
  std::memcpy(guest::HostAddress(p + 16), guest::HostAddress(viewport), 24);
  End(space);
}

void RenderCommandQueue::Push34(u32, u32 handle, u32 value) { RecordHandle(34, 1, handle, {value}); }
void RenderCommandQueue::Push35(u32, u32 texture, u32 sampler) { Record(35, 1, {texture, sampler}); }
void RenderCommandQueue::Push36(u32, u32 index, u32 surfaceWord) { Record(36, 1, {index, surfaceWord}); }
void RenderCommandQueue::Push37(u32, u32 index, u32 resultWord) { Record(37, 1, {index, resultWord}); }
void RenderCommandQueue::Push38(u32) { Record(38, 0, {}); }
void RenderCommandQueue::Push39(u32, u32 surfaceWord) { Record(39, 1, {surfaceWord}); }
void RenderCommandQueue::Push40(u32, u32 resultWord) { Record(40, 1, {resultWord}); }
void RenderCommandQueue::Push43(u32, u32 resource) { Record(43, 2, {resource}); }
void RenderCommandQueue::Push44(u32, u32 resource) { Record(44, 2, {resource}); }
void RenderCommandQueue::Push49(u32, u32 resourceWord) { Record(49, 1, {resourceWord}); }

void RenderCommandQueue::Push52(u32, u32 count, u32 rects, u32 flags, u32 colour, f32 depth, u32 stencil) {
  const Space space = Begin(52, 2);
  if (!space) return;
  const u32 p = space.p;
  guest::Store32(p + 16, count);
  guest::Store32(p + 20, rects);
  guest::Store32(p + 24, flags);
  guest::Store32(p + 28, colour);
  guest::StoreF32(p + 32, depth);
  guest::Store32(p + 36, stencil);
  End(space);
}

void RenderCommandQueue::Push53(u32, u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, f32 f, u32 s1, u32 s2) {
  const Space space = Begin(53, 3);
  if (!space) return;
  const u32 p = space.p;
  const u32 words[7] = {a1, a2, a3, a4, a5, a6, a7};
  for (u32 i = 0; i < 7; ++i) guest::Store32(p + 16 + 4 * i, words[i]);
  guest::StoreF32(p + 44, f);
  guest::Store32(p + 48, s1);
  guest::Store32(p + 52, s2);
  End(space);
}

void RenderCommandQueue::Push56(u32, u32 routine, u32 source, u32 size) {
  const Space space = Begin(56, InlineUnits(size));
  if (!space) return;
  const u32 p = space.p;
  guest::Store32(p + 16, routine);
  guest::Store32(p + 20, size);
  if (size != 0) std::memcpy(guest::HostAddress(p + 32), guest::HostAddress(source), size);
  End(space);
}

void RenderCommandQueue::Push60(u32, u32 a, u32 b, u32 c) { Record(60, 1, {a, b, c}); }
void RenderCommandQueue::Push63(u32, u32 a, u32 b) {
  const Space space = Begin(63, 1);
  if (!space) return;
  const u32 p = space.p;
  DoNothing(0);
  guest::Store32(p + 16, a);
  guest::Store32(p + 20, b);
  End(space);
}

void RecordSetVertexDeclaration(u32 handle) { RenderCommandQueue::Push5(0, handle); }

void RenderCommandQueue::Push64(u32, u32 rect) {
  Record(64, 1, {guest::Load32(rect), guest::Load32(rect + 4), guest::Load32(rect + 8), guest::Load32(rect + 12)});
}

void RenderCommandQueue::Push65(u32) { Record(65, 0, {}); }

// Executors.

void RenderCommandQueue::Execute3(u32 command) {
  gfx::GfxDevice::SetRenderState(RendererDevice(), Word(command, 4), Word(command, 5));
}

void ReplaySamplerState(u32 command) {
  gfx::GfxDevice::SetSamplerState(RendererDevice(), Word(command, 4), Word(command, 5), Word(command, 6));
}

void RenderCommandQueue::Execute14(u32 command) {
  const u32 device = RendererDevice();
  const u32 stream = Word(command, 4);
  gfx::GfxDevice::SetStreamSource(device, stream, Word(command, 5), Word(command, 6), Word(command, 7));
  // Vertex fetches share the fetch slots with the samplers, three to a slot from the top.
  if (stream <= 95) MarkFetchSlot(device, (((95 - stream) * 21846) >> 16) + 32);
}

void RenderCommandQueue::Execute15(u32 command) {
  const u32 type = Word(command, 4);
  const u32 indices = gfx::IndexCountForPrimitives(type, Word(command, 7));
  gfx::GfxDevice::DrawIndexedVertices(RendererDevice(), type, static_cast<s32>(Word(command, 5)), Word(command, 6),
                                      indices);
}

void ReplayInlineVertices(u32 command) {
  const u32 count = Word(command, 5), stride = Word(command, 6);
  const u64 bytes = u64{count} * stride;
  // The vertices must lie inside the command itself.
  if (InlineUnits(bytes) > Word(command, 2)) {
    zix::RenderLog().error("Render replay: command 18 of {} units cannot hold {} vertices of {} bytes; skipped",
                           Word(command, 2), count, stride);
    return;
  }
  const u32 device = RendererDevice();
  const u32 target = gfx::GfxDevice::BeginVertices(device, Word(command, 4), count, stride);
  if (target == 0) return;
  std::memcpy(guest::HostAddress(target), guest::HostAddress(command + 32), static_cast<size_t>(bytes));
  gfx::GfxDevice::EndVertices(device);
}

void RenderCommandQueue::Execute19(u32 command) { SendFloatConstants(command, false); }
void RenderCommandQueue::Execute20(u32 command) { SendShadowComponents(command, false, 0, 1); }
void RenderCommandQueue::Execute21(u32 command) { SendShadowComponents(command, false, 1, 1); }
void RenderCommandQueue::Execute22(u32 command) { SendShadowComponents(command, false, 2, 1); }
void RenderCommandQueue::Execute23(u32 command) { SendShadowComponents(command, false, 3, 1); }
void RenderCommandQueue::Execute24(u32 command) { SendShadowComponents(command, false, 0, 3); }

void RenderCommandQueue::Execute25(u32 command) {
  // The runtime's boolean setter takes the first value before it looks at the count.
  if (Word(command, 5) == 0) return;
  gfx::GfxDevice::SetVertexBooleanConstants(RendererDevice(), Word(command, 4), command + 32, Word(command, 5));
}

void RenderCommandQueue::Execute26(u32 command) { SendFloatConstants(command, true); }
void RenderCommandQueue::Execute27(u32 command) { SendShadowComponents(command, true, 0, 1); }
void RenderCommandQueue::Execute28(u32 command) { SendShadowComponents(command, true, 1, 1); }
void RenderCommandQueue::Execute29(u32 command) { SendShadowComponents(command, true, 2, 1); }
void RenderCommandQueue::Execute30(u32 command) { SendShadowComponents(command, true, 3, 1); }
void RenderCommandQueue::Execute31(u32 command) { SendShadowComponents(command, true, 0, 3); }

void RenderCommandQueue::Execute32(u32 command) {
  if (Word(command, 5) == 0) return;
  gfx::GfxDevice::SetPixelBooleanConstants(RendererDevice(), Word(command, 4), command + 32, Word(command, 5));
}

void RenderCommandQueue::Execute35(u32 command) {
  const u32 device = RendererDevice();
  const u32 sampler = Word(command, 5);
  gfx::GfxDevice::SetTexture(device, sampler, Word(command, 4));
  if (sampler < 32) MarkFetchSlot(device, sampler + 32);
}

void RenderCommandQueue::Execute38(u32) {
  const u32 renderer = *RendererInstance;
  const u32 device = RendererDevice();
  gfx::GfxDevice::SetRegisterShadow(device, 0, guest::View<Renderer>(renderer)->backBufferSurface);
  gfx::GfxDevice::SetBoundSurface(device, guest::View<Renderer>(renderer)->depthSurface);
  RelaxedStore(guest::View<Renderer>(renderer)->targetsChanged, 0u);
}

void RenderCommandQueue::Execute41(u32 command) {
  const u32 result = Word(command, 7);
  const u32 buffer = gfx::CreateIndexBufferResource(Word(command, 4), Word(command, 5), Word(command, 6), 0);
  if (result != 0) guest::Store32(result, buffer);
}

void RenderCommandQueue::Execute42(u32 command) {
  const u32 result = Word(command, 6);
  const u32 buffer = gfx::CreateVertexBufferResource(Word(command, 4), Word(command, 5), 0);
  if (result != 0) guest::Store32(result, buffer);
}

void RenderCommandQueue::Execute49(u32 command) {
  const u32 word = Word(command, 4);
  if (word == 0) return;
  // An empty word is skipped, and the word is emptied once its reference is dropped, so that a
  // second command 49 on it releases nothing.
  if (const u32 resource = guest::Load32(word)) {
    gfx::GfxResource_Release(resource);
    guest::Store32(word, 0);
  }
}

void RenderCommandQueue::Execute52(u32 command) {
  gfx::GfxDevice::Clear(RendererDevice(), Word(command, 4), Word(command, 5), Word(command, 6), Word(command, 7),
                        Float(command, 8), Word(command, 9), 0);
}

void RenderCommandQueue::Execute53(u32 command) {
  gfx::GfxDevice::ForwardCall(RendererDevice(), Word(command, 4), Word(command, 5), Word(command, 6), Word(command, 7),
                              Word(command, 8), Word(command, 9), Word(command, 10), Float(command, 11),
                              Word(command, 12), Word(command, 13));
}

void RenderCommandQueue::Execute56(u32 command) {
  const u32 routine = Word(command, 4), size = Word(command, 5);
  if (InlineUnits(size) > Word(command, 2)) {
    zix::RenderLog().error("Render replay: command 56 of {} units cannot hold {} bytes; skipped", Word(command, 2),
                           size);
    return;
  }
  if (zix::ResolveIndirectFunction(routine) == nullptr) {
    zix::RenderLog().error("Render replay: command 56 names {:08X}, which is no registered routine; skipped", routine);
    return;
  }
  guest::Call<void>(routine, command + 32);
}

void ReplayDeviceStateReset(u32) {
  const u32 device = RendererDevice();
  // Blending (0, 6, 7) on, alpha test on with "greater or equal" and reference 1, culling of
  // counter-clockwise faces, depth test "less or equal" with writes: what the game's own default
  // states mean on the device.
  static constexpr std::array<std::pair<u32, u32>, 11> kStates = {{
      {gfx::kRenderStateBlendOperation, 0},
      {gfx::kRenderStateSourceBlend, 6},
      {gfx::kRenderStateDestinationBlend, 7},
      {gfx::kRenderStateBlendEnable, 1},
      {gfx::kRenderStateAlphaTestEnable, 1},
      {gfx::kRenderStateAlphaFunction, 6},
      {gfx::kRenderStateAlphaReference, 1},
      {gfx::kRenderStateCullMode, 6},
      {gfx::kRenderStateDepthFunction, 3},
      {gfx::kRenderStateDepthEnable, 1},
      {gfx::kRenderStateDepthWrite, 1},
  }};
  for (const auto& [state, value] : kStates) gfx::GfxDevice::SetRenderState(device, state, value);
}

EffectPassArguments DecodeEffectPassByIndex(u32 command) {
  return {Word(command, 5), Word(command, 6), Word(command, 8), Word(command, 7)};
}

EffectPassArguments DecodeEffectPassByName(u32 command) {
  return {Word(command, 5), Word(command, 8), Word(command, 7), Word(command, 6)};
}

}  // namespace game
