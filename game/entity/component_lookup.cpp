#include "game/entity/component_lookup.h"

#include "game/core/tagged_node.h"

namespace game {

u32 FindComponent(u32 node, u32 tag) {
  const u32 found = TaggedNode::FindChild(node, tag);
  return found != 0 ? static_cast<u32>(TaggedNodeAt(found)->payload) : 0;
}

u32 GetMctlComponent(u32 node) { return FindComponent(node, MakeTag("MCTL")); }
u32 GetMoHoComponent(u32 node) { return FindComponent(node, MakeTag("MoHo")); }
u32 GetLmogComponent(u32 node) { return FindComponent(node, MakeTag("lMoG")); }
u32 GetCnspComponent(u32 node) { return FindComponent(node, MakeTag("CNSP")); }
u32 GetSaraComponent(u32 node) { return FindComponent(node, MakeTag("SARA")); }
u32 GetSyncComponent(u32 node) { return FindComponent(node, MakeTag("SYNC")); }
u32 GetIkteComponent(u32 node) { return FindComponent(node, MakeTag("IKTE")); }
u32 GetCataComponent(u32 node) { return FindComponent(node, MakeTag("CATA")); }
u32 GetSubmComponent(u32 node) { return FindComponent(node, MakeTag("SUBM")); }

}  // namespace game
