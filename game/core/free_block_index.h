// A host-side index of one heap's free blocks, in address order, that answers "the lowest (or
// highest) free block with at least n payload units" in logarithmic time. The block headers in
// console memory stay the truth: the heap operations change this index in step with the headers
// they write, and rebuild it from the headers whenever the heap was formatted or moved.
//
// A treap ordered by block index; every node also keeps the largest payload below it, so a search
// for a fitting block skips every subtree whose largest block is too small.
#pragma once

#include <vector>

#include "runtime/base/types.h"

namespace game {

class FreeBlockIndex {
 public:
  static constexpr u32 kNone = 0xFFFF'FFFF;

  void Clear();
  u32 size() const { return count_; }

  // Adds the free block at `block` with `units` payload units; the block is not in the index.
  // Returns the free block just below it, or kNone.
  u32 Insert(u32 block, u32 units);
  void Erase(u32 block);
  // The free block at `block` now lies at `new_block` with `units` payload units; no other free
  // block lies between the two positions, so the order stays.
  void Move(u32 block, u32 new_block, u32 units);
  void Resize(u32 block, u32 units) { Move(block, block, units); }

  // The lowest free block with at least `units` payload units, or kNone; `*below` gets the free
  // block just before it (kNone when it is the first).
  u32 LowestFit(u32 units, u32* below);
  // The highest free block below `bound` with at least `units` payload units, or kNone.
  u32 HighestFit(u32 units, u32 bound);
  // The highest free block below `block`, or kNone.
  u32 Below(u32 block) const;
  // The highest free block, or kNone.
  u32 Last() const;

  // Calls visit(block, units) for every free block in address order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    u32 t = root_;
    if (t == kNil) return;
    while (nodes_[t].left != kNil) t = nodes_[t].left;
    for (; t != kNil; t = Successor(t)) visit(nodes_[t].block, nodes_[t].fit - 1);
  }

 private:
  struct Node {
    u32 block;  // kNone while the node is unused
    u32 fit;    // payload units + 1, so that 0 means "nothing" and an empty block still fits 0 units
    u32 max_fit;
    u32 priority;
    u32 left;
    u32 right;
    u32 parent;
    u32 pad;
  };
  static constexpr u32 kNil = 0;

  u32 NewNode(u32 block, u32 units);
  u32 Find(u32 block) const;
  u32 Successor(u32 t) const;
  u32 MaxOf(u32 t) const;
  // Recomputes the largest payload of `t` and its ancestors, stopping where nothing changes.
  void FixUp(u32 t);
  // Turns the child `c` of `p` into p's parent.
  void RotateUp(u32 c);
  void Replace(u32 old_child, u32 parent, u32 new_child);
  u32 HighestAt(u32 t, u64 need, u32 bound) const;

  // nodes_[0] is the empty tree: max_fit 0. Unused nodes are chained through `right`.
  std::vector<Node> nodes_{Node{kNone, 0, 0, 0, 0, 0, 0, 0}};
  u32 root_ = kNil;
  u32 free_nodes_ = kNil;
  u32 count_ = 0;
  u32 random_ = 0x9E37'79B9;
  u32 hint_ = kNil;  // the node last found or made: the next operation usually wants it again
};

}  // namespace game
