#include "console/crt/sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/crt/range_check.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

namespace {

// Sorts the element indices with a bottom-up merge sort (the elements stay where they are while the
// comparison runs), then moves the elements into that order.
template <typename Less>
void SortElements(u32 base, u32 count, u32 size, Less less) {
  std::vector<u32> order(count);
  std::vector<u32> merged(count);
  for (u32 i = 0; i < count; ++i) order[i] = i;
  for (u64 width = 1; width < count; width *= 2) {
    for (u64 left = 0; left < count; left += 2 * width) {
      const u64 middle = std::min<u64>(left + width, count);
      const u64 right = std::min<u64>(left + 2 * width, count);
      u64 a = left, b = middle, out = left;
      while (a < middle && b < right) {
        // Take from the right run only when it is strictly smaller: equal elements keep their order.
        merged[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
      }
      while (a < middle) merged[out++] = order[a++];
      while (b < right) merged[out++] = order[b++];
    }
    order.swap(merged);
  }

  std::vector<u8> copy(static_cast<size_t>(count) * size);
  std::memcpy(copy.data(), guest::HostAddress(base), copy.size());
  for (u32 i = 0; i < count; ++i) {
    std::memcpy(guest::HostAddress(base + i * size), copy.data() + static_cast<size_t>(order[i]) * size, size);
  }
}

}  // namespace

void qsort(u32 base, u32 count, u32 size, u32 compare) {
  if (count < 2 || size == 0 || !CheckRange("qsort", base, static_cast<u64>(count) * size)) return;
  SortElements(base, count, size, [&](u32 i, u32 j) {
    return guest::Call<s32>(compare, base + i * size, base + j * size) < 0;
  });
}

void qsort_s(u32 base, u32 count, u32 size, u32 compare, u32 context) {
  if (count < 2 || size == 0 || !CheckRange("qsort_s", base, static_cast<u64>(count) * size)) return;
  SortElements(base, count, size, [&](u32 i, u32 j) {
    return guest::Call<s32>(compare, context, base + i * size, base + j * size) < 0;
  });
}

u32 bsearch(u32 key, u32 base, u32 count, u32 size, u32 compare) {
  if (count == 0 || !CheckRange("bsearch", base, static_cast<u64>(count) * size)) return 0;
  u32 low = 0;
  u32 high = count;
  while (low < high) {
    const u32 middle = low + (high - low) / 2;
    const u32 element = base + middle * size;
    const s32 order = guest::Call<s32>(compare, key, element);
    if (order == 0) return element;
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return 0;
}

GUEST_FUNCTION_AUTO(console::crt::qsort);
GUEST_FUNCTION_AUTO(console::crt::qsort_s);
GUEST_FUNCTION_AUTO(console::crt::bsearch);

}  // namespace console::crt
