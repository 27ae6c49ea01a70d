#include "runtime/cpu/stack_frame.h"

#include <cstring>
#include <string>

#include "runtime/base/stop.h"
#include "runtime/memory/guest_memory.h"

namespace guest {

StackFrame::StackFrame() : state_(CurrentThreadState()), saved_sp_(state_.context.r[1]) {}

StackFrame::~StackFrame() { state_.context.r[1] = saved_sp_; }

u32 StackFrame::Alloc(u32 size, u32 alignment) {
  const u64 sp = state_.context.r[1] & 0xFFFFFFFFu;
  const u64 align = alignment < 16 ? 16 : alignment;
  if (size > sp || (sp - size) < state_.stack_base + 0x100) {
    zix::StopTitle("console stack overflow allocating " + std::to_string(size) + " bytes");
  }
  const u64 address = (sp - size) & ~(align - 1);
  if (address < state_.stack_base + 0x100) zix::StopTitle("console stack overflow");
  state_.context.r[1] = address;
  std::memset(HostAddress(static_cast<u32>(address)), 0, size);
  return static_cast<u32>(address);
}

}  // namespace guest
