#include "console/xapi/threads.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/thread_id.h"

namespace console::xapi {

u32 GetCurrentThreadId() { return zix::kernel::CurrentThreadId(); }
GUEST_FUNCTION_AUTO(GetCurrentThreadId);

}  // namespace console::xapi
