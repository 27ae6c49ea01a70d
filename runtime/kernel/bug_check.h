// The stop-error service: fatal conditions of the console code end the title here.
#pragma once

#include "runtime/base/types.h"

namespace zix::kernel {

// Logs the stop code at error level and ends the title (zix::StopTitle). Never returns.
[[noreturn]] void KeBugCheck(u32 code);
[[noreturn]] void KeBugCheckEx(u32 code, u32 parameter1, u32 parameter2, u32 parameter3, u32 parameter4);

// The console code's debugger break: there is no debugger to stop in, so it is logged as a warning
// and the caller goes on.
void DbgBreakPoint();

}  // namespace zix::kernel
