// Process entry of quorlan.
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "sdk/src/ui/windowed_app_main.h"
#include "src/ppc_image_config.h"

int main(int argc, char** argv) {
  // Two game functions at one console address are a fault of the build: stop before anything runs.
  std::string error;
  if (!quorlan::BuildFunctionTable(&error)) {
    zix::GetLoggerRaw(zix::log::core())->error("Cannot build the table of game functions: {}", error);
    return 1;
  }
  return zix::ui::RunWindowedAppMain(argc, argv, zix::ui::GetWindowedAppCreator());
}
