#include "game/flow/hmcl.h"

#include "game/core/tagged_node.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ComponentHostInstance, 0x824D4960);

namespace {

// The component's display layers arrive with the game flow, which also makes the host; a host
// planted without them is reported once and left alone.
u32 ComponentWithLayers() {
  const u32 component = GetHmclComponent();
  if (component == 0) return 0;
  static bool reported = false;
  if (!reported) {
    reported = true;
    zix::Logger("flow").warn("HMCl component {:08X} found without its display layers: left alone", component);
  }
  return 0;
}

}  // namespace

u32 GetHmclComponent() {
  const u32 host = *ComponentHostInstance;
  if (host == 0) return 0;
  const u32 node = TaggedNode::FindChild(host + kComponentHostListOffset, MakeTag("HMCl"));
  if (node == 0) return 0;
  return guest::View<TaggedNode>(node)->payload;
}

s32 HmclGetValue() {
  ComponentWithLayers();
  return 0;
}

void HmclSetValue(s32) { ComponentWithLayers(); }

void HmclAssignResource(s32, s32) { ComponentWithLayers(); }

void HmclResetSlots() { ComponentWithLayers(); }

void HmclSelect(s32, u32) { ComponentWithLayers(); }

void ForwardToHmclMember1724(s32) { ComponentWithLayers(); }

GUEST_FUNCTION(0x82145DA0, HmclSetValue);
GUEST_FUNCTION(0x82145588, HmclAssignResource);
GUEST_FUNCTION(0x821456E0, HmclResetSlots);
GUEST_FUNCTION(0x82145C78, HmclSelect);
GUEST_FUNCTION(0x82145678, ForwardToHmclMember1724);

}  // namespace game
