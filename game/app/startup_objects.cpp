#include "game/app/startup_objects.h"

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

namespace {
// Stop code of a start-up object that could not be made (the console's "no memory" code).
constexpr u32 kStartupObjectMissingStopCode = 0x0000001A;
}  // namespace

u32 AllocateStartupBlock(u32 size) {
  return IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(size, 1) : AllocateHeapUnits(HeapUnitsForBytes(size), 1);
}

u32 AllocateStartupBlockInHeap0(u32 size) {
  ThreadHeapScope scope(0);
  return AllocateStartupBlock(size);
}

u32 RequireStartupObject(u32 object, const char* what) {
  if (object == 0) {
    zix::AppLog().critical("Start-up: could not make the {}; the title cannot run without it", what);
    zix::kernel::KeBugCheckEx(kStartupObjectMissingStopCode, 0, 0, 0, 0);
  }
  return object;
}

}  // namespace game
