#include "sdk/src/ui/windowed_app_main.h"

#include <algorithm>

#include "runtime/cvar/flag_sources.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "sdk/src/ui/program_restart.h"

namespace zix::ui {

std::map<std::string, std::string> BindPositionalOptions(const std::vector<std::string>& names,
                                                         const std::vector<std::string>& arguments) {
  std::map<std::string, std::string> options;
  const size_t count = std::min(names.size(), arguments.size());
  for (size_t i = 0; i < count; ++i) options[names[i]] = arguments[i];
  return options;
}

int RunWindowedAppMain(int argc, char** argv, const WindowedAppCreator& create) {
  const std::vector<std::string> positional = cvar::Init(argc, argv);
  cvar::ApplyEnvironment();
  InitLoggingEarly();

  SDLWindowedAppContext context;
  if (!context.Initialize()) return 1;

  std::unique_ptr<WindowedApp> app = create(context);
  app->set_positional_options(BindPositionalOptions(app->positional_option_names(), positional));

  int exit_code = 1;
  if (app->OnInitialize()) exit_code = context.RunMainMessageLoop();

  // Whatever the loop left posted runs now, except deferred work such as a launch not yet started.
  context.ExecutePendingFunctionsFromUIThread(false);
  app->OnDestroy();
  app.reset();
  FlushLogging();
  // A title that asked to be launched again has ended in order: the program starts again.
  return RestartIfRequested(exit_code, std::vector<std::string>(argv, argv + argc));
}

}  // namespace zix::ui
