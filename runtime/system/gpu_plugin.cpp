#include "runtime/system/gpu_plugin.h"

#include <functional>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/system/gpu_graphics_system.h"
#include "runtime/system/null_graphics_system.h"

namespace zix::system {

namespace {

struct BuiltInPlugin {
  std::string_view name;
  std::function<std::unique_ptr<GraphicsSystem>()> create;
};

const std::vector<BuiltInPlugin>& BuiltInPlugins() {
  static const std::vector<BuiltInPlugin> plugins = {
      {"gpu", [] { return std::make_unique<GpuGraphicsSystem>(); }},
      {"null", [] { return std::make_unique<NullGraphicsSystem>(); }},
  };
  return plugins;
}

}  // namespace

std::unique_ptr<GraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend) {
  auto& log = *GetLoggerRaw(log::core());
  for (const BuiltInPlugin& plugin : BuiltInPlugins()) {
    if (plugin.name != name) continue;
    // Every built-in plug-in has one back end, which "any" and its own name select.
    if (backend != "any" && backend != plugin.name) {
      log.error("GPU plugin '{}' has no back end '{}'", name, backend);
      return nullptr;
    }
    log.info("Using the built-in GPU plugin '{}'", name);
    return plugin.create();
  }
  log.error("No built-in GPU plugin is named '{}' (available: {})", name, fmt::join(ListGpuPlugins(), ", "));
  return nullptr;
}

std::vector<std::string> ListGpuPlugins() {
  std::vector<std::string> names;
  for (const BuiltInPlugin& plugin : BuiltInPlugins()) names.emplace_back(plugin.name);
  return names;
}

}  // namespace zix::system
