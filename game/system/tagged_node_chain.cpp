#include "game/core/tagged_node.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

TaggedNode* Node(u32 node) { return guest::View<TaggedNode>(node); }

// Calls class-table slot `slot` of every active node after the head `node`. The next link is read
// before each call, so a callee may unlink itself.
void BroadcastSlot(u32 node, u32 slot) {
  if (node == 0 || Node(node)->previous != 0) return;
  for (u32 n = Node(node)->next; n != 0;) {
    const u32 following = Node(n)->next;
    if (Node(n)->active != 0) guest::CallVirtual<void>(n, slot);
    n = following;
  }
}

}  // namespace

void TaggedNode::InsertSorted(u32 anchor, u32 node, u32 key) {
  if (anchor == 0) return;
  TaggedNode* n = Node(node);
  n->listWord = key;
  if (key < Node(anchor)->listWord) {
    // Before the first node, walking back from the anchor, whose predecessor's word is not above the key.
    u32 at = anchor;
    while (Node(at)->previous != 0 && Node(Node(at)->previous)->listWord > key) at = Node(at)->previous;
    const u32 previous = Node(at)->previous;
    n->previous = previous;
    n->next = at;
    if (previous != 0) Node(previous)->next = node;
    Node(at)->previous = node;
  } else {
    // After the last node, walking on from the anchor, whose word is not above the key: equal words
    // keep their insertion order.
    u32 at = anchor;
    while (Node(at)->next != 0 && Node(Node(at)->next)->listWord <= key) at = Node(at)->next;
    const u32 next = Node(at)->next;
    n->previous = at;
    n->next = next;
    if (next != 0) Node(next)->previous = node;
    Node(at)->next = node;
  }
}

void TaggedNode::DetachAll(u32 node) {
  if (node == 0) return;
  for (u32 n = GetHead(node); n != 0;) {
    const u32 following = Node(n)->next;
    Unlink(n);
    n = following;
  }
}

void TaggedNode::BroadcastToEnabled(u32 node) { BroadcastSlot(node, kNotifySlot); }

void TaggedNode::BroadcastNextToEnabled(u32 node) { BroadcastSlot(node, kNotifySlot + 1); }

GUEST_FUNCTION_AUTO(TaggedNode::BroadcastToEnabled);
GUEST_FUNCTION_AUTO(TaggedNode::BroadcastNextToEnabled);

}  // namespace game
