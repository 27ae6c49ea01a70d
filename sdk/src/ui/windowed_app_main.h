// The process entry of a windowed application, as a function the program's main calls.
#pragma once

#include "sdk/src/ui/windowed_app.h"

namespace zix::ui {

// Quit signals, flags (command line, then environment), early logging, the SDL context on this
// thread (which becomes the UI thread), the application from `create`, its start-up, the message
// loop and the teardown. Until the loop ends, SIGINT and SIGTERM reach the application's
// OnInterrupted on the UI thread (also one that came during start-up), and a lost display its
// OnDisplayLost. The exit code: 1 when the context cannot start or start-up fails, else the loop's.
int RunWindowedAppMain(int argc, char** argv, const WindowedAppCreator& create);

// Binds positional arguments to the declared names, in order, as far as both go.
std::map<std::string, std::string> BindPositionalOptions(const std::vector<std::string>& names,
                                                         const std::vector<std::string>& arguments);

}  // namespace zix::ui
