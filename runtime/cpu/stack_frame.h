// Locals whose console address is passed on live on the calling thread's console stack:
//
//   guest::StackFrame frame;
//   u32 buffer = frame.Alloc(256);
//
// The frame gives its space back when it goes out of scope.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/thread_state.h"

namespace guest {

class StackFrame {
 public:
  StackFrame();
  ~StackFrame();
  StackFrame(const StackFrame&) = delete;
  StackFrame& operator=(const StackFrame&) = delete;

  // `size` bytes below the current stack pointer, aligned to `alignment` (a power of two),
  // zero-filled. Stops the title when the stack would overflow.
  u32 Alloc(u32 size, u32 alignment = 16);

 private:
  ThreadState& state_;
  u64 saved_sp_;
};

}  // namespace guest
