#include "runtime/cpu/thread_state.h"

#include <memory>

#include "runtime/base/stop.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "runtime/memory/range_allocator.h"

namespace guest {

namespace {

RangeAllocator& StackRanges() {
  static auto* ranges = [] {
    auto* r = new RangeAllocator(map::kStackBase, map::kStackEnd);
    AddResetHook([r] { r->Reset(); });
    return r;
  }();
  return *ranges;
}

// Owns the state of an adopted host thread and gives its stack back when the thread ends.
struct AdoptedThread {
  ThreadState state;
  ~AdoptedThread() {
    if (state.memory_generation == MemoryGeneration()) FreeStack(state);
  }
};

thread_local std::unique_ptr<AdoptedThread> t_adopted;

}  // namespace

bool AllocateStack(ThreadState& state, u32 size) {
  const u32 base = StackRanges().Allocate(size, 4096);
  if (base == 0) return false;
  state.stack_base = base;
  state.stack_limit = base + StackRanges().SizeOf(base);
  state.memory_generation = MemoryGeneration();
  state.context.r[1] = state.stack_limit - kStackTopReserve;
  return true;
}

void FreeStack(ThreadState& state) {
  if (state.stack_base != 0) StackRanges().Free(state.stack_base);
  state.stack_base = state.stack_limit = 0;
}

ThreadState& detail::AdoptThreadState() {
  // First use on this host thread, or console memory was reset under an adopted thread (tests):
  // give it a fresh context and stack.
  t_adopted = std::make_unique<AdoptedThread>();
  t_adopted->state.adopted = true;
  if (!AllocateStack(t_adopted->state, kAdoptedStackSize)) {
    zix::StopTitle("no console stack left for an adopted host thread");
  }
  detail::t_state = &t_adopted->state;
  return *detail::t_state;
}

void BindThreadState(ThreadState* state) { detail::t_state = state; }

}  // namespace guest
