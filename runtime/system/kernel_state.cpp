#include "runtime/system/kernel_state.h"

#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/title_exit.h"

namespace zix::system {

KernelState::KernelState()
    : owned_achievements_(std::make_unique<AchievementManager>()), achievement_manager_(owned_achievements_.get()) {}

KernelState::~KernelState() = default;

void KernelState::TerminateTitle() { kernel::ShutdownThreads(); }

void KernelState::RequestTitleExit() { kernel::RequestTitleExit(); }

XexModule* KernelState::GetExecutableModule() {
  std::lock_guard lock(mutex_);
  return executable_module_.get();
}

void KernelState::SetExecutableModule(std::unique_ptr<XexModule> module) {
  std::lock_guard lock(mutex_);
  executable_module_ = std::move(module);
}

u32 KernelState::title_id() {
  XexModule* module = GetExecutableModule();
  return module != nullptr ? module->title_id() : 0;
}

}  // namespace zix::system
