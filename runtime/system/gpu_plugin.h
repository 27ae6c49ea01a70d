// The graphics systems a --gpu_plugin name selects. Only plug-ins built into the program are
// offered: a name is looked up in a fixed table and never becomes a file or library to load.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/system/graphics_system.h"

namespace zix::system {

// The graphics system of the built-in plug-in `name` for the back end `backend` ("any" lets the
// plug-in choose); null, with the reason logged, when there is no such plug-in.
std::unique_ptr<GraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend);

// The names LoadGpuPlugin accepts.
std::vector<std::string> ListGpuPlugins();

}  // namespace zix::system
