#include "sdk/src/ui/program_restart.h"

#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "runtime/kernel/title_exit.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::ui {

namespace {

constexpr char kOwnExecutable[] = "/proc/self/exe";

int ExecuteOwnExecutable(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  FlushLogging();
  // Nothing this process opened (log files, devices) is handed on to the new one.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(kOwnExecutable, argv.data());
  const int error = errno;
  CoreLog().error("Cannot start the program again: {}", std::strerror(error));
  FlushLogging();
  return 1;
}

std::mutex executorMutex;
RestartExecutor& Executor() {
  static auto* executor = new RestartExecutor(ExecuteOwnExecutable);
  return *executor;
}

}  // namespace

RestartExecutor SetRestartExecutor(RestartExecutor executor) {
  std::lock_guard lock(executorMutex);
  RestartExecutor previous = std::move(Executor());
  Executor() = executor ? std::move(executor) : RestartExecutor(ExecuteOwnExecutable);
  return previous;
}

int RestartIfRequested(int exit_code, const std::vector<std::string>& args) {
  if (!kernel::TitleRelaunchRequested()) return exit_code;
  kernel::ClearTitleRelaunchRequest();
  kernel::ClearTitleExitRequest();
  // A program that did not end in order is not started again.
  if (exit_code != 0) return exit_code;
  CoreLog().info("The title asked to be launched again: starting the program again");
  RestartExecutor executor;
  {
    std::lock_guard lock(executorMutex);
    executor = Executor();
  }
  return executor(args);
}

}  // namespace zix::ui
