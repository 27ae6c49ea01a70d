// Console memory for a benchmark, prepared as the runtime prepares it at start-up: the function
// table built and installed (class tables name functions by their table address), memory cleared
// the image data written and the static initialisers run. Aborts when the table or the data are inconsistent.
#pragma once

#include <cstdlib>
#include <string>

#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/resolver.h"
#include "runtime/cpu/static_initializers.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

namespace bench {

inline void PrepareConsoleImage() {
  static const bool built = [] {
    guest::FunctionRegistry& registry = guest::FunctionRegistry::Global();
    std::string error;
    if (!registry.Build(&error)) return false;
    zix::InstallFunctionTable(registry.table(), guest::map::kImageBase, guest::map::kImageSize);
    return true;
  }();
  if (!built) std::abort();
  guest::ResetMemory();
  std::string error;
  if (!guest::WriteImageData(&error)) std::abort();
  // The console C runtime's static initialisers, where the benchmark has the console libraries.
  guest::RunTitleStaticInitializers();
}

}  // namespace bench
