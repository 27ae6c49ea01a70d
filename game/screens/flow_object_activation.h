// How a flow object is started: plainly activated (the request dialog hears that an object became
// active) or prepared for saving first, after which the object's own start operation takes over.
// DualRegisteredObject::Activate, ::PrepareForSave and ::ActivateFromSaveState are defined here
// beside ActivateFlowObject.
#pragma once

#include "game/flow/flow_object_base.h"
#include "runtime/base/types.h"

namespace game {

// With the id table ready: prepared for saving, then the object's StartPrepared; else activated.
void ActivateFlowObject(u32 object);

}  // namespace game
