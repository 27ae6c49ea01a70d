#include "game/core/global_table_holder.h"

#include <algorithm>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/global_table.h"
#include "game/system/little_endian.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlobalTable16HolderPtr, guest::kDataSegment);

namespace {

constexpr u32 kEntryHeaderSize = 8;
constexpr u32 kRecordSize = 16;

u32 RecordsOf(u32 holder) { return holder + offsetof(GlobalTable16Holder, records); }

// Copies the entry's records (no more than the area holds, nor than the entry carries) into the
// holder and installs them.
void InstallFrom(u32 holder, u32 block, u32 size) {
  if (size < kEntryHeaderSize) {
    zix::CoreLog().error("Global record table: entry {} has {} bytes, too few for its count; no table is installed",
                         kGlobalTableKey, size);
    return;
  }
  const u8* bytes = guest::HostAddress(block);
  const u32 announced = ReadLE32(bytes + 4);
  const u32 carried = (size - kEntryHeaderSize) / kRecordSize;
  const u32 count = std::min({announced, kGlobalTableCapacity, carried});
  if (count < announced) {
    zix::CoreLog().warn("Global record table: entry {} announces {} records; {} are installed ({} fit, {} bytes carry {})",
                        kGlobalTableKey, announced, count, kGlobalTableCapacity, size, carried);
  }
  GlobalTable16Holder* h = guest::View<GlobalTable16Holder>(holder);
  for (u32 i = 0; i < count; ++i) {
    for (u32 w = 0; w < 4; ++w) h->records[i][w] = ReadLE32(bytes + kEntryHeaderSize + i * kRecordSize + w * 4);
  }
  SetGlobalTable(RecordsOf(holder), static_cast<s32>(count));
}

}  // namespace

u32 GlobalTable16Holder::Construct(u32 holder, u32 data, u32 size, u32 owns) {
  guest::View<GlobalTable16Holder>(holder)->classTable = GlobalTable16HolderTable.address();
  *GlobalTable16HolderPtr = holder;
  ZeroMemory(RecordsOf(holder), kGlobalTableCapacity * kRecordSize);

  ThreadHeapScope scope(kGlobalTableLoadHeap);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, owns);
  const s32 index = ResourcePack::FindKey(pack, kGlobalTableKey);
  if (index < 0) {
    zix::CoreLog().error("Global record table: the pack has no entry {}; no table is installed", kGlobalTableKey);
  } else {
    const u32 entrySize = ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index));
    const u32 block = ResourcePack::LoadEntry(pack, static_cast<u32>(index));
    if (block == 0) {
      zix::CoreLog().error("Global record table: entry {} ({} bytes) could not be loaded into heap {}; no table is installed",
                           kGlobalTableKey, entrySize, kGlobalTableLoadHeap);
    } else {
      InstallFrom(holder, block, entrySize);
      FreeHeapBlock(block, 0);
    }
  }
  ResourcePack::Release(pack);
  return holder;
}

void GlobalTable16Holder::Destruct(u32 holder) {
  guest::View<GlobalTable16Holder>(holder)->classTable = GlobalTable16HolderTable.address();
  // The installed table lives in the holder: it goes with it rather than pointing at freed memory.
  if (GlobalTable16Instance->base == RecordsOf(holder)) SetGlobalTable(0, 0);
}

void GlobalTable16Holder::DeletingDestructor(u32 holder, u32 flags) {
  Destruct(holder);
  if ((flags & 1) != 0) FreeHeapBlock(holder, 1);
}

void CreateGlobalTable16Holder(u32 heap, u32 data, u32 size, u32 owns) {
  if (*GlobalTable16HolderPtr != 0) return;
  u32 holder = 0;
  {
    ThreadHeapScope scope(heap);
    holder = OperatorNew(sizeof(GlobalTable16Holder));
  }
  if (holder != 0) GlobalTable16Holder::Construct(holder, data, size, owns);
  *GlobalTable16HolderPtr = holder;
}

void DestroyGlobalTable16Holder() {
  const u32 holder = *GlobalTable16HolderPtr;
  if (holder != 0) guest::CallVirtual<void>(holder, 0, 1u);
  *GlobalTable16HolderPtr = 0;
}

GUEST_FUNCTION_AUTO(GlobalTable16Holder::DeletingDestructor);
GUEST_CLASS_TABLE(GlobalTable16HolderTable, {GlobalTable16Holder::DeletingDestructor});

}  // namespace game
