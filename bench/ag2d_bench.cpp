// A frame of a large 2-D layout: 1,000 elements on keyed tracks of 8 keys (position, rotation,
// scale, colour), in chains of parents three deep, evaluated by the AG2D reader and pushed into
// 1,000 entry objects. Beside it, in the same run, a plain host loop over the same keys with
// native floats: the same cursor rule, interpolation, matrix products and colour modulation.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/core/rotation.h"
#include "game/render/ag2d.h"
#include "game/render/render_node.h"
#include "tools/ag2d_builder.h"

namespace {

using namespace game;

constexpr int kElements = 1000;
constexpr int kKeys = 8;
constexpr int kFrames = 56;

sample_data::Ag2dDescription Layout() {
  sample_data::Ag2dDescription d;
  d.version = 1;
  d.frameCount = kFrames;
  d.names = {"element"};
  for (int i = 0; i < kElements; ++i) {
    sample_data::Ag2dTrackDescription t;
    t.flags = 0x1 | 0x2 | 0x4 | 0x8;
    t.evaluatorKind = 3;
    t.parent = static_cast<int16_t>(i % 4 == 0 ? -1 : i - 1);
    for (int k = 0; k < kKeys; ++k) {
      sample_data::Ag2dKeyDescription key;
      key.frame = k * (kFrames / (kKeys - 1));
      key.x = static_cast<float>((i * 7 + k * 13) % 100);
      key.y = static_cast<float>((i * 3 + k * 5) % 80);
      key.rotation = static_cast<float>(k * 15 + i % 30);
      key.scaleX = 1.0f + 0.1f * static_cast<float>(k % 3);
      key.scaleY = 1.0f + 0.05f * static_cast<float>(k % 5);
      key.colours[0] = {static_cast<uint8_t>(k * 30), 200, static_cast<uint8_t>(i % 256), static_cast<uint8_t>(255 - k * 20)};
      t.keys.push_back(key);
    }
    d.tracks.push_back(t);
    d.entries.push_back({0, 0, 0, i});
  }
  return d;
}

// ---- the host loop ----

struct HostKey {
  int frame;
  float x, y, rotation, sx, sy;
  std::array<uint8_t, 4> colour;
};
struct HostElement {
  std::vector<HostKey> keys;
  int parent;
  int cursor = 0;
  maths::Float44 world;
  std::array<uint8_t, 4> colour{};
};
struct HostObject {
  std::array<int32_t, 4> colour;
  maths::Float44 matrix;
};

maths::Float44 HostMul(const maths::Float44& a, const maths::Float44& b) {
  maths::Float44 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = a.m[r][0] * b.m[0][c];
      sum += a.m[r][1] * b.m[1][c];
      sum += a.m[r][2] * b.m[2][c];
      sum += a.m[r][3] * b.m[3][c];
      out.m[r][c] = sum;
    }
  }
  return out;
}

float Lerp(float a, float b, float t) { return std::fma(b - a, t, a); }

void HostFrame(std::vector<HostElement>& elements, std::vector<HostObject>& objects, float time) {
  const float rotationScale = 3.14159265f / 180.0f;
  for (HostElement& e : elements) {
    if (e.cursor + 1 < static_cast<int>(e.keys.size()) && static_cast<int>(time) >= e.keys[e.cursor + 1].frame) {
      ++e.cursor;
    }
    const HostKey& a = e.keys[e.cursor];
    const HostKey& b = e.cursor + 1 < static_cast<int>(e.keys.size()) ? e.keys[e.cursor + 1] : a;
    float t = 1.0f;
    if (&a != &b && !(time > static_cast<float>(b.frame))) {
      t = static_cast<float>(a.frame) > time ? 0.0f : (time - a.frame) / static_cast<float>(b.frame - a.frame);
    }
    const float x = Lerp(a.x, b.x, t), y = Lerp(a.y, b.y, t), rotation = Lerp(a.rotation, b.rotation, t);
    const float sx = Lerp(a.sx, b.sx, t), sy = Lerp(a.sy, b.sy, t);
    maths::Float44 l = maths::Identity();
    l.m[3][0] = x;
    l.m[3][1] = y;
    if (rotation != 0.0f) l = HostMul(maths::RotationZ(-(rotation * rotationScale)), l);
    if (sx != 1.0f || sy != 1.0f) {
      maths::Float44 s = maths::Identity();
      s.m[0][0] = sx;
      s.m[1][1] = sy;
      s.m[2][2] = 0.0f;
      l = HostMul(s, l);
    }
    const HostElement* parent = e.parent < 0 ? nullptr : &elements[e.parent];
    e.world = HostMul(l, parent ? parent->world : maths::Identity());
    const float alpha = parent ? parent->colour[3] / 255.0f : 1.0f;
    for (int k = 0; k < 3; ++k) e.colour[k] = static_cast<uint8_t>(static_cast<int64_t>(Lerp(a.colour[k], b.colour[k], t)));
    e.colour[3] = static_cast<uint8_t>(static_cast<int64_t>(Lerp(a.colour[3], b.colour[3], t) * alpha));
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    for (int k = 0; k < 4; ++k) objects[i].colour[k] = static_cast<int32_t>(elements[i].colour[k] * 255 / 255.0f);
    objects[i].matrix = elements[i].world;
  }
}

void BM_Ag2dFrame(benchmark::State& state) {
  bench::PrepareConsoleImage();
  heap_testing::CreateHeapsInRegion({16384}, 4);
  SetThreadHeapIndex(0);
  const sample_data::Ag2dDescription description = Layout();
  const std::vector<uint8_t> bytes = sample_data::BuildAg2dTagged(description);
  const u32 source = OperatorNewArray(static_cast<u32>(bytes.size()));
  std::memcpy(guest::HostAddress(source), bytes.data(), bytes.size());
  const u32 holder = OperatorNew(sizeof(Ag2dResource));
  std::memset(guest::HostAddress(holder), 0, sizeof(Ag2dResource));
  const u32 reader = OperatorNew(sizeof(Ag2dReader));
  if (Ag2dResource::Attach(holder, source, static_cast<u32>(bytes.size()), 0) != 1) {
    state.SkipWithError("the layout was refused");
    return;
  }
  Ag2dReader::Init(reader, 0, 0);
  Ag2dReader::Bind(reader, holder);
  Ag2dReader::SetEntryCount(reader, Ag2dResource::GetEntryCount(holder));
  for (int i = 0; i < kElements; ++i) {
    const u32 object = OperatorNew(sizeof(RenderStateBase));
    RenderStateBase::Construct(object);
    Ag2dReader::SetEntryObject(reader, i, object);
  }

  std::vector<HostElement> elements(kElements);
  for (int i = 0; i < kElements; ++i) {
    elements[i].parent = description.tracks[i].parent;
    for (const auto& k : description.tracks[i].keys) {
      elements[i].keys.push_back({k.frame, k.x, k.y, k.rotation, k.scaleX, k.scaleY, k.colours[0]});
    }
  }
  std::vector<HostObject> objects(kElements);

  int64_t frames = 0;
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    Ag2dReader::Update(reader);
    Ag2dReader::UpdateEntryObjects(reader);
    ++frames;
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(frames);
  float time = 0.0f;
  const double anchor = bench::NanosPerRun(frames, [&] {
    HostFrame(elements, objects, time);
    time += 1.0f;
    if (time > kFrames) {
      time = 0.0f;
      for (HostElement& e : elements) e.cursor = 0;
    }
    benchmark::DoNotOptimize(objects.data());
  });
  bench::ReportTimeRatio(state, ours, anchor, "times_host_loop");
  Ag2dReader::Release(reader);
  Ag2dResource::Release(holder);
}
BENCHMARK(BM_Ag2dFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
