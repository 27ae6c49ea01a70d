// The base of every windowed application, and the one link from the process entry to the
// application class.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/windowed_app_context.h"

namespace zix::ui {

class WindowedApp {
 public:
  WindowedApp(const WindowedApp&) = delete;
  WindowedApp& operator=(const WindowedApp&) = delete;
  virtual ~WindowedApp();

  // Start-up on the UI thread; false ends the program with exit code 1.
  virtual bool OnInitialize() = 0;
  // Teardown on the UI thread after the message loop (or a failed start-up).
  virtual void OnDestroy() {}

  // UI thread: a quit signal came (SIGINT, such as Ctrl+C in the terminal, or SIGTERM). The
  // default ends the message loop.
  virtual void OnInterrupted(int signal);
  // UI thread: the display, or the program's window on it, is gone (`reason` says which). The
  // default ends the message loop with exit code 1.
  virtual void OnDisplayLost(const std::string& reason);

  WindowedAppContext& app_context() const { return *app_context_; }
  const std::string& name() const { return name_; }
  const std::string& positional_options_usage() const { return positional_options_usage_; }
  const std::vector<std::string>& positional_option_names() const { return positional_option_names_; }
  const std::map<std::string, std::string>& positional_options() const { return positional_options_; }
  void set_positional_options(std::map<std::string, std::string> options) { positional_options_ = std::move(options); }

 protected:
  WindowedApp(WindowedAppContext& app_context, std::string name, std::string positional_options_usage = {});

  void set_positional_option_names(std::vector<std::string> names) { positional_option_names_ = std::move(names); }

  WindowedAppContext* app_context_;
  std::string name_;
  std::string positional_options_usage_;
  std::vector<std::string> positional_option_names_;
  std::map<std::string, std::string> positional_options_;
};

using WindowedAppCreator = std::function<std::unique_ptr<WindowedApp>(WindowedAppContext&)>;

// The program's application class; defined by the program.
WindowedAppCreator GetWindowedAppCreator();

}  // namespace zix::ui
