#include "game/core/free_block_index.h"

#include <algorithm>

namespace game {

inline u32 FreeBlockIndex::MaxOf(u32 t) const {
  const Node& node = nodes_[t];
  const u32 children = std::max(nodes_[node.left].max_fit, nodes_[node.right].max_fit);
  return node.fit > children ? node.fit : children;
}

void FreeBlockIndex::Clear() {
  nodes_.resize(1);
  root_ = kNil;
  free_nodes_ = kNil;
  count_ = 0;
  hint_ = kNil;
}

u32 FreeBlockIndex::NewNode(u32 block, u32 units) {
  // xorshift: priorities only need to look random, and the same in every run.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  const Node node{block, units + 1, units + 1, random_, kNil, kNil, kNil, 0};
  if (free_nodes_ != kNil) {
    const u32 n = free_nodes_;
    free_nodes_ = nodes_[n].right;
    nodes_[n] = node;
    return n;
  }
  nodes_.push_back(node);
  return static_cast<u32>(nodes_.size() - 1);
}

u32 FreeBlockIndex::Find(u32 block) const {
  if (hint_ != kNil && nodes_[hint_].block == block) return hint_;
  u32 t = root_;
  while (t != kNil && nodes_[t].block != block) t = block < nodes_[t].block ? nodes_[t].left : nodes_[t].right;
  return t;
}

u32 FreeBlockIndex::Successor(u32 t) const {
  if (nodes_[t].right != kNil) {
    t = nodes_[t].right;
    while (nodes_[t].left != kNil) t = nodes_[t].left;
    return t;
  }
  u32 p = nodes_[t].parent;
  while (p != kNil && nodes_[p].right == t) {
    t = p;
    p = nodes_[p].parent;
  }
  return p;
}

void FreeBlockIndex::FixUp(u32 t) {
  for (; t != kNil; t = nodes_[t].parent) {
    const u32 value = MaxOf(t);
    if (value == nodes_[t].max_fit) return;
    nodes_[t].max_fit = value;
  }
}

void FreeBlockIndex::Replace(u32 old_child, u32 parent, u32 new_child) {
  if (parent == kNil) {
    root_ = new_child;
  } else if (nodes_[parent].left == old_child) {
    nodes_[parent].left = new_child;
  } else {
    nodes_[parent].right = new_child;
  }
  if (new_child != kNil) nodes_[new_child].parent = parent;
}

void FreeBlockIndex::RotateUp(u32 c) {
  const u32 p = nodes_[c].parent;
  const u32 g = nodes_[p].parent;
  if (nodes_[p].left == c) {
    const u32 middle = nodes_[c].right;
    nodes_[p].left = middle;
    if (middle != kNil) nodes_[middle].parent = p;
    nodes_[c].right = p;
  } else {
    const u32 middle = nodes_[c].left;
    nodes_[p].right = middle;
    if (middle != kNil) nodes_[middle].parent = p;
    nodes_[c].left = p;
  }
  nodes_[p].parent = c;
  Replace(p, g, c);
  // The pair holds the same blocks as before, so only the two of them change their largest payload.
  nodes_[p].max_fit = MaxOf(p);
  nodes_[c].max_fit = MaxOf(c);
}

u32 FreeBlockIndex::Insert(u32 block, u32 units) {
  const u32 n = NewNode(block, units);
  ++count_;
  hint_ = n;
  u32 below = kNone;
  if (root_ == kNil) {
    root_ = n;
    return below;
  }
  u32 t = root_;
  for (;;) {
    Node& node = nodes_[t];
    node.max_fit = std::max(node.max_fit, units + 1);
    if (block < node.block) {
      if (node.left == kNil) {
        node.left = n;
        break;
      }
      t = node.left;
    } else {
      below = node.block;
      if (node.right == kNil) {
        node.right = n;
        break;
      }
      t = node.right;
    }
  }
  nodes_[n].parent = t;
  while (nodes_[n].parent != kNil && nodes_[nodes_[n].parent].priority < nodes_[n].priority) RotateUp(n);
  return below;
}

void FreeBlockIndex::Erase(u32 block) {
  const u32 t = Find(block);
  if (t == kNil) return;
  // Down to where it has at most one child, then out.
  for (;;) {
    const u32 l = nodes_[t].left;
    const u32 r = nodes_[t].right;
    if (l == kNil || r == kNil) break;
    RotateUp(nodes_[l].priority > nodes_[r].priority ? l : r);
  }
  const u32 child = nodes_[t].left != kNil ? nodes_[t].left : nodes_[t].right;
  const u32 parent = nodes_[t].parent;
  Replace(t, parent, child);
  nodes_[t] = Node{kNone, 0, 0, 0, kNil, free_nodes_, kNil, 0};
  free_nodes_ = t;
  --count_;
  if (hint_ == t) hint_ = kNil;
  FixUp(parent);
}

void FreeBlockIndex::Move(u32 block, u32 new_block, u32 units) {
  const u32 t = Find(block);
  if (t == kNil) return;
  nodes_[t].block = new_block;
  nodes_[t].fit = units + 1;
  hint_ = t;
  // A grown block raises its ancestors' largest payload; a shrunk one may lower it.
  FixUp(t);
}

u32 FreeBlockIndex::LowestFit(u32 units, u32* below) {
  const u64 need = u64{units} + 1;
  u32 t = root_;
  u32 last_left_turn = kNone;  // the highest block passed on the way that lies below the result
  if (nodes_[t].max_fit < need) {
    *below = kNone;
    return kNone;
  }
  for (;;) {
    const Node& node = nodes_[t];
    if (nodes_[node.left].max_fit >= need) {
      t = node.left;
    } else if (node.fit >= need) {
      break;
    } else {
      last_left_turn = node.block;
      t = node.right;
    }
  }
  // The block just below: the highest of the left subtree, else the last block passed on the right.
  u32 l = nodes_[t].left;
  if (l == kNil) {
    *below = last_left_turn;
  } else {
    while (nodes_[l].right != kNil) l = nodes_[l].right;
    *below = nodes_[l].block;
  }
  hint_ = t;
  return nodes_[t].block;
}

u32 FreeBlockIndex::HighestAt(u32 t, u64 need, u32 bound) const {
  while (t != kNil && nodes_[t].max_fit >= need) {
    const Node& node = nodes_[t];
    if (node.block >= bound) {
      t = node.left;
      continue;
    }
    // Everything right of this node lies above it but may still lie below the bound.
    const u32 right = HighestAt(node.right, need, bound);
    if (right != kNil) return right;
    if (node.fit >= need) return t;
    t = node.left;
  }
  return kNil;
}

u32 FreeBlockIndex::HighestFit(u32 units, u32 bound) {
  const u32 t = HighestAt(root_, u64{units} + 1, bound);
  if (t == kNil) return kNone;
  hint_ = t;
  return nodes_[t].block;
}

u32 FreeBlockIndex::Below(u32 block) const {
  u32 result = kNone;
  for (u32 t = root_; t != kNil;) {
    if (nodes_[t].block < block) {
      result = nodes_[t].block;
      t = nodes_[t].right;
    } else {
      t = nodes_[t].left;
    }
  }
  return result;
}

u32 FreeBlockIndex::Last() const {
  if (root_ == kNil) return kNone;
  u32 t = root_;
  while (nodes_[t].right != kNil) t = nodes_[t].right;
  return nodes_[t].block;
}

}  // namespace game
