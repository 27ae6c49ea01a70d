// The category ids of the runtime's and shell's own categories, registered on first use.
#pragma once

#include <spdlog/logger.h>

#include "runtime/logging/fmt_instantiations.h"

namespace zix::log {

int core();  // "core": the shell and the runtime
int cpu();   // "cpu": traps and calls of the console code

}  // namespace zix::log

namespace zix {

// The logger of "core", where the shell and the runtime write.
spdlog::logger& CoreLog();

}  // namespace zix
