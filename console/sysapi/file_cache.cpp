#include "console/sysapi/file_cache.h"

#include <mutex>

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/console_range.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

namespace {

constexpr u32 kShutDown = 0;
constexpr u32 kInitialised = 1;
constexpr u32 kStarted = 2;

std::mutex g_mutex;
FileCacheState g_state;  // under g_mutex

}  // namespace

u32 FileCacheInit(u32 flags, u32 arg1, u32 arg2, u32 arg3, u32 arg4) {
  std::lock_guard lock(g_mutex);
  g_state.init_args[0] = flags;
  g_state.init_args[1] = arg1;
  g_state.init_args[2] = arg2;
  g_state.init_args[3] = arg3;
  g_state.init_args[4] = arg4;
  g_state.state = kInitialised;
  g_state.mode = 0;
  g_state.list_a.clear();
  g_state.list_b.clear();
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheInit);

s32 FileCacheStartStep(u32 arg0, u32 buffer_size, u32 arg2) {
  std::lock_guard lock(g_mutex);
  if (g_state.state == kShutDown) return kFileCacheStartStepFailed;
  g_state.start_args[0] = arg0;
  g_state.start_args[1] = buffer_size;
  g_state.start_args[2] = arg2;
  g_state.state = kStarted;
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheStartStep);

u32 FileCacheShutdown() {
  std::lock_guard lock(g_mutex);
  g_state.state = kShutDown;
  g_state.mode = 0;
  g_state.list_a.clear();
  g_state.list_b.clear();
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheShutdown);

u32 FileCacheRelease() {
  std::lock_guard lock(g_mutex);
  g_state = FileCacheState{};
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheRelease);

u32 FileCacheSetMode(u32 mode) {
  std::lock_guard lock(g_mutex);
  if (mode != kFileCacheModeOff && mode != kFileCacheModeOn) return kFileCacheErrorInvalidParameter;
  if (g_state.state != kStarted) return kFileCacheErrorNotReady;
  g_state.mode = mode;
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheSetMode);

u32 FileCacheQueryStatistics(u32 record) {
  if (!zix::kernel::IsAccessibleRange(record, kFileCacheStatisticsSize)) return kFileCacheErrorInvalidParameter;
  std::lock_guard lock(g_mutex);
  if (g_state.state == kShutDown) return kFileCacheErrorNotReady;
  u32 words[kFileCacheStatisticsSize / 4] = {};
  words[0] = g_state.state;
  words[1] = g_state.mode;
  words[2] = 0;
  for (u32 i = 0; i < 5; ++i) words[3 + i] = g_state.init_args[i];
  words[8] = g_state.start_args[1];
  words[9] = static_cast<u32>(g_state.list_a.size());
  words[10] = static_cast<u32>(g_state.list_b.size());
  words[11] = g_state.veto_routine != 0 ? 1 : 0;
  for (u32 i = 0; i < kFileCacheStatisticsSize / 4; ++i) guest::Store32(record + 4 * i, words[i]);
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheQueryStatistics);

u32 FileCacheApplyList(u32 kind, u32 list, u32 count) {
  if (kind != kFileCacheListKindA && kind != kFileCacheListKindB) return kFileCacheErrorInvalidParameter;
  if (count > kFileCacheMaxListWords || (count != 0 && !zix::kernel::IsAccessibleRange(list, u64{count} * 4))) {
    zix::KernelLog().warn("FileCacheApplyList: a list of {} words at {:08X} refused", count, list);
    return kFileCacheErrorInvalidParameter;
  }
  std::vector<u32> words(count);
  for (u32 i = 0; i < count; ++i) words[i] = guest::Load32(list + 4 * i);
  std::lock_guard lock(g_mutex);
  if (g_state.state != kStarted) return kFileCacheErrorNotReady;
  (kind == kFileCacheListKindA ? g_state.list_a : g_state.list_b) = std::move(words);
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheApplyList);

u32 FileCacheRegisterVeto(u32 routine, u32 context) {
  std::lock_guard lock(g_mutex);
  g_state.veto_routine = routine;
  g_state.veto_context = context;
  return 0;
}
GUEST_FUNCTION_AUTO(FileCacheRegisterVeto);

FileCacheState GetFileCacheState() {
  std::lock_guard lock(g_mutex);
  return g_state;
}

}  // namespace console::sysapi
