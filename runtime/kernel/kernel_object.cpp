#include "runtime/kernel/kernel_object.h"

#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

namespace zix::kernel {

std::string ReadObjectName(u32 address) {
  constexpr u32 kMaxNameLength = 255;
  std::string name;
  if (address < guest::map::kNullGuardEnd) return name;
  const u64 readable = guest::map::kAddressSpaceSize - address;
  const u32 limit = readable < kMaxNameLength ? static_cast<u32>(readable) : kMaxNameLength;
  for (u32 i = 0; i < limit; ++i) {
    const u8 c = guest::Load8(address + i);
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

}  // namespace zix::kernel
