// Per-thread console state: the register context and the console stack of the calling thread.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/ppc_context.h"
#include "runtime/memory/guest_memory.h"

namespace guest {

struct ThreadState {
  zix::PPCContext context;
  u32 stack_base = 0;   // lowest console address of the stack
  u32 stack_limit = 0;  // one past the highest
  u64 memory_generation = 0;
  bool adopted = false;  // made on first use for a host thread the kernel did not create
};

// Default stack of a host thread adopted on first use.
inline constexpr u32 kAdoptedStackSize = 512 * 1024;

// Bytes left unused at the top of a fresh stack, as the console's start-up left them.
inline constexpr u32 kStackTopReserve = 0x100;

// The calling thread's state. A host thread that has none is adopted: it gets a context and a
// console stack of its own, released when the thread ends.
namespace detail {
// The state bound to the calling thread. Read inline: every call into game code and every stack
// frame asks for it.
inline thread_local ThreadState* t_state = nullptr;
// Binds a fresh adopted state to the calling thread.
ThreadState& AdoptThreadState();
}  // namespace detail

inline ThreadState& CurrentThreadState() {
  ThreadState* state = detail::t_state;
  if (state != nullptr && (!state->adopted || state->memory_generation == MemoryGeneration())) [[likely]] {
    return *state;
  }
  return detail::AdoptThreadState();
}
inline zix::PPCContext& CurrentContext() { return CurrentThreadState().context; }

// Used by the kernel for the threads it makes: the given state (with its stack already carved)
// becomes the calling thread's. Null unbinds it.
void BindThreadState(ThreadState* state);

// Carves a console stack of `size` bytes and points r1 at its top. False when the stack range is full.
bool AllocateStack(ThreadState& state, u32 size);
void FreeStack(ThreadState& state);

}  // namespace guest
