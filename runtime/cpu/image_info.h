// The image description the shell hands to the runtime: the console image's address layout and
// the table of every host function that stands for a console function.
#pragma once

#include <functional>

#include "runtime/base/types.h"
#include "runtime/cpu/ppc_context.h"

namespace zix {

namespace system {
class KernelState;
}

// One pair of the function table; the table ends with a pair of zeros.
struct PPCFuncMapping {
  u64 guest;
  PPCFunc* host;
};

struct PPCImageInfo {
  u32 code_base = 0;
  u32 code_size = 0;
  u32 image_base = 0;
  u32 image_size = 0;
  const PPCFuncMapping* func_mappings = nullptr;
  bool init_crt_heap = false;
  std::function<void(system::KernelState*)> post_setup_hook;
  u64 reserved = 0;
};

}  // namespace zix
