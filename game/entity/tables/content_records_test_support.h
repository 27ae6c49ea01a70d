// Tests of content-backed records: a content service that holds only a record set, planted in the
// service's global word (console memory is fresh in every test, so nothing needs undoing).
#pragma once

#include <initializer_list>

#include "game/app/content_service.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"

namespace testing_support {

inline ::guest::Global<game::ContentService> PlantedContentService("PlantedContentService", guest::kDataSegment);
inline ::guest::Global<game::ContentRecord[8]> PlantedContentRecords("PlantedContentRecords", guest::kDataSegment);

struct PlantedContentRecord {
  u32 kind, id, state;  // state 0 absent, 1 present, 2 ready
};

// Plants the service with these records (at most eight).
inline void PlantContentRecords(std::initializer_list<PlantedContentRecord> records) {
  u32 n = 0;
  for (const PlantedContentRecord& r : records) {
    (*PlantedContentRecords)[n++] = game::ContentRecord{{r.kind}, {r.id}, {0}, {r.state}};
  }
  PlantedContentService->records.records = PlantedContentRecords.address();
  PlantedContentService->records.count = n;
  *game::ContentServiceInstance = PlantedContentService.address();
}

}  // namespace testing_support
