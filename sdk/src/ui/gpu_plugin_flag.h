// The one flag the shell defines itself: which GPU emulation plug-in to load.
#pragma once

#include <string>

namespace zix {

// The value of --gpu_plugin; empty disables GPU emulation.
std::string& GpuPluginFlag();

}  // namespace zix
