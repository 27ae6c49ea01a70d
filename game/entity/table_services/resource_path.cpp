#include "game/entity/table_services/resource_path.h"

#include "game/entity/tables/id_records.h"
#include "game/save/progress_model.h"
#include "game/system/archive_index.h"
#include "game/system/format_string.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_DATA(char[13], ResourcePathFormat, guest::kDataSegment, "CHAR/%u_%02u");

namespace {

constexpr u32 kFirstUnredirectedId = 22500;
// Redirects are followed this many records deep: records that redirect to each other would
// otherwise never end the look-up.
constexpr u32 kRedirectDepthLimit = 4;

void FormatPathAtDepth(u32 out, u32 id, u32 depth) {
  u32 group = id / 100;
  const u32 variant = id % 100;
  const u32 record = id < kFirstUnredirectedId ? LookupIdRecord(group) : 0;
  const u32 redirect = record != 0 ? guest::View<IdRecord>(record)->redirect : 0;
  if (redirect != 0) {
    const u32 redirected = 100 * redirect + variant;
    if (IsBelow5000(redirected) != 0) {
      if (IsSaveSlotUsed(redirect) != 0) group = redirect;
    } else if (depth < kRedirectDepthLimit) {
      guest::StackFrame frame;
      const u32 path = frame.Alloc(kResourcePathSize);
      FormatPathAtDepth(path, redirected, depth + 1);
      if (FindArchiveEntry(path, 0) != 0) group = redirect;
    }
  }
  FormatString(out, kResourcePathSize, ResourcePathFormat.address(), group, variant);
}

}  // namespace

void FormatResourcePath(u32, u32 out, u32 id) { FormatPathAtDepth(out, id, 0); }

}  // namespace game
