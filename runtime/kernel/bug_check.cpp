#include "runtime/kernel/bug_check.h"

#include <fmt/format.h>

#include "runtime/base/stop.h"
#include "runtime/kernel/thread_id.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::kernel {

void KeBugCheckEx(u32 code, u32 parameter1, u32 parameter2, u32 parameter3, u32 parameter4) {
  KernelLog().error("Stop error {:08X} ({:08X}, {:08X}, {:08X}, {:08X}) on thread {:X}", code, parameter1,
                    parameter2, parameter3, parameter4, CurrentThreadId());
  StopTitle(fmt::format("stop error {:08X}", code));
}

void KeBugCheck(u32 code) { KeBugCheckEx(code, 0, 0, 0, 0); }

void DbgBreakPoint() { KernelLog().warn("DbgBreakPoint on thread {:X}", CurrentThreadId()); }

}  // namespace zix::kernel
