// The base of every tagged entity, as far as code outside the entity layer reads it: the entity's
// reference point and the pointer through which others reach it. The rest of the layout belongs to
// the entity layer.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct StateObject {
  /*0x000*/ u8 pad_000[0x1A0];
  /*0x1A0*/ be<f32> location[4];  // x, y, z, 1
  /*0x1B0*/ be<u32> locationRef;  // the entity's position: three floats, normally `location`
};
GUEST_OFFSET(StateObject, location, 0x1A0);
GUEST_OFFSET(StateObject, locationRef, 0x1B0);

}  // namespace game
