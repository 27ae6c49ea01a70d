// Places the calling thread's allocations in another heap (and, if asked, another direction) for
// the lifetime of the scope, then gives the thread back its own:
//
//   { ThreadHeapScope scope(list->heapIndex); block = OperatorNewArray(size); }
#pragma once

#include "game/core/allocation_context.h"
#include "runtime/base/types.h"

namespace game {

class ThreadHeapScope {
 public:
  explicit ThreadHeapScope(u32 heap) : savedHeap_(GetThreadHeapIndex()) { SetThreadHeapIndex(heap); }
  ThreadHeapScope(u32 heap, u32 direction)
      : savedHeap_(GetThreadHeapIndex()), savedDirection_(GetThreadAllocationDirection()), restoreDirection_(true) {
    SetThreadHeapIndex(heap);
    SetThreadAllocationDirection(direction);
  }
  ~ThreadHeapScope() {
    if (restoreDirection_) SetThreadAllocationDirection(savedDirection_);
    SetThreadHeapIndex(savedHeap_);
  }
  ThreadHeapScope(const ThreadHeapScope&) = delete;
  ThreadHeapScope& operator=(const ThreadHeapScope&) = delete;

 private:
  u32 savedHeap_;
  u32 savedDirection_ = 0;
  bool restoreDirection_ = false;
};

}  // namespace game
