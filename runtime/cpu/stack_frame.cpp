#include "runtime/cpu/stack_frame.h"

#include <cstring>
#include <string>

#include "runtime/base/stop.h"
#include "runtime/memory/guest_memory.h"

namespace guest {

void StackFrame::Overflow(u32 size, bool before_alignment) {
  if (before_alignment) zix::StopTitle("console stack overflow allocating " + std::to_string(size) + " bytes");
  zix::StopTitle("console stack overflow");
}

}  // namespace guest
