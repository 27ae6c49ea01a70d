#include "game/core/startup_file_handover.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, CoreStartupFileSize, guest::kDataSegment);

void StartCoreServicesWithFile(u32 mode, u32 data, u32 size) {
  *CoreStartupFileSize = data != 0 ? size : 0;
  const bool pack = data != 0 && size >= 4 && guest::Load8(data) == 'P' && guest::Load8(data + 1) == 'A' &&
                    guest::Load8(data + 2) == 'C' && guest::Load8(data + 3) == 'H';
  if (data == 0) {
    zix::AppLog().warn("Core services: no start-up file was read (mode {})", mode);
  } else {
    zix::AppLog().debug("Core services: start-up file of {} bytes{} (mode {})", size, pack ? "" : ", not a pack",
                        mode);
  }
}

GUEST_FUNCTION_AUTO(StartCoreServicesWithFile);

}  // namespace game
