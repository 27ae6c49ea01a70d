// The console system API's last error: each console thread's own word, set by a call that fails
// (the file calls among them) and read by the caller to learn why.
#pragma once

#include "console/sysapi/error_codes.h"
#include "runtime/base/types.h"

namespace console::sysapi {

u32 GetLastError();
void SetLastError(u32 error);

// The error code of a kernel status (runtime/kernel/status.h and the file statuses).
u32 ErrorOfStatus(u32 status);

}  // namespace console::sysapi
