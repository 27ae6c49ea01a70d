// The console system API's view of the title's own lifetime.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

// 1 once the system has asked the title to exit (the user closed it), else 0.
u32 XTitleExitRequested();

}  // namespace console::sysapi
