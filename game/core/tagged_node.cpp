#include "game/core/tagged_node.h"

#include "game/core/allocation.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

u32 TaggedNode::Construct(u32 node, u32 tag, u32 payload) {
  TaggedNode* n = TaggedNodeAt(node);
  n->classTable = TaggedNodeTable.address();
  n->tag = tag;
  n->listWord = 0;
  n->previous = 0;
  n->next = 0;
  n->payload = payload != 0 ? payload : node;
  n->active = 1;
  n->ownsList = 1;
  return node;
}

u32 TaggedNode::Reinit(u32 node, u32 payload) { return Construct(node, 0, payload); }

void TaggedNode::Destruct(u32 node) {
  TaggedNode* n = TaggedNodeAt(node);
  n->classTable = TaggedNodeTable.address();
  if (n->previous == 0 && n->ownsList != 0) DestroyChildren(node);
  n = TaggedNodeAt(node);
  const u32 previous = n->previous;
  const u32 next = n->next;
  if (previous != 0) TaggedNodeAt(previous)->next = next;
  if (next != 0) {
    TaggedNodeAt(next)->previous = previous;
    n->next = 0;
  }
  n->previous = 0;
}

void TaggedNode::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  if ((flags & 1) != 0) OperatorDelete(node);
}

void TaggedNode::DestroyChildren(u32 node) {
  u32 child = TaggedNodeAt(node)->next;
  while (child != 0) {
    // Read before the delete: the child is gone afterwards.
    const u32 following = TaggedNodeAt(child)->next;
    guest::CallVirtual<void>(child, kDeletingDestructorSlot, 1u);
    child = following;
  }
}

void TaggedNode::Unlink(u32 node) {
  if (node == 0) return;
  TaggedNode* n = TaggedNodeAt(node);
  const u32 previous = n->previous;
  const u32 next = n->next;
  if (previous != 0) TaggedNodeAt(previous)->next = next;
  if (next != 0) TaggedNodeAt(next)->previous = previous;
  n->previous = 0;
  n->next = 0;
}

u32 TaggedNode::GetHead(u32 node) {
  if (node == 0) return 0;
  while (TaggedNodeAt(node)->previous != 0) node = TaggedNodeAt(node)->previous;
  return node;
}

void TaggedNode::Append(u32 node, u32 newNode) {
  // A failed allocation hands its null result on: nothing is linked.
  if (node == 0 || newNode == 0) return;
  u32 last = node;
  while (TaggedNodeAt(last)->next != 0) last = TaggedNodeAt(last)->next;
  TaggedNodeAt(last)->next = newNode;
  TaggedNodeAt(newNode)->previous = last;
  TaggedNodeAt(newNode)->listWord = TaggedNodeAt(last)->listWord.get();
}

void TaggedNode::InsertAfter(u32 node, u32 newNode) {
  if (node == 0 || newNode == 0) return;
  const u32 former = TaggedNodeAt(node)->next;
  TaggedNodeAt(newNode)->next = former;
  TaggedNodeAt(node)->next = newNode;
  TaggedNodeAt(newNode)->previous = node;
  TaggedNodeAt(newNode)->listWord = TaggedNodeAt(node)->listWord.get();
  if (former != 0) TaggedNodeAt(former)->previous = newNode;
}

u32 TaggedNode::FindChild(u32 node, u32 tag) {
  if (node == 0) return 0;
  for (u32 n = TaggedNodeAt(node)->next; n != 0; n = TaggedNodeAt(n)->next) {
    if (TaggedNodeAt(n)->tag == tag) return n;
  }
  if (TaggedNodeAt(node)->tag == tag) return node;
  for (u32 n = TaggedNodeAt(node)->previous; n != 0; n = TaggedNodeAt(n)->previous) {
    if (TaggedNodeAt(n)->tag == tag) return n;
  }
  return 0;
}

GUEST_FUNCTION(0x821F2C68, TaggedNode::Construct);
GUEST_FUNCTION(0x821F2CA8, TaggedNode::Destruct);
GUEST_FUNCTION(0x821F2AF8, TaggedNode::DestroyChildren);
GUEST_FUNCTION(0x821F2BC0, TaggedNode::FindChild);
GUEST_FUNCTION_AUTO(TaggedNode::DeletingDestructor);

// Slots 0-2 and 4-5 belong to the component classes; slot 6, the notification, is the chain
// broadcast that passes the call on to the enabled nodes after a head.
GUEST_CLASS_TABLE(TaggedNodeTable, {nullptr, nullptr, nullptr, TaggedNode::DeletingDestructor, nullptr, nullptr,
                                    TaggedNode::BroadcastToEnabled});

}  // namespace game
