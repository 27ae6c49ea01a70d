#include "game/core/object_array.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
constexpr u32 kCountBytes = 4;
constexpr u32 kWideAlignment = 16;

u32 HeaderSize(u32 alignment) { return alignment >= kWideAlignment ? kWideAlignment : kCountBytes; }
}  // namespace

u32 NewObjectArray(u32 count, u32 elementSize, u32 alignment) {
  const u32 header = HeaderSize(alignment);
  const u64 bytes = static_cast<u64>(count) * elementSize + header;
  // A size past 32 bits asks for a block that cannot exist.
  const u32 block = OperatorNewArray(bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(bytes));
  if (block == 0) return 0;
  const u32 first = block + header;
  guest::Store32(first - kCountBytes, count);
  return first;
}

u32 ObjectArrayCount(u32 first) { return guest::Load32(first - kCountBytes); }

void DeleteObjectArray(u32 first, u32 elementSize, u32 alignment, u32 flags, void (*destruct)(u32 element)) {
  const u32 count = ObjectArrayCount(first);
  for (u32 i = count; i-- > 0;) destruct(first + i * elementSize);
  if ((flags & 1) != 0) FreeHeapBlock(first - HeaderSize(alignment), 2);
}

}  // namespace game
