#include "game/core/title_codes.h"

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_DATA(be<u32>[kOneBasedCodeCount], OneBasedCodeTable, guest::kDataSegment,
           {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
GUEST_DATA(be<u32>[kCode5Count], Code5Table, guest::kDataSegment, {0, 1, 2, 3, 4});

namespace {

// An index past the table would read whatever follows it: answer 0 instead and say so.
template <u32 N>
u32 Lookup(const guest::Constant<be<u32>[N]>& table, u32 index, const char* name) {
  if (index >= N) {
    zix::CoreLog().warn("{}: index {} is beyond its {} entries", name, index, N);
    return 0;
  }
  return (*table)[index];
}

}  // namespace

u32 GetTitleId() { return kGameTitleId; }
u32 IndexToOneBasedCode(u32 index) { return Lookup(OneBasedCodeTable, index, "IndexToOneBasedCode"); }
u32 IndexToCode5(u32 index) { return Lookup(Code5Table, index, "IndexToCode5"); }

}  // namespace game
