// The program's restart after the title asked to be launched again: once the title has ended in
// order and everything is torn down, the program's own executable (/proc/self/exe) is started in
// place of the process with the arguments the process was started with. Nothing the title names
// is ever run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zix::ui {

// Replaces the process with its own executable; returns only when that failed (logged), with 1.
using RestartExecutor = std::function<int(const std::vector<std::string>& args)>;

// The executor in use (tests record the restart instead); returns the one it replaces.
RestartExecutor SetRestartExecutor(RestartExecutor executor);

// When the title asked for a relaunch: clears the request and, after an orderly end (exit code
// 0), restarts with `args`; the executor's result (it returns only when the restart failed or was
// recorded). Otherwise `exit_code` unchanged.
int RestartIfRequested(int exit_code, const std::vector<std::string>& args);

}  // namespace zix::ui
