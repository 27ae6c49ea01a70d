#include "game/entity/display_transform.h"

#include "game/render/render_node.h"

namespace game {

void SaveAndResetDisplayTransform(u32 destination) {
  const u32 record = *CurrentScreenTransform;
  if (record == 0) return;
  CopyMemory32(destination, record);
  InitFloatRecord32(record);
}

}  // namespace game
