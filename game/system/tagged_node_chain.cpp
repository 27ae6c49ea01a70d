#include "game/core/tagged_node.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

// Calls class-table slot `slot` of every active node after the head `node`. The next link is read
// before each call, so a callee may unlink itself.
void BroadcastSlot(u32 node, u32 slot) {
  if (node == 0 || TaggedNodeAt(node)->previous != 0) return;
  for (u32 n = TaggedNodeAt(node)->next; n != 0;) {
    const u32 following = TaggedNodeAt(n)->next;
    if (TaggedNodeAt(n)->active != 0) guest::CallVirtual<void>(n, slot);
    n = following;
  }
}

}  // namespace

void TaggedNode::InsertSorted(u32 anchor, u32 node, u32 key) {
  if (anchor == 0) return;
  TaggedNode* n = TaggedNodeAt(node);
  n->listWord = key;
  if (key < TaggedNodeAt(anchor)->listWord) {
    // Before the first node, walking back from the anchor, whose predecessor's word is not above the key.
    u32 at = anchor;
    while (TaggedNodeAt(at)->previous != 0 && TaggedNodeAt(TaggedNodeAt(at)->previous)->listWord > key)
      at = TaggedNodeAt(at)->previous;
    const u32 previous = TaggedNodeAt(at)->previous;
    n->previous = previous;
    n->next = at;
    if (previous != 0) TaggedNodeAt(previous)->next = node;
    TaggedNodeAt(at)->previous = node;
  } else {
    // After the last node, walking on from the anchor, whose word is not above the key: equal words
    // keep their insertion order.
    u32 at = anchor;
    while (TaggedNodeAt(at)->next != 0 && TaggedNodeAt(TaggedNodeAt(at)->next)->listWord <= key)
      at = TaggedNodeAt(at)->next;
    const u32 next = TaggedNodeAt(at)->next;
    n->previous = at;
    n->next = next;
    if (next != 0) TaggedNodeAt(next)->previous = node;
    TaggedNodeAt(at)->next = node;
  }
}

void TaggedNode::DetachAll(u32 node) {
  if (node == 0) return;
  for (u32 n = GetHead(node); n != 0;) {
    const u32 following = TaggedNodeAt(n)->next;
    Unlink(n);
    n = following;
  }
}

void TaggedNode::BroadcastToEnabled(u32 node) { BroadcastSlot(node, kNotifySlot); }

void TaggedNode::BroadcastNextToEnabled(u32 node) { BroadcastSlot(node, kNotifySlot + 1); }

GUEST_FUNCTION_AUTO(TaggedNode::BroadcastToEnabled);
GUEST_FUNCTION_AUTO(TaggedNode::BroadcastNextToEnabled);

}  // namespace game
