// Components found in an entity's component list by their four-character tag. Each look-up takes
// any node of the list (normally the entity's list head) and answers the payload of the node with
// the tag, or 0 when there is none (or its payload is 0).
#pragma once

#include "runtime/base/types.h"

namespace game {

// The payload of TaggedNode::FindChild(node, tag), or 0.
u32 FindComponent(u32 node, u32 tag);

u32 GetMctlComponent(u32 node);  // 'MCTL'
u32 GetMoHoComponent(u32 node);  // 'MoHo'
u32 GetLmogComponent(u32 node);  // 'lMoG'
u32 GetCnspComponent(u32 node);  // 'CNSP'
u32 GetSaraComponent(u32 node);  // 'SARA'
u32 GetSyncComponent(u32 node);  // 'SYNC'
u32 GetIkteComponent(u32 node);  // 'IKTE'
u32 GetCataComponent(u32 node);  // 'CATA'
u32 GetSubmComponent(u32 node);  // 'SUBM'

}  // namespace game
