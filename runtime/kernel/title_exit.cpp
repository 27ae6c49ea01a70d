#include "runtime/kernel/title_exit.h"

#include <atomic>

namespace zix::kernel {

namespace {
std::atomic<bool> exitRequested{false};
}  // namespace

void RequestTitleExit() { exitRequested.store(true); }
void ClearTitleExitRequest() { exitRequested.store(false); }
bool TitleExitRequested() { return exitRequested.load(); }

}  // namespace zix::kernel
