// Recording and replaying a frame of 20,000 render commands: 2,500 quads, each drawn as drawing
// code draws one (a render state, begin pass of a named technique of an effect, two constant
// uploads, the vertex declaration, a texture bind, 80 bytes of inline vertices, end pass). Recording goes through the recorders into
// the calling thread's list; replay through the render thread's dispatch (null backend). Beside
// each, in the same run, the anchor: the same commands appended as prepared bytes to a
// std::vector, and replayed by walking that vector through the same dispatch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "bench/bench_renderer.h"
#include "console/gfxutil/effect.h"
#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "game/app/game_threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/render/display_modes.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_thread.h"
#include "game/render/renderer.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/system/graphics_backend.h"
#include "testing/effect_builder.h"

namespace bench_render_stream {

// Slot 6 of the bound object of command 34.
void BenchBindSlot(u32, u32, u32) {}
GUEST_FUNCTION_AUTO(BenchBindSlot);
GUEST_CLASS_TABLE(BenchBindTable, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BenchBindSlot});

}  // namespace bench_render_stream

namespace {

using namespace game;
using Q = RenderCommandQueue;

constexpr u32 kQuads = 2500;
constexpr u32 kCommandsPerQuad = 8;
constexpr u32 kUnits = 0x10000;

// An allocator over console memory: the executors take console addresses.
template <typename T>
struct ConsoleAllocator {
  using value_type = T;
  ConsoleAllocator() = default;
  template <typename U>
  ConsoleAllocator(const ConsoleAllocator<U>&) {}  // NOLINT
  T* allocate(size_t n) { return guest::View<T>(OperatorNewArray(static_cast<u32>(n * sizeof(T)))); }
  void deallocate(T* p, size_t) { FreeHeapBlock(guest::AddressOf(p), 2); }
  bool operator==(const ConsoleAllocator&) const { return true; }
};
using ConsoleBytes = std::vector<u8, ConsoleAllocator<u8>>;

struct Scene {
  u32 queue = 0, renderer = 0;
  u32 handle = 0, effect = 0, technique = 0, texture = 0, constants = 0, vertices = 0;
  std::vector<std::vector<u8>> images;  // the eight commands of a quad as the list holds them
};

// The technique the quads begin: the effect's only one, of one pass.
constexpr char kTechnique[] = "Quad";

// A named-effect record over an effect of that technique, as the shader library makes them.
u32 MakeEffectRecord(u32 device) {
  console::gfxutil::testdata::EffectDescription description;
  description.techniques.push_back({kTechnique, {{"p", "", "", {}}}});
  const std::vector<u8> data = console::gfxutil::testdata::BuildEffect(description);
  const u32 block = OperatorNewArray(static_cast<u32>(data.size()));
  std::memcpy(guest::HostAddress(block), data.data(), data.size());
  guest::StackFrame frame;
  const u32 word = frame.Alloc(4);
  if (console::gfxutil::Effect_CreateFromMemory(device, block, static_cast<u32>(data.size()), 0, word) != 0) {
    std::abort();
  }
  const u32 record = OperatorNew(sizeof(NamedEffectRecord));
  std::memset(guest::HostAddress(record), 0, sizeof(NamedEffectRecord));
  BuildParameterMap(record, guest::Load32(word));
  return record;
}

Scene& Prepare() {
  static std::unique_ptr<Scene> scene;
  if (scene) return *scene;
  scene = std::make_unique<Scene>();
  Scene& s = *scene;
  const bench::BenchRenderer r = bench::PrepareRenderer(kUnits);
  s.queue = r.queue;
  s.renderer = r.renderer;  // this thread keeps the device
  // A declaration of three floats and two floats: 20-byte vertices.
  const u32 elements = OperatorNew(36);
  const u32 words[9] = {0, 3, 0, 12, 2, 0x100, 0xFF000000u, 0, 0};
  for (u32 i = 0; i < 9; ++i) guest::Store32(elements + 4 * i, words[i]);
  const u32 declaration = console::graphics::CreateVertexDeclaration(elements);
  const u32 object = OperatorNew(16);
  guest::Store32(object, declaration);
  s.handle = OperatorNew(8);
  guest::Store32(s.handle, 1);
  guest::Store32(s.handle + 4, object);
  const u32 bound = OperatorNew(16);
  guest::Store32(bound, bench_render_stream::BenchBindTable.address());
  s.texture = OperatorNew(8);
  guest::Store32(s.texture, 3);
  guest::Store32(s.texture + 4, bound);
  s.effect = OperatorNew(8);
  guest::Store32(s.effect, 5);
  guest::Store32(s.effect + 4, MakeEffectRecord(Renderer::GetDevice(s.renderer)));
  s.technique = OperatorNew(sizeof(kTechnique));
  std::memcpy(guest::HostAddress(s.technique), kTechnique, sizeof(kTechnique));
  s.constants = OperatorNew(32);
  for (u32 i = 0; i < 8; ++i) guest::StoreF32(s.constants + 4 * i, 0.5f);
  s.vertices = OperatorNew(80);
  for (u32 i = 0; i < 20; ++i) guest::StoreF32(s.vertices + 4 * i, static_cast<f32>(i));

  // The anchor's prepared images: one quad recorded once, cut into its commands.
  Q::ResetLists(s.queue);
  const u32 list = guest::View<RenderCommandQueue>(s.queue)->recordLists;
  const u32 base = guest::View<RenderCommandList>(list)->base;
  const u32 start = guest::View<RenderCommandList>(list)->writePosition;
  Q::Push3(0, 40, 0);
  Q::Push8(0, s.effect, s.technique, 0, 1);
  Q::Push19(0, 0, s.constants, 1);
  Q::Push19(0, 4, s.constants + 16, 1);
  Q::Push5(0, s.handle);
  Q::Push34(0, s.texture, 0);
  Q::Push18(0, 13, 4, 20, s.vertices);
  Q::Push9(0, s.effect);
  for (u32 unit = start, end = guest::View<RenderCommandList>(list)->writePosition; unit < end;) {
    const u32 command = base + unit * 16;
    const u32 units = guest::Load32(command + 8) + 1;
    s.images.emplace_back(guest::HostAddress(command), guest::HostAddress(command) + units * 16);
    unit += units;
  }
  return s;
}

void RecordFrame(const Scene& s) {
  for (u32 q = 0; q < kQuads; ++q) {
    Q::Push3(0, 40, q & 1);
    Q::Push8(0, s.effect, s.technique, 0, 1);
    Q::Push19(0, 0, s.constants, 1);
    Q::Push19(0, 4, s.constants + 16, 1);
    Q::Push5(0, s.handle);
    Q::Push34(0, s.texture, 0);
    Q::Push18(0, 13, 4, 20, s.vertices);
    Q::Push9(0, s.effect);
  }
}

void AnchorRecordFrame(const Scene& s, ConsoleBytes& out) {
  out.clear();
  for (u32 q = 0; q < kQuads; ++q) {
    for (const auto& image : s.images) out.insert(out.end(), image.begin(), image.end());
  }
}

void AnchorReplay(u32 queue, const ConsoleBytes& commands) {
  const u32 base = guest::AddressOf(commands.data());
  for (size_t at = 0; at < commands.size();) {
    const u32 command = base + static_cast<u32>(at);
    RunRenderCommand(queue, command);
    at += (guest::Load32(command + 8) + 1) * 16;
  }
}

void ReportCommandRate(benchmark::State& state, double ours_ns, double anchor_ns, const char* ratio) {
  constexpr double kCommands = kQuads * kCommandsPerQuad;
  state.counters["commands_per_s"] = ours_ns > 0 ? kCommands / (ours_ns * 1e-9) : 0;
  state.counters["anchor_commands_per_s"] = anchor_ns > 0 ? kCommands / (anchor_ns * 1e-9) : 0;
  state.counters[ratio] = ours_ns > 0 ? anchor_ns / ours_ns : 0;
}

void BM_RecordFrame(benchmark::State& state) {
  Scene& s = Prepare();
  double ours = 0;
  for (auto _ : state) {
    Q::ResetLists(s.queue);
    const double start = bench::ThreadNanos();
    RecordFrame(s);
    ours += bench::ThreadNanos() - start;
  }
  ours /= static_cast<double>(state.iterations());
  ConsoleBytes anchor;
  anchor.reserve(static_cast<size_t>(kUnits) * 16);
  const double theirs = bench::NanosPerRun(state.iterations(), [&] {
    AnchorRecordFrame(s, anchor);
    benchmark::DoNotOptimize(anchor.data());
  });
  ReportCommandRate(state, ours, theirs, "rate_to_vector");
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

void BM_ReplayFrame(benchmark::State& state) {
  Scene& s = Prepare();
  double ours = 0;
  for (auto _ : state) {
    Q::ResetLists(s.queue);
    RecordFrame(s);
    Q::AdvanceFrame(s.queue);
    Q::ResetLists(s.queue);
    const double start = bench::ThreadNanos();
    Q::Replay(s.queue);
    ours += bench::ThreadNanos() - start;
  }
  ours /= static_cast<double>(state.iterations());
  ConsoleBytes anchor;
  anchor.reserve(static_cast<size_t>(kUnits) * 16);
  AnchorRecordFrame(s, anchor);
  const double theirs = bench::NanosPerRun(state.iterations(), [&] { AnchorReplay(s.queue, anchor); });
  ReportCommandRate(state, ours, theirs, "rate_to_vector");
}
BENCHMARK(BM_ReplayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
