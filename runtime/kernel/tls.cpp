#include "runtime/kernel/tls.h"

#include <bitset>
#include <mutex>

#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/processor_block.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace zix::kernel {

namespace {

std::mutex g_slots_mutex;
std::bitset<kTlsSlotCount> g_allocated;

bool IsAllocated(u32 index) {
  std::lock_guard lock(g_slots_mutex);
  return index < kTlsSlotCount && g_allocated.test(index);
}

be<u32>& Slot(u32 index) { return guest::View<ProcessorBlock>(CurrentProcessorBlock())->tls[index]; }

}  // namespace

u32 KeTlsAlloc() {
  std::lock_guard lock(g_slots_mutex);
  for (u32 index = 0; index < kTlsSlotCount; ++index) {
    if (g_allocated.test(index)) continue;
    g_allocated.set(index);
    // Values left from an earlier owner of the slot were cleared when it was freed.
    return index;
  }
  KernelLog().error("KeTlsAlloc: all {} slots are taken", kTlsSlotCount);
  return 0xFFFFFFFF;
}

u32 KeTlsFree(u32 index) {
  std::lock_guard lock(g_slots_mutex);
  if (index >= kTlsSlotCount || !g_allocated.test(index)) return 0;
  // Cleared before the slot can be handed out again.
  ForEachProcessorBlock([index](u32 block) { guest::View<ProcessorBlock>(block)->tls[index] = 0; });
  g_allocated.reset(index);
  return 1;
}

u32 KeTlsGetValue(u32 index) { return IsAllocated(index) ? Slot(index).get() : 0; }

u32 KeTlsSetValue(u32 index, u32 value) {
  if (!IsAllocated(index)) return 0;
  Slot(index) = value;
  return 1;
}

}  // namespace zix::kernel
