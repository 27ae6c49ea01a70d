#include "sdk/src/ui/gpu_plugin_flag.h"

#include "runtime/cvar/flag.h"

namespace zix {

std::string& GpuPluginFlag() {
  static std::string value;
  return value;
}

namespace {

cvar::FlagEntry MakeGpuPluginEntry() {
  cvar::FlagEntry entry;
  entry.name = "gpu_plugin";
  entry.type = cvar::FlagType::kString;
  entry.category = "GPU";
  entry.help = "GPU emulation plugin to load at startup (e.g. 'gpu'); empty disables GPU emulation";
  entry.setter = [](std::string_view text) {
    GpuPluginFlag().assign(text);
    return true;
  };
  entry.getter = [] { return GpuPluginFlag(); };
  return entry;
}

// Registered during static initialisation, so that the command line can set it.
cvar::FlagRegistrar gpu_plugin_registrar = cvar::FlagRegistrar(MakeGpuPluginEntry()).lifecycle(cvar::kLifecycleStartup);

}  // namespace

}  // namespace zix
