#include "console/sysapi/async_call.h"

#include <atomic>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/console_range.h"

namespace console::sysapi {

namespace {

// The result word is written by the thread that completes the call and polled by the caller.
std::atomic_ref<u32> ResultWord(u32 overlapped) {
  return std::atomic_ref<u32>(*reinterpret_cast<u32*>(guest::HostAddress(overlapped + offsetof(XOverlapped, result))));
}

u32 LoadResult(u32 overlapped) { return __builtin_bswap32(ResultWord(overlapped).load(std::memory_order_acquire)); }

// How long a waiting XGetOverlappedResult sleeps between looks.
constexpr u32 kOverlappedPollMs = 1;

}  // namespace

bool StartOverlapped(u32 overlapped) {
  if (!zix::kernel::IsAccessibleRange(overlapped, sizeof(XOverlapped))) return false;
  XOverlapped* record = guest::View<XOverlapped>(overlapped);
  record->length = 0;
  record->extendedError = 0;
  ResultWord(overlapped).store(__builtin_bswap32(kErrorIoPending), std::memory_order_release);
  return true;
}

void CompleteOverlapped(u32 overlapped, u32 result, u32 length) {
  XOverlapped* record = guest::View<XOverlapped>(overlapped);
  record->length = length;
  record->extendedError = result;
  const u32 event = record->event;
  ResultWord(overlapped).store(__builtin_bswap32(result), std::memory_order_release);
  if (event != 0) SetEvent(event);
}

u32 XGetOverlappedResult(u32 overlapped, u32 lengthOut, u32 wait) {
  if (!zix::kernel::IsAccessibleRange(overlapped, sizeof(XOverlapped))) return kErrorInvalidParameter;
  if (lengthOut != 0 && !zix::kernel::IsAccessibleRange(lengthOut, 4)) return kErrorInvalidParameter;
  u32 result = LoadResult(overlapped);
  while (result == kErrorIoPending && wait != 0) {
    Sleep(kOverlappedPollMs);
    result = LoadResult(overlapped);
  }
  if (result != kErrorIoPending && lengthOut != 0) guest::Store32(lengthOut, guest::View<XOverlapped>(overlapped)->length);
  return result;
}

GUEST_FUNCTION_AUTO(XGetOverlappedResult);

}  // namespace console::sysapi
