#include "console/crt/random.h"

#include "runtime/cpu/function_registry.h"

namespace console::crt {

namespace {
// Console threads are host threads, so the per-thread seed is a host thread-local.
thread_local u32 t_seed = 1;
}  // namespace

s32 rand() {
  t_seed = t_seed * 214013u + 2531011u;
  return static_cast<s32>((t_seed >> 16) & 0x7FFFu);
}

void srand(u32 seed) { t_seed = seed; }

GUEST_FUNCTION_AUTO(console::crt::rand);
GUEST_FUNCTION_AUTO(console::crt::srand);

}  // namespace console::crt
