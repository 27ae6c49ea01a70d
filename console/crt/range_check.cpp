#include "console/crt/range_check.h"

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

bool CheckRange(std::string_view routine, u32 address, u64 size) {
  if (guest::RangeFits(address, size)) return true;
  zix::CrtLog().error("{}: {:#x} bytes at {:08X} pass the end of console memory; nothing done", routine,
                      size, address);
  return false;
}

}  // namespace console::crt
