#include "game/system/node_list.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

NodeList* NodeListAt(u32 list) { return guest::View<NodeList>(list); }
NodeListNode* NodeListNodeAt(u32 node) { return guest::View<NodeListNode>(node); }

}  // namespace

u32 NodeList::Construct(u32 list, u32 heapIndex, u32 nodesPerBlock) {
  NodeList* l = NodeListAt(list);
  l->classTable = NodeListTable.address();
  l->first = 0;
  l->last = 0;
  l->blockChain = 0;
  l->count = 0;
  l->nodesPerBlock = nodesPerBlock;
  l->freeNodes = 0;
  l->heapIndex = heapIndex;
  return list;
}

void NodeList::Destruct(u32 list) {
  NodeListAt(list)->classTable = NodeListTable.address();
  Clear(list);
}

void NodeList::DeletingDestructor(u32 list, u32 flags) {
  Destruct(list);
  if ((flags & 1) != 0) FreeHeapBlock(list, kHeapBlockObject);
}

u32 NodeList::AllocNodeBlock(u32 chain, u32 count, u32 nodeSize) {
  const u64 bytes = sizeof(be<u32>) + static_cast<u64>(count) * nodeSize;
  if (bytes > 0xFFFF'FFFFull) return 0;
  const u32 block = OperatorNewArray(static_cast<u32>(bytes));
  if (block == 0) return 0;
  guest::View<NodeListBlock>(block)->previousBlock = guest::Load32(chain);
  guest::Store32(chain, block);
  return block;
}

u32 NodeList::NewNode(u32 list, u32 previous, u32 next) {
  NodeList* l = NodeListAt(list);
  if (l->freeNodes == 0) {
    const u32 perBlock = l->nodesPerBlock;
    // A block without nodes would leave the free list empty.
    if (perBlock == 0) return 0;
    u32 block;
    {
      ThreadHeapScope heap(l->heapIndex);
      block = AllocNodeBlock(list + offsetof(NodeList, blockChain), perBlock, sizeof(NodeListNode));
    }
    if (block == 0) return 0;
    // Pushed from the last to the first, so that they are taken in address order.
    for (u32 i = perBlock; i-- > 0;) {
      const u32 node = block + offsetof(NodeListBlock, nodes) + i * sizeof(NodeListNode);
      NodeListNodeAt(node)->next = l->freeNodes.get();
      l->freeNodes = node;
    }
  }
  const u32 node = l->freeNodes;
  NodeListNode* n = NodeListNodeAt(node);
  l->freeNodes = n->next.get();
  n->previous = previous;
  n->next = next;
  n->value = 0;
  l->count += 1;
  return node;
}

u32 NodeList::PushBack(u32 list, u32 value) {
  const u32 node = NewNode(list, NodeListAt(list)->last, 0);
  if (node == 0) return 0;
  NodeList* l = NodeListAt(list);
  NodeListNodeAt(node)->value = value;
  if (l->last != 0) {
    NodeListNodeAt(l->last)->next = node;
  } else {
    l->first = node;
  }
  l->last = node;
  return node;
}

u32 NodeList::PushFront(u32 list, u32 value) {
  const u32 node = NewNode(list, 0, NodeListAt(list)->first);
  if (node == 0) return 0;
  NodeList* l = NodeListAt(list);
  NodeListNodeAt(node)->value = value;
  if (l->first != 0) {
    NodeListNodeAt(l->first)->previous = node;
  } else {
    l->last = node;
  }
  l->first = node;
  return node;
}

u32 NodeList::Find(u32 list, u32 value, u32 after) {
  for (u32 node = after != 0 ? NodeListNodeAt(after)->next.get() : NodeListAt(list)->first.get(); node != 0;
       node = NodeListNodeAt(node)->next) {
    if (NodeListNodeAt(node)->value == value) return node;
  }
  return 0;
}

void NodeList::Remove(u32 list, u32 node) {
  if (node == 0) return;
  NodeList* l = NodeListAt(list);
  NodeListNode* n = NodeListNodeAt(node);
  if (l->first == node) {
    l->first = n->next.get();
  } else {
    NodeListNodeAt(n->previous)->next = n->next.get();
  }
  if (l->last == node) {
    l->last = n->previous.get();
  } else {
    NodeListNodeAt(n->next)->previous = n->previous.get();
  }
  n->next = l->freeNodes.get();
  l->freeNodes = node;
  l->count -= 1;
  if (l->count == 0) Clear(list);
}

void NodeList::Clear(u32 list) {
  NodeList* l = NodeListAt(list);
  l->first = 0;
  l->last = 0;
  l->count = 0;
  l->freeNodes = 0;
  u32 block = l->blockChain;
  l->blockChain = 0;
  while (block != 0) {
    const u32 previous = guest::View<NodeListBlock>(block)->previousBlock;
    FreeHeapBlock(block, kHeapBlockArray);
    block = previous;
  }
}

GUEST_FUNCTION_AUTO(NodeList::DeletingDestructor);
GUEST_CLASS_TABLE(NodeListTable, {NodeList::DeletingDestructor});

}  // namespace game
