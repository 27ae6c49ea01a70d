// Test data for readers of console text: the bytes placed so that they end at the very end of the
// console address space, where the guard after it makes any read past the data fault.
#pragma once

#include <string_view>

#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

namespace game::testing_text {

// The console address of the copy; its last byte is at 0xFFFFFFFF.
inline u32 PlaceAtMemoryEnd(std::string_view bytes) {
  const u32 address = static_cast<u32>(guest::map::kAddressSpaceSize - bytes.size());
  guest::WriteBytes(address, bytes.data(), bytes.size());
  return address;
}

}  // namespace game::testing_text
