#include "runtime/kernel/title_exit.h"

#include <atomic>

namespace zix::kernel {

namespace {
std::atomic<bool> exitRequested{false};
std::atomic<bool> relaunchRequested{false};
}  // namespace

void RequestTitleExit() { exitRequested.store(true); }
void ClearTitleExitRequest() { exitRequested.store(false); }
bool TitleExitRequested() { return exitRequested.load(); }

void RequestTitleRelaunch() {
  relaunchRequested.store(true);
  RequestTitleExit();
}
void ClearTitleRelaunchRequest() { relaunchRequested.store(false); }
bool TitleRelaunchRequested() { return relaunchRequested.load(); }

}  // namespace zix::kernel
