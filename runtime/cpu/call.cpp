#include "runtime/cpu/call.h"

#include <fmt/format.h>

#include "runtime/base/stop.h"

namespace guest::detail {

void StopOnUnresolved(u32 address) {
  zix::StopTitle(fmt::format("call to unregistered console address {:08X}", address));
}

}  // namespace guest::detail
