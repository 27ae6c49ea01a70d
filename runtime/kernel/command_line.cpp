#include "runtime/kernel/command_line.h"

#include <cstring>

#include "runtime/image/image_data.h"

namespace zix::kernel {

namespace {
GUEST_GLOBAL(char[kCommandLineCapacity], LoadedCommandLine, guest::kDataSegment);
}

void SetLoadedCommandLine(std::string_view text) {
  const size_t length = std::min<size_t>(text.size(), kCommandLineCapacity - 1);
  char* buffer = *LoadedCommandLine.ptr();
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

u32 LoadedCommandLineAddress() { return LoadedCommandLine.address(); }

}  // namespace zix::kernel
