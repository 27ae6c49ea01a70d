// The node of an entity's component list: components are found by their four-character tag.
//
//   u32 node = TaggedNode::FindChild(entityHead, MakeTag("MCTL"));
//   u32 mctl = node != 0 ? View<TaggedNode>(node)->payload : 0;
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// A four-character tag as the console compares it: the first character in the most significant byte.
constexpr u32 MakeTag(const char (&text)[5]) {
  return (static_cast<u32>(static_cast<u8>(text[0])) << 24) | (static_cast<u32>(static_cast<u8>(text[1])) << 16) |
         (static_cast<u32>(static_cast<u8>(text[2])) << 8) | static_cast<u32>(static_cast<u8>(text[3]));
}

struct TaggedNode {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> tag;
  /*0x08*/ be<u32> listWord;  // ordering key of the list, inherited from the node linked before
  /*0x0C*/ be<u32> active;
  /*0x10*/ be<u32> previous;
  /*0x14*/ be<u32> next;
  /*0x18*/ be<u32> payload;   // the object the node stands for (the node itself by default)
  /*0x1C*/ be<u32> ownsList;  // a head with this set deletes the nodes after it when destroyed

  // Class-table slots the container calls.
  static constexpr u32 kDeletingDestructorSlot = 3;
  static constexpr u32 kNotifySlot = 6;
  static constexpr u32 kSlotCount = 7;

  // Constructs an unlinked node; payload 0 stands for the node itself. Returns the node.
  static u32 Construct(u32 node, u32 tag, u32 payload);
  // Constructs an untagged node.
  static u32 Reinit(u32 node, u32 payload);
  // A head that owns its list deletes the nodes after it; then the node unlinks itself.
  static void Destruct(u32 node);
  static void DeletingDestructor(u32 node, u32 flags);

  // Deletes every node after `node` through its deleting destructor.
  static void DestroyChildren(u32 node);
  static void Unlink(u32 node);
  static u32 GetHead(u32 node);
  // Both link nothing for a null node or new node.
  static void Append(u32 node, u32 newNode);
  static void InsertAfter(u32 node, u32 newNode);
  // The nearest following node with the tag, else the node itself, else the nearest preceding one; 0 when none.
  static u32 FindChild(u32 node, u32 tag);

  // The system layer's chain operations (game/system/tagged_node_chain.cpp).
  // Links `node` into the anchor's chain with list word `key`, keeping the words in ascending
  // unsigned order; after equal words. Nothing for anchor 0.
  static void InsertSorted(u32 anchor, u32 node, u32 key);
  // Unlinks every node of the chain that holds `node` (0 allowed).
  static void DetachAll(u32 node);
  // For a head: the notification (slot kNotifySlot), or the slot after it, of every active node
  // after it, in order. Nothing for 0 or a node that is not a head. The broadcast is itself a plain
  // node's notification, so a head passes the call on to its components.
  static void BroadcastToEnabled(u32 node);
  static void BroadcastNextToEnabled(u32 node);
};
GUEST_OFFSET(TaggedNode, payload, 0x18);
GUEST_SIZE(TaggedNode, 0x20);

// The class table of plain tagged nodes.
extern guest::ClassTable TaggedNodeTable;

// A view of console memory as a TaggedNode.
inline TaggedNode* TaggedNodeAt(u32 address) { return guest::View<TaggedNode>(address); }

}  // namespace game
