// Process entry of quorlan. The shell (window, flags, runtime construction, launch) grows here;
// for now the program checks the table of game functions and reports it.
#include <cstdio>
#include <string>

#include "runtime/cpu/function_registry.h"
#include "src/ppc_image_config.h"

int main() {
  std::string error;
  if (!quorlan::BuildFunctionTable(&error)) {
    std::fprintf(stderr, "quorlan: %s\n", error.c_str());
    return 1;
  }
  std::printf("quorlan: %zu game functions registered; the application shell is not built yet.\n",
              guest::FunctionRegistry::Global().size());
  return 0;
}
