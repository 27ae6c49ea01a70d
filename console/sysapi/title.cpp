#include "console/sysapi/title.h"

#include "runtime/kernel/title_exit.h"

namespace console::sysapi {

u32 XTitleExitRequested() { return zix::kernel::TitleExitRequested() ? 1 : 0; }

}  // namespace console::sysapi
