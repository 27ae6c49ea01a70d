#include "sdk/src/ui/windowed_app_main.h"

#include <algorithm>
#include <optional>

#include "runtime/cvar/flag_sources.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "sdk/src/ui/program_restart.h"
#include "sdk/src/ui/quit_signals.h"

namespace zix::ui {

std::map<std::string, std::string> BindPositionalOptions(const std::vector<std::string>& names,
                                                         const std::vector<std::string>& arguments) {
  std::map<std::string, std::string> options;
  const size_t count = std::min(names.size(), arguments.size());
  for (size_t i = 0; i < count; ++i) options[names[i]] = arguments[i];
  return options;
}

int RunWindowedAppMain(int argc, char** argv, const WindowedAppCreator& create) {
  // First of all, so that no Ctrl+C is lost while the program starts: it ends start-up in order.
  std::optional<QuitSignals> signals(std::in_place);
  const std::vector<std::string> positional = cvar::Init(argc, argv);
  cvar::ApplyEnvironment();
  InitLoggingEarly();

  SDLWindowedAppContext context;
  if (!context.Initialize()) return 1;

  std::unique_ptr<WindowedApp> app = create(context);
  app->set_positional_options(BindPositionalOptions(app->positional_option_names(), positional));
  WindowedApp* const target = app.get();
  context.SetDisplayLostHandler([target](const std::string& reason) { target->OnDisplayLost(reason); });
  signals->SetHandler([&context, target](int signal) {
    context.CallInUIThread([target, signal] { target->OnInterrupted(signal); });
  });

  int exit_code = 1;
  if (app->OnInitialize()) exit_code = context.RunMainMessageLoop();

  // From here a signal has its usual effect again: a teardown that hangs can still be interrupted.
  signals.reset();
  context.SetDisplayLostHandler(nullptr);
  // Whatever the loop left posted runs now, except deferred work such as a launch not yet started.
  context.ExecutePendingFunctionsFromUIThread(false);
  app->OnDestroy();
  app.reset();
  FlushLogging();
  // A title that asked to be launched again has ended in order: the program starts again.
  return RestartIfRequested(exit_code, std::vector<std::string>(argv, argv + argc));
}

}  // namespace zix::ui
