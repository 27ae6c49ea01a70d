#include "runtime/kernel/processor_block.h"

#include <cstddef>
#include <cstring>

#include "runtime/kernel/kernel_thread.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "runtime/memory/range_allocator.h"

namespace zix::kernel {

namespace {
guest::RangeAllocator& BlockRanges() {
  static auto* ranges = [] {
    auto* r = new guest::RangeAllocator(guest::map::kThreadBlockBase, guest::map::kThreadBlockEnd);
    guest::AddResetHook([r] { r->Reset(); });
    return r;
  }();
  return *ranges;
}
}  // namespace

u32 AllocateProcessorBlock(u32 thread_id) {
  const u32 address = BlockRanges().Allocate(sizeof(ProcessorBlock), 256);
  if (address == 0) return 0;
  std::memset(guest::HostAddress(address), 0, sizeof(ProcessorBlock));
  auto* block = guest::View<ProcessorBlock>(address);
  block->tls_slots = address + static_cast<u32>(offsetof(ProcessorBlock, tls));
  block->engine_block = address + static_cast<u32>(offsetof(ProcessorBlock, engine));
  block->thread_id = thread_id;
  return address;
}

void FreeProcessorBlock(u32 address, u64 memory_generation) {
  if (address != 0 && memory_generation == guest::MemoryGeneration()) BlockRanges().Free(address);
}

}  // namespace zix::kernel
