#include "game/render/render_slots.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "console/gfxutil/matrix_multiply.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_view.h"
#include "game/render/renderer.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(RenderSlotMatrices, ThreadRenderSlotMatrices, guest::kDataSegment);
GUEST_GLOBAL(RenderSlotWords, ThreadRenderSlotViews, guest::kDataSegment);
GUEST_GLOBAL(RenderSlotWords, ThreadRenderSlotLocks, guest::kDataSegment);
GUEST_GLOBAL(RenderSlotWords, ThreadRenderWords, guest::kDataSegment);
GUEST_GLOBAL(RenderSlotWords, ThreadSlotValues, guest::kDataSegment);
GUEST_GLOBAL(RenderSlotWords, ThreadSlotTagWords, guest::kDataSegment);

namespace {

std::atomic<bool> reportedSlot{false};

// The calling thread's entry of a slot table, or null (logged once) for a slot past the tables.
template <typename T>
auto* Entry(guest::Global<T>& table) {
  const u32 slot = CurrentRenderSlot();
  if (slot >= kRenderSlotCount) {
    if (!reportedSlot.exchange(true)) {
      zix::RenderLog().error("Render slots: a thread of slot {} has no slot entries; its calls do nothing", slot);
    }
    return static_cast<decltype(&table->entries[0])>(nullptr);
  }
  return &table->entries[slot];
}

u32 Get(guest::Global<RenderSlotWords>& table) {
  const be<u32>* entry = Entry(table);
  return entry != nullptr ? static_cast<u32>(*entry) : 0;
}

void Set(guest::Global<RenderSlotWords>& table, u32 word) {
  if (be<u32>* entry = Entry(table)) *entry = word;
}

u32 ViewMatrix(u32 view) { return view + offsetof(RenderView, viewMatrix); }
u32 ProjectionMatrix(u32 view) { return view + offsetof(RenderView, projection); }

}  // namespace

u32 CurrentRenderSlot() {
  const u32 worker = GetCurrentEngineThread();
  return worker != 0 ? static_cast<u32>(guest::View<EngineWorker>(worker)->workerIndex) : 0;
}

void ClearRenderSlotTables() {
  for (u32 i = 0; i < kRenderSlotCount; ++i) {
    ThreadRenderSlotViews->entries[i] = 0;
    ThreadRenderSlotLocks->entries[i] = 0;
    ThreadRenderWords->entries[i] = 0;
  }
}

u32 GetThreadRenderSlot() {
  const Matrix44* entry = Entry(ThreadRenderSlotMatrices);
  return entry != nullptr ? guest::AddressOf(entry) : 0;
}

void SetThreadRenderSlot(u32, u32 matrix) {
  if (Matrix44* entry = Entry(ThreadRenderSlotMatrices)) {
    std::memmove(static_cast<void*>(entry), guest::HostAddress(matrix), sizeof(Matrix44));
  }
}

u32 GetThreadRenderSlotA() { return Get(ThreadRenderSlotViews); }
u32 GetThreadRenderSlotB() { return Get(ThreadRenderSlotLocks); }
void SetThreadRenderSlotB(u32 word) { Set(ThreadRenderSlotLocks, word); }
void SetThreadRenderWord(u32 word) { Set(ThreadRenderWords, word); }
u32 GetThreadRenderWord() { return Get(ThreadRenderWords); }
void SetThreadSlotValue(u32 word) { Set(ThreadSlotValues, word); }
u32 GetThreadSlotValue() { return Get(ThreadSlotValues); }
void SetThreadSlotTagWord(u32 word) { Set(ThreadSlotTagWords, word); }

void SetThreadSlotTransform(u32, u32 view) {
  if (GetThreadRenderSlotB() != 0) return;
  be<u32>* slotView = Entry(ThreadRenderSlotViews);
  Matrix44* slotMatrix = Entry(ThreadRenderSlotMatrices);
  if (slotView == nullptr || slotMatrix == nullptr) return;
  *slotView = view;
  if (view != 0) console::gfxutil::MatrixMultiply(guest::AddressOf(slotMatrix), ViewMatrix(view), ProjectionMatrix(view));
}

void UpdateThreadSlotTransform(u32 renderer, u32 view) {
  if (GetThreadRenderSlotB() != 0) return;
  Renderer* r = guest::View<Renderer>(renderer);
  RelaxedStore(r->currentView, view);
  if (view != 0) {
    // The product is built aside and published word by word: the on-screen test reads the
    // matrix from other threads without a lock.
    guest::StackFrame frame;
    const u32 product = frame.Alloc(sizeof(Matrix44));
    console::gfxutil::MatrixMultiply(product, ViewMatrix(view), ProjectionMatrix(view));
    const Matrix44* m = guest::View<Matrix44>(product);
    for (u32 i = 0; i < 16; ++i) RelaxedStore(r->viewProjection.m[i / 4][i % 4], static_cast<f32>(m->m[i / 4][i % 4]));
  }
  SetThreadSlotTransform(renderer, view);
}

u32 Renderer::IsPointOnScreen(u32 renderer, u32 point, f32 margin) {
  const Renderer* r = guest::View<Renderer>(renderer);
  maths::Float44 m;
  for (u32 i = 0; i < 16; ++i) m.m[i / 4][i % 4] = RelaxedLoad(r->viewProjection.m[i / 4][i % 4]);
  const maths::Float4 v =
      maths::Transform({guest::LoadF32(point), guest::LoadF32(point + 4), guest::LoadF32(point + 8), 1.0f}, m);
  const f32 inverse = 1.0f / v[3];
  const f32 x = v[0] * inverse, y = v[1] * inverse;
  if (x < -margin || x > margin || y < -margin || y > margin) return 0;
  return 1;
}


}  // namespace game
