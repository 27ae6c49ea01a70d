// A doubly linked list of 12-byte nodes {next, previous, value} whose nodes come from blocks of a
// fixed number of nodes, allocated in the list's own heap, and are recycled through a free list.
// The blocks go back to the heap only when the list becomes empty or is cleared.
//
// An operation that needs a new block and cannot get one returns 0 and leaves the list as it was.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct NodeListNode {
  /*0x00*/ be<u32> next;
  /*0x04*/ be<u32> previous;
  /*0x08*/ be<u32> value;  // the owner's word
};
GUEST_SIZE(NodeListNode, 12);

// A node block: a link to the block allocated before it, then the nodes.
struct NodeListBlock {
  /*0x00*/ be<u32> previousBlock;
  /*0x04*/ NodeListNode nodes[1];
};
GUEST_OFFSET(NodeListBlock, nodes, 4);

struct NodeList {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> first;
  /*0x08*/ be<u32> last;
  /*0x0C*/ be<u32> blockChain;  // the most recently allocated block
  /*0x10*/ be<u32> count;
  /*0x14*/ be<u32> nodesPerBlock;
  /*0x18*/ be<u32> freeNodes;  // linked through the nodes' next word
  /*0x1C*/ be<u32> heapIndex;

  // An empty list without blocks whose blocks come from `heapIndex`.
  static u32 Construct(u32 list, u32 heapIndex, u32 nodesPerBlock);
  static void Destruct(u32 list);
  static void DeletingDestructor(u32 list, u32 flags);

  // The new node holding `value`, linked at that end; 0 when no block could be allocated.
  static u32 PushBack(u32 list, u32 value);
  static u32 PushFront(u32 list, u32 value);
  // The first node after `after` (after the start when it is 0) holding `value`, else 0.
  static u32 Find(u32 list, u32 value, u32 after);
  // Unlinks `node` (0 does nothing) and recycles it; the last node out frees every block.
  static void Remove(u32 list, u32 node);
  // Forgets every node and frees every block.
  static void Clear(u32 list);

  // A node with these links and value 0, counted; 0 when no block could be allocated.
  static u32 NewNode(u32 list, u32 previous, u32 next);
  // A block of `count` nodes of `nodeSize` bytes from the calling thread's current heap, linked in
  // front of the chain whose word is at `chain`; 0 (chain untouched) when the heap has no room.
  static u32 AllocNodeBlock(u32 chain, u32 count, u32 nodeSize);
};
GUEST_SIZE(NodeList, 0x20);

extern guest::ClassTable NodeListTable;

}  // namespace game
