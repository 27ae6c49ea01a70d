#include "console/sysapi/file_cache_size.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

namespace {
GUEST_GLOBAL(be<u32>, FileCacheElements, guest::kDataSegment);
}  // namespace

u32 XSetFileCacheSize(u32 bytes) {
  // Counted in 64 bits so a size near 4 GiB does not wrap to a small count.
  *FileCacheElements = static_cast<u32>((static_cast<u64>(bytes) + kFileCacheElementBytes - 1) / kFileCacheElementBytes);
  return 1;
}
GUEST_FUNCTION_AUTO(XSetFileCacheSize);

u32 FileCacheElementCount() { return *FileCacheElements; }

}  // namespace console::sysapi
