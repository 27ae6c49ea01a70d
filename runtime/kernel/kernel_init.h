// The kernel's link to the running title: the kernel state that console-side services (the C
// runtime's exit, the loader's title termination) act on.
#pragma once

namespace zix {
class Runtime;
namespace system {
class KernelState;
}
}  // namespace zix

namespace zix::kernel {

// The runtime's kernel initialiser: makes `kernel_state` the running title's.
void InitializeKernel(Runtime* runtime, system::KernelState* kernel_state);
// Forgets `kernel_state` if it is the running title's (the runtime is going away).
void ShutdownKernel(system::KernelState* kernel_state);

// The running title's kernel state, or null.
system::KernelState* CurrentKernelState();

// Ends the running title (KernelState::TerminateTitle); without one, stops every console thread.
void XamLoaderTerminateTitle();

}  // namespace zix::kernel
