// The content service's record queries as the record tables ask them: every query answers 0 while
// there is no content service.
#pragma once

#include "game/app/content_service.h"
#include "runtime/base/types.h"

namespace game {

// `query` (one of ContentService's IsKind... operations) of `id` on the program's service.
inline u32 AskContentService(u32 (*query)(u32 self, u32 id), u32 id) {
  const u32 service = *ContentServiceInstance;
  return service != 0 ? query(service, id) : 0;
}

}  // namespace game
