// A frame of a 2-D screen layout: 1,000 elements (plain quads and images, alternately) in groups
// three deep (ten instances of ten instances of a group of ten), the groups' tints changed every
// frame, drawn by the element draw list into the calling thread's command list. Beside it, in the
// same run, a plain recursive walk over the same tree that works out the same positions and colour
// integers with native floats and writes them to a host vector.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "bench/bench_renderer.h"
#include "console/graphics/device.h"
#include "game/app/game_threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/display_modes.h"
#include "game/render/handle_table.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_object96.h"
#include "game/render/renderer.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/system/graphics_backend.h"
#include "testing/effect_bundle_builder.h"

namespace {

using namespace game;

constexpr s32 kFanOut = 10;  // records per group
constexpr u32 kUnits = 0x10000;

// Types: 0 the top group (group 2), 1 a quad, 2 an image, 3 an instance of the leaf group (group
// 0), 4 an instance of the middle group (group 1).
enum : s32 { kTop = 0, kQuadType = 1, kImageType = 2, kLeafGroup = 3, kMiddleGroup = 4 };

struct Scene {
  u32 queue = 0, renderer = 0, table = 0, image = 0;
};

void LoadQuadEffects() {
  console::gfxutil::testdata::EffectDescription effect;
  for (u32 i = 0; i < kTechniqueCount; ++i) effect.techniques.push_back({QuadTechniqueNames->names[i], {{"p", "", "", {}}}});
  const std::vector<u8> pack =
      testing_support::BuildShaderPack({{kUntexturedEffectName, effect}, {kTexturedEffectName, effect}});
  const u32 block = OperatorNewArray(static_cast<u32>(pack.size()));
  std::memcpy(guest::HostAddress(block), pack.data(), pack.size());
  ShaderLibrary::LoadEffectBundle(
      EffectBundleRequest::Construct(OperatorNew(sizeof(EffectBundleRequest)), block, static_cast<u32>(pack.size()), 1));
}

SlotRecord* Rec(u32 table, s32 i) {
  return guest::View<SlotRecord>(guest::View<SlotTable>(table)->base.records + static_cast<u32>(i) * sizeof(SlotRecord));
}
SlotTypeRecord* Ty(u32 table, s32 i) {
  return guest::View<SlotTypeRecord>(guest::View<SlotTable>(table)->base.typeRecords +
                                     static_cast<u32>(i) * sizeof(SlotTypeRecord));
}

// Leaf k of the group of ten: at (12k, 0), 10 x 8, its colour a little darker each step.
void LeafValues(s32 k, f32& x, f32& y, f32& w, f32& h, f32& shade) {
  x = static_cast<f32>(12 * k);
  y = 0.0f;
  w = 10.0f;
  h = 8.0f;
  shade = 1.0f - 0.05f * static_cast<f32>(k);
}

u32 MakeTable(u32 image) {
  const u32 table = SlotTable::Construct(OperatorNew(sizeof(SlotTable)), 0);
  const u32 kinds[5] = {kSlotKindTopGroup, kSlotKindQuad, kSlotKindImage, kSlotKindGroupCopy, kSlotKindGroupCopy};
  const u32 groupOf[5] = {2, 0, 0, 0, 1};
  const u32 types = OperatorNewArray(5 * sizeof(SlotTypeRecord));
  std::memset(guest::HostAddress(types), 0, 5 * sizeof(SlotTypeRecord));
  for (u32 i = 0; i < 5; ++i) {
    SlotTypeRecord* t = guest::View<SlotTypeRecord>(types + i * sizeof(SlotTypeRecord));
    t->id = 100 + i;
    t->kind = kinds[i];
    t->groupIndex = groupOf[i];
  }
  const u32 records = OperatorNewArray(3 * kFanOut * sizeof(SlotRecord));
  std::memset(guest::HostAddress(records), 0, 3 * kFanOut * sizeof(SlotRecord));
  const u32 groups = OperatorNewArray(3 * sizeof(SlotGroup));
  for (u32 g = 0; g < 3; ++g) {
    SlotGroup* group = guest::View<SlotGroup>(groups + g * sizeof(SlotGroup));
    group->count = kFanOut;
    group->first = records + g * kFanOut * sizeof(SlotRecord);
    group->firstIndex = static_cast<s32>(g) * kFanOut;
  }
  SlotTable* t = guest::View<SlotTable>(table);
  t->base.typeRecords = types;
  t->base.records = records;
  t->base.groups = groups;
  t->typeRecordCount = 5;
  t->recordCount = 3 * kFanOut;
  t->groupCount = 3;
  for (s32 i = 0; i < 3 * kFanOut; ++i) {
    SlotRecord* r = Rec(table, i);
    r->scaleX = 1.0f;
    r->scaleY = 1.0f;
    for (auto& c : r->colour) c = 1.0f;
    const s32 group = i / kFanOut, k = i % kFanOut;
    if (group == 0) {
      f32 shade = 0;
      f32 x, y, w, h;
      LeafValues(k, x, y, w, h, shade);
      r->typeIndex = (k % 2 == 0) ? kQuadType : kImageType;
      r->positionX = x;
      r->positionY = y;
      r->width = w;
      r->height = h;
      r->colour[0] = shade;
    } else {
      // Middle group instances are rows 10 apart; top group instances columns 128 apart.
      r->typeIndex = group == 1 ? kLeafGroup : kMiddleGroup;
      r->positionX = group == 1 ? 0.0f : static_cast<f32>(128 * k);
      r->positionY = group == 1 ? static_cast<f32>(10 * k) : 0.0f;
    }
  }
  BuildElementDrawList(table, 0, 0);
  for (s32 i = 0; i < kFanOut; ++i) Rec(table, i)->imageNode = (i % 2 == 1) ? image : 0;
  return table;
}

Scene& Prepare() {
  static std::unique_ptr<Scene> scene;
  if (scene) return *scene;
  scene = std::make_unique<Scene>();
  Scene& s = *scene;
  const bench::BenchRenderer r = bench::PrepareRenderer(kUnits);
  s.queue = r.queue;
  s.renderer = r.renderer;  // this thread keeps the device
  CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
  CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, kNamedEffectTableCount, 0);
  CreateVertexDeclarationTable(OperatorNew(sizeof(HandleTable)), 0, kVertexDeclarationTableCount, 0);
  ShaderLibrary::Construct(OperatorNew(sizeof(ShaderLibrary)), ShaderLibrary::kDeclarationCapacity);
  LoadQuadEffects();
  // The image: a filtered node on a 64 x 64 texture object.
  const u32 object = CreateRenderObject96();
  TextureSizeWords* sizes = guest::View<TextureSizeWords>(object + kTextureSizeWordsOffset);
  sizes->allocatedWidth = sizes->allocatedHeight = sizes->usedWidth = sizes->usedHeight = 64;
  const u32 handle = OperatorNew(sizeof(Handle));
  Handle::BindObject(handle, object);
  s.image = RenderObjectC::ConstructWithResource(OperatorNew(sizeof(RenderObjectC)), handle);
  s.table = MakeTable(s.image);
  return s;
}

// The frame's group tints.
f32 MiddleTint(s64 frame) { return 0.5f + 0.5f * static_cast<f32>(frame % 8) / 8.0f; }
f32 LeafTint(s64 frame) { return 1.0f - 0.25f * static_cast<f32>(frame % 4) / 4.0f; }

// ---- the host walk ----

struct HostNode {
  f32 x = 0, y = 0, w = 0, h = 0;
  std::array<f32, 4> colour{1, 1, 1, 1};
  std::array<f32, 4> tint{1, 1, 1, 1};  // of the group this node instances
  std::vector<HostNode>* children = nullptr;
};
struct HostDraw {
  f32 x, y, w, h;
  std::array<s32, 4> colour;
};

s32 Integer(f32 v) {
  const f32 scaled = v * 255.0f;
  if (std::isnan(scaled)) return INT32_MIN;
  return scaled >= 2147483647.0f ? INT32_MAX : scaled <= -2147483648.0f ? INT32_MIN : static_cast<s32>(scaled);
}

void HostWalk(const std::vector<HostNode>& nodes, f32 ox, f32 oy, const std::array<f32, 4>& tint,
              std::vector<HostDraw>& out) {
  for (const HostNode& n : nodes) {
    if (n.children != nullptr) {
      std::array<f32, 4> inner;
      for (int i = 0; i < 4; ++i) inner[i] = tint[i] * n.tint[i];
      HostWalk(*n.children, n.x + ox, n.y + oy, inner, out);
      continue;
    }
    const f32 alpha = n.colour[3] * tint[3];
    if (!(alpha > 0.0f)) continue;
    out.push_back({n.x + ox, n.y + oy, n.w, n.h,
                   {Integer(n.colour[0] * tint[0]), Integer(n.colour[1] * tint[1]), Integer(n.colour[2] * tint[2]),
                    Integer(alpha)}});
  }
}

void BM_ScreenLayoutFrame(benchmark::State& state) {
  Scene& s = Prepare();
  s64 frame = 0;
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    RenderCommandQueue::ResetLists(s.queue);
    Ty(s.table, kLeafGroup)->tint[0] = LeafTint(frame);
    Ty(s.table, kMiddleGroup)->tint[3] = MiddleTint(frame);
    DrawElementList(s.table, -1, 0, 0);
    ++frame;
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(frame);

  std::vector<HostNode> leaves(kFanOut), middle(kFanOut), top(kFanOut);
  for (s32 k = 0; k < kFanOut; ++k) {
    LeafValues(k, leaves[k].x, leaves[k].y, leaves[k].w, leaves[k].h, leaves[k].colour[0]);
    middle[k].y = static_cast<f32>(10 * k);
    middle[k].children = &leaves;
    top[k].x = static_cast<f32>(128 * k);
    top[k].children = &middle;
  }
  std::vector<HostDraw> out;
  out.reserve(kFanOut * kFanOut * kFanOut);
  s64 hostFrame = 0;
  const double anchor = bench::NanosPerRun(frame, [&] {
    out.clear();
    for (HostNode& m : middle) m.tint[0] = LeafTint(hostFrame);
    for (HostNode& t : top) t.tint[3] = MiddleTint(hostFrame);
    HostWalk(top, 0, 0, {1, 1, 1, 1}, out);
    ++hostFrame;
    benchmark::DoNotOptimize(out.data());
  });
  state.counters["elements"] = static_cast<double>(out.size());
  bench::ReportTimeRatio(state, ours, anchor, "times_host_walk");
}
BENCHMARK(BM_ScreenLayoutFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
