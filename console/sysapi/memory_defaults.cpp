#include "console/sysapi/memory_defaults.h"

#include <atomic>

#include "console/crt/memory.h"
#include "console/sysapi/physical_memory.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/virtual_memory.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

namespace console::sysapi {

namespace {

// A virtual block starts 16 bytes into its region: the first word of the region holds the size
// asked for, the second a mark that tells such regions from any other address.
constexpr u32 kVirtualHeader = 16;
constexpr u32 kVirtualBlockMark = 0x584D454D;  // "XMEM"
constexpr u32 kRegionAlignment = 0x10000;

// The region that holds the block at `address`, or 0 when `address` is not a virtual block.
u32 RegionOf(u32 address) {
  if (address < guest::map::kVirtualBase + kVirtualHeader || address >= guest::map::kVirtualEnd) return 0;
  const u32 region = address - kVirtualHeader;
  if (region % kRegionAlignment != 0 || guest::Load32(region + 4) != kVirtualBlockMark) return 0;
  return region;
}

// The console address of the title's hook called `name`, found once the function table is built;
// 0 when the title has none.
class TitleHook {
 public:
  explicit TitleHook(const char* name) : name_(name) {}
  u32 address() {
    const u32 known = address_.load(std::memory_order_acquire);
    if (known != kUnknown) return known;
    const guest::FunctionRegistry& registry = guest::FunctionRegistry::Global();
    if (!registry.built()) return 0;
    const u32 found = registry.AddressOfName(name_);
    address_.store(found, std::memory_order_release);
    return found;
  }

 private:
  static constexpr u32 kUnknown = 0xFFFF'FFFF;
  const char* name_;
  std::atomic<u32> address_{kUnknown};
};

TitleHook AllocHook("XMemAlloc");
TitleHook FreeHook("XMemFree");
TitleHook SizeHook("XMemSize");

}  // namespace

u32 XMemHeapAlignment(u32 attributes) {
  switch (XMemAlignmentCode(attributes)) {
    case 1:
      return 4;
    case 2:
      return 8;
    default:
      return 16;
  }
}

u32 XMemPhysicalAlignmentOf(u32 attributes) {
  const u32 code = XMemAlignmentCode(attributes);
  return code >= 2 ? 1u << code : 4096;
}

u32 XMemProtectForCode(u32 code) {
  // Read-write; write-combined read-write; uncached read-write; read-write again. All on 4 KiB
  // pages, which every physical alignment code accepts.
  static constexpr u32 kProtect[4] = {0x04, 0x404, 0x204, 0x04};
  return kProtect[code & 3];
}

u32 AllocateVirtualBlock(u32 size) {
  if (size == 0 || size > 0xFFFF'FFFFu - kVirtualHeader) return 0;
  guest::StackFrame frame;
  const u32 base = frame.Alloc(8);
  guest::Store32(base, 0);
  guest::Store32(base + 4, size + kVirtualHeader);
  if (zix::kernel::NtAllocateVirtualMemory(base, base + 4, zix::kernel::kMemReserve | zix::kernel::kMemCommit, 0x04,
                                           0) != zix::kernel::kStatusSuccess) {
    return 0;
  }
  const u32 region = guest::Load32(base);
  guest::Store32(region, size);
  guest::Store32(region + 4, kVirtualBlockMark);
  return region + kVirtualHeader;
}

bool FreeVirtualBlock(u32 address) {
  const u32 region = RegionOf(address);
  if (region == 0) {
    zix::SysapiLog().warn("Free of {:08X}, which is not a block of the default allocator", address);
    return false;
  }
  guest::StackFrame frame;
  const u32 base = frame.Alloc(8);
  guest::Store32(base, region);
  guest::Store32(base + 4, 0);
  // The mark goes first, so a second free of the same address is recognised.
  guest::Store32(region + 4, 0);
  return zix::kernel::NtFreeVirtualMemory(base, base + 4, zix::kernel::kMemRelease, 0) == zix::kernel::kStatusSuccess;
}

u32 VirtualBlockSize(u32 address) {
  const u32 region = RegionOf(address);
  return region == 0 ? 0 : guest::Load32(region);
}

u32 XMemAllocDefault(u32 size, u32 attributes) {
  if (size == 0) return 0;
  if ((attributes & kXMemPhysicalBit) != 0) {
    // Physical blocks come zero-filled from the platform.
    return XPhysicalAllocEx(size, 0, 0xFFFF'FFFF, XMemPhysicalAlignmentOf(attributes),
                            XMemProtectForCode(XMemProtectionCode(attributes)));
  }
  // A fresh virtual region reads as zeros, so bit 30 is satisfied already.
  return AllocateVirtualBlock(size);
}
GUEST_FUNCTION_AUTO(XMemAllocDefault);

void XMemFreeDefault(u32 address, u32 attributes) {
  if (address == 0) return;
  if ((attributes & kXMemPhysicalBit) != 0) {
    XPhysicalFree(address);
  } else {
    FreeVirtualBlock(address);
  }
}
GUEST_FUNCTION_AUTO(XMemFreeDefault);

u32 XMemSizeDefault(u32 address, u32 attributes) {
  if (address == 0) return 0;
  return (attributes & kXMemPhysicalBit) != 0 ? XPhysicalSize(address) : VirtualBlockSize(address);
}
GUEST_FUNCTION_AUTO(XMemSizeDefault);

u32 LibraryAlloc(u32 size, u32 attributes) {
  const u32 hook = AllocHook.address();
  return hook != 0 ? guest::Call<u32>(hook, size, attributes) : XMemAllocDefault(size, attributes);
}

void LibraryFree(u32 address, u32 attributes) {
  const u32 hook = FreeHook.address();
  if (hook != 0) {
    guest::Call<void>(hook, address, attributes);
  } else {
    XMemFreeDefault(address, attributes);
  }
}

u32 LibrarySize(u32 address, u32 attributes) {
  const u32 hook = SizeHook.address();
  return hook != 0 ? guest::Call<u32>(hook, address, attributes) : XMemSizeDefault(address, attributes);
}

void XMemSet(u32 dest, u32 value, u32 size) { console::crt::memset(dest, static_cast<s32>(value), size); }
GUEST_FUNCTION_AUTO(XMemSet);

}  // namespace console::sysapi
