// Helpers for the C runtime's tests: texts placed in and read back from console memory.
#pragma once

#include <string>
#include <string_view>

#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt::test {

// A scratch range of console memory that nothing else uses in a test.
inline constexpr u32 kScratch = 0x0010'0000;

// Writes `text` and a NUL at `address`; returns `address`.
inline u32 PutText(u32 address, std::string_view text) {
  guest::WriteBytes(address, text.data(), text.size());
  guest::Store8(address + static_cast<u32>(text.size()), 0);
  return address;
}

// The NUL-terminated text at `address` (at most `limit` bytes).
inline std::string ReadText(u32 address, u32 limit = 4096) {
  std::string text;
  for (u32 i = 0; i < limit && guest::Load8(address + i) != 0; ++i) text.push_back(static_cast<char>(guest::Load8(address + i)));
  return text;
}

}  // namespace console::crt::test
