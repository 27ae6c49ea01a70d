// Locals whose console address is passed on live on the calling thread's console stack:
//
//   guest::StackFrame frame;
//   u32 buffer = frame.Alloc(256);
//
// The frame gives its space back when it goes out of scope.
#pragma once

#include <cstring>

#include "runtime/base/types.h"
#include "runtime/cpu/thread_state.h"
#include "runtime/memory/guest_memory.h"

namespace guest {

// Inline: drawing code opens a frame and carves a few small locals for every node it draws; with
// the size known at the call the zero-filling is a few stores.
class StackFrame {
 public:
  StackFrame() : state_(CurrentThreadState()), saved_sp_(state_.context.r[1]) {}
  ~StackFrame() { state_.context.r[1] = saved_sp_; }
  StackFrame(const StackFrame&) = delete;
  StackFrame& operator=(const StackFrame&) = delete;

  // `size` bytes below the current stack pointer, aligned to `alignment` (a power of two),
  // zero-filled. Stops the title when the stack would overflow.
  u32 Alloc(u32 size, u32 alignment = 16) {
    const u64 sp = state_.context.r[1] & 0xFFFFFFFFu;
    const u64 align = alignment < 16 ? 16 : alignment;
    const u64 limit = state_.stack_base + 0x100u;
    if (size > sp || (sp - size) < limit) [[unlikely]] {
      Overflow(size, true);
    }
    const u64 address = (sp - size) & ~(align - 1);
    if (address < limit) [[unlikely]] {
      Overflow(size, false);
    }
    state_.context.r[1] = address;
    std::memset(HostAddress(static_cast<u32>(address)), 0, size);
    return static_cast<u32>(address);
  }

 private:
  // Stops the title: no room for `size` bytes (`before_alignment`), or none left once aligned.
  [[noreturn]] static void Overflow(u32 size, bool before_alignment);

  ThreadState& state_;
  u64 saved_sp_;
};

}  // namespace guest
