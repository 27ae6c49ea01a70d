#include "game/framework/family_h/data_operations.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
constexpr u32 kPairSize = 8;
}  // namespace

// A merge sort: the comparison is a game function reached through the resolver, so the number of
// calls matters more than moves. Pairs that compare equal keep their order.
void SortArray8(u32 context, u32 pairs, u32 count, u32 compare) {
  if (count < 2) return;
  guest::StackFrame frame;
  const u32 scratch = frame.Alloc(count * kPairSize, 8);
  u32 from = pairs;
  u32 to = scratch;
  for (u32 width = 1; width < count; width *= 2) {
    for (u32 start = 0; start < count; start += 2 * width) {
      const u32 middle = std::min(start + width, count);
      const u32 end = std::min(start + 2 * width, count);
      u32 left = start;
      u32 right = middle;
      for (u32 out = start; out < end; ++out) {
        u32 take;
        if (left < middle &&
            (right >= end || guest::Call<s32>(compare, context, from + left * kPairSize,
                                              from + right * kPairSize) <= 0)) {
          take = left++;
        } else {
          take = right++;
        }
        std::memcpy(guest::HostAddress(to + out * kPairSize), guest::HostAddress(from + take * kPairSize),
                    kPairSize);
      }
    }
    std::swap(from, to);
  }
  if (from != pairs) std::memcpy(guest::HostAddress(pairs), guest::HostAddress(from), count * kPairSize);
}

}  // namespace game
