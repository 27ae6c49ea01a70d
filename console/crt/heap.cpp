#include "console/crt/heap.h"

#include "console/sysapi/memory_defaults.h"
#include "runtime/cpu/function_registry.h"

namespace console::crt {

u32 malloc(u32 size) { return console::sysapi::AllocateVirtualBlock(size); }

void free(u32 address) {
  if (address != 0) console::sysapi::FreeVirtualBlock(address);
}

GUEST_FUNCTION_AUTO(console::crt::malloc);
GUEST_FUNCTION_AUTO(console::crt::free);

}  // namespace console::crt
