// Engine threads: every long-lived thread of the game is a Thread made from a ThreadDescriptor,
// created suspended with its own event, and resumed by its owner once its set-up is complete.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/kernel/processor_block.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Constant data of the program: one per engine thread.
struct ThreadDescriptor {
  /*0x00*/ be<u32> stackSize;
  /*0x04*/ be<u32> startRoutine;    // receives the Thread as its only argument
  /*0x08*/ be<u32> hardwareThread;  // processor 0-5
  /*0x0C*/ be<s32> priority;
  /*0x10*/ be<u32> eventName;       // address of the name of the thread's event
};
GUEST_SIZE(ThreadDescriptor, 0x14);

struct Thread {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> handle;       // 0 before creation
  /*0x08*/ be<u32> threadId;     // 0 before creation
  /*0x0C*/ be<u32> eventHandle;  // the thread's own auto-reset event

  static constexpr u32 kDeletingDestructorSlot = 0;

  // Clears the words and creates the thread, suspended. Returns the thread.
  static u32 Construct(u32 thread, u32 descriptor);
  // Creates a new suspended thread and event in place of the ones held. Nothing is checked.
  static void Create(u32 thread, u32 descriptor);
  // The previous suspend count, or -1.
  static s32 Resume(u32 thread);
  // Closes the event only: the thread keeps its handle and keeps running.
  static void Destruct(u32 thread);
  static void DeletingDestructor(u32 thread, u32 flags);
};
GUEST_SIZE(Thread, 0x10);

extern guest::ClassTable ThreadTable;

// The calling thread's engine values, in the engine area of its processor block.
struct EngineThreadBlock {
  /*0x00*/ be<u32> deviceOverride;         // when non-zero, the graphics device of this thread
  /*0x04*/ be<u32> renderContextOverride;  // when non-zero, the thread's render context
  /*0x08*/ be<u32> defaultRenderContext;
  /*0x0C*/ be<u32> currentEngineWorker;    // the EngineWorker this thread runs as, or 0
  /*0x10*/ be<u32> frameWorkFlag;          // 1 while the render thread begins or presents a frame
};
GUEST_SIZE(EngineThreadBlock, 0x14);

// The calling thread's engine block. Inline: every recorded render command asks for it.
inline EngineThreadBlock* CurrentEngineThreadBlock() {
  return guest::View<EngineThreadBlock>(zix::kernel::CurrentEngineThreadBlock());
}

// The engine stop request: raised by the main game thread once the frame loop has ended; every game
// thread reads it at its next wake and returns, so the shutdown can join them all.
void RequestEngineStop();
void ClearEngineStopRequest();
u32 IsEngineStopRequested();

// How long the shutdown waits for one engine thread to end.
inline constexpr u32 kEngineThreadJoinTimeoutMs = 5000;

// Waits for the thread behind `handle` to end (at most kEngineThreadJoinTimeoutMs), then closes the
// handle. A thread that does not end is named and the title ends through the stop-error service.
void JoinEngineThread(u32 handle, const char* name);

// The EngineWorker the calling thread runs as, or 0.
inline u32 GetCurrentEngineThread() { return CurrentEngineThreadBlock()->currentEngineWorker; }
void SetCurrentEngineThread(u32 worker);

}  // namespace game
