// Per-thread render slots: up to two threads record render work at once, thread slot 0 (the main
// game thread, and job worker 0 while it runs) and thread slot 1 (job worker 1). A thread's slot is
// the slot index of its current engine worker, 0 without one. Each slot keeps its view-projection
// matrix, its current view, a lock word that freezes the view and some render states, and three
// words for client use. The renderer's own current view and its view-projection matrix, and the
// on-screen test that reads them, are here as well.
#pragma once

#include "game/core/matrix.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kRenderSlotCount = 2;

struct RenderSlotMatrices {
  /*0x00*/ Matrix44 entries[kRenderSlotCount];
};
GUEST_SIZE(RenderSlotMatrices, 128);

struct RenderSlotWords {
  /*0x00*/ be<u32> entries[kRenderSlotCount];
};
GUEST_SIZE(RenderSlotWords, 8);

extern guest::Global<RenderSlotMatrices> ThreadRenderSlotMatrices;
extern guest::Global<RenderSlotWords> ThreadRenderSlotViews;
extern guest::Global<RenderSlotWords> ThreadRenderSlotLocks;
extern guest::Global<RenderSlotWords> ThreadRenderWords;
extern guest::Global<RenderSlotWords> ThreadSlotValues;
extern guest::Global<RenderSlotWords> ThreadSlotTagWords;

// The calling thread's slot: its engine worker's slot index, 0 without a worker.
u32 CurrentRenderSlot();

// The renderer's creation clears the slot view, slot lock and slot render word tables.
void ClearRenderSlotTables();

// A thread whose slot lies past the tables finds nothing: getters give 0 and setters do nothing
// (logged once).
u32 GetThreadRenderSlot();
void SetThreadRenderSlot(u32 ignored, u32 matrix);
u32 GetThreadRenderSlotA();
u32 GetThreadRenderSlotB();
void SetThreadRenderSlotB(u32 word);
void SetThreadRenderWord(u32 word);
u32 GetThreadRenderWord();
void SetThreadSlotValue(u32 word);
u32 GetThreadSlotValue();
void SetThreadSlotTagWord(u32 word);

// Unless the slot is locked: the slot's view = `view`, and with a view, the slot matrix = its view
// matrix x its projection matrix.
void SetThreadSlotTransform(u32 ignored, u32 view);
// Unless the slot is locked: the renderer's current view and view-projection matrix as well, then
// SetThreadSlotTransform.
void UpdateThreadSlotTransform(u32 renderer, u32 view);

// Renderer::IsPointOnScreen (renderer.h) reads the renderer's view-projection matrix that
// UpdateThreadSlotTransform writes, word by word and without a lock.

}  // namespace game
