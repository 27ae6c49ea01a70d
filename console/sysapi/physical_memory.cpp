#include "console/sysapi/physical_memory.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/physical_memory.h"

namespace console::sysapi {

u32 XPhysicalAlloc(u32 size, u32 max_address, u32 alignment, u32 protect) {
  return zix::kernel::AllocatePhysical(size, 0, max_address, alignment, protect);
}
GUEST_FUNCTION_AUTO(XPhysicalAlloc);

u32 XPhysicalAllocEx(u32 size, u32 low_address, u32 high_address, u32 alignment, u32 protect) {
  return zix::kernel::AllocatePhysical(size, low_address, high_address, alignment, protect);
}
GUEST_FUNCTION_AUTO(XPhysicalAllocEx);

void XPhysicalFree(u32 address) { zix::kernel::FreePhysical(address); }
GUEST_FUNCTION_AUTO(XPhysicalFree);

u32 XPhysicalSize(u32 address) { return zix::kernel::PhysicalAllocationSize(address); }
GUEST_FUNCTION_AUTO(XPhysicalSize);

}  // namespace console::sysapi
