#include "sdk/src/ui/windowed_app.h"

namespace zix::ui {

WindowedApp::WindowedApp(WindowedAppContext& app_context, std::string name, std::string positional_options_usage)
    : app_context_(&app_context),
      name_(std::move(name)),
      positional_options_usage_(std::move(positional_options_usage)) {}

WindowedApp::~WindowedApp() = default;

void WindowedApp::OnInterrupted(int) { app_context().QuitFromUIThread(); }

void WindowedApp::OnDisplayLost(const std::string&) { app_context().QuitFromUIThread(1); }

}  // namespace zix::ui
