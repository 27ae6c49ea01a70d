#include "runtime/kernel/kernel_init.h"

#include <atomic>

#include "runtime/kernel/kernel_thread.h"
#include "runtime/system/kernel_state.h"

namespace zix::kernel {

namespace {
std::atomic<system::KernelState*> g_kernel_state{nullptr};
}

void InitializeKernel(Runtime*, system::KernelState* kernel_state) { g_kernel_state.store(kernel_state); }

void ShutdownKernel(system::KernelState* kernel_state) {
  system::KernelState* expected = kernel_state;
  g_kernel_state.compare_exchange_strong(expected, nullptr);
}

system::KernelState* CurrentKernelState() { return g_kernel_state.load(); }

void XamLoaderTerminateTitle() {
  if (system::KernelState* state = CurrentKernelState()) {
    state->TerminateTitle();
  } else {
    ShutdownThreads();
  }
}

}  // namespace zix::kernel
