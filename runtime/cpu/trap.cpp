#include "runtime/cpu/trap.h"

#include <string>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

void ppc_trap(zix::PPCContext& ctx, uint8_t* memory_base, uint16_t type) {
  spdlog::logger* log = zix::GetLoggerRaw(zix::log::cpu());
  switch (type) {
    case 0:
    case 22:
      log->warn("tw/td trap hit (type {})", type);
      return;
    case 20:
    case 26: {
      // A text the console code hands to the debugger. The length comes from the console code:
      // cut it at the end of console memory rather than read past it.
      const u32 address = static_cast<u32>(ctx.r[3]);
      u64 length = ctx.r[4] & 0xFFFF;
      if (length != 0 && address < guest::map::kNullGuardEnd) {
        // The first page is never mapped: a text there is a bad pointer, not something to read.
        log->warn("(service trap) text at {:08X} is not in console memory", address);
        return;
      }
      if (!guest::RangeFits(address, length)) length = guest::map::kAddressSpaceSize - address;
      const std::string text(reinterpret_cast<const char*>(memory_base) + address, length);
      log->debug("(service trap) {}", text);
      return;
    }
    case 25:
      return;
    default:
      log->warn("Unknown trap type {}", type);
      return;
  }
}
