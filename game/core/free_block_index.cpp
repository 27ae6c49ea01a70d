#include "game/core/free_block_index.h"

#include <algorithm>

namespace game {

void FreeBlockIndex::Clear() {
  nodes_.resize(1);
  root_ = kNil;
  free_nodes_ = kNil;
  count_ = 0;
}

u32 FreeBlockIndex::NewNode(u32 block, u32 units) {
  // xorshift: priorities only need to look random, and the same in every run.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  const Node node{block, units + 1, units + 1, random_, kNil, kNil};
  if (free_nodes_ != kNil) {
    const u32 n = free_nodes_;
    free_nodes_ = nodes_[n].right;
    nodes_[n] = node;
    return n;
  }
  nodes_.push_back(node);
  return static_cast<u32>(nodes_.size() - 1);
}

void FreeBlockIndex::Pull(u32 t) {
  Node& node = nodes_[t];
  node.max_fit = std::max({node.fit, nodes_[node.left].max_fit, nodes_[node.right].max_fit});
}

u32 FreeBlockIndex::RotateLeft(u32 t) {
  const u32 r = nodes_[t].right;
  nodes_[t].right = nodes_[r].left;
  nodes_[r].left = t;
  Pull(t);
  Pull(r);
  return r;
}

u32 FreeBlockIndex::RotateRight(u32 t) {
  const u32 l = nodes_[t].left;
  nodes_[t].left = nodes_[l].right;
  nodes_[l].right = t;
  Pull(t);
  Pull(l);
  return l;
}

u32 FreeBlockIndex::InsertAt(u32 t, u32 n) {
  if (t == kNil) return n;
  if (nodes_[n].block < nodes_[t].block) {
    nodes_[t].left = InsertAt(nodes_[t].left, n);
    if (nodes_[nodes_[t].left].priority > nodes_[t].priority) return RotateRight(t);
  } else {
    nodes_[t].right = InsertAt(nodes_[t].right, n);
    if (nodes_[nodes_[t].right].priority > nodes_[t].priority) return RotateLeft(t);
  }
  Pull(t);
  return t;
}

void FreeBlockIndex::Insert(u32 block, u32 units) {
  const u32 n = NewNode(block, units);
  root_ = InsertAt(root_, n);
  ++count_;
}

u32 FreeBlockIndex::Merge(u32 a, u32 b) {
  if (a == kNil) return b;
  if (b == kNil) return a;
  if (nodes_[a].priority > nodes_[b].priority) {
    nodes_[a].right = Merge(nodes_[a].right, b);
    Pull(a);
    return a;
  }
  nodes_[b].left = Merge(a, nodes_[b].left);
  Pull(b);
  return b;
}

u32 FreeBlockIndex::EraseAt(u32 t, u32 block) {
  if (t == kNil) return kNil;
  Node& node = nodes_[t];
  if (block < node.block) {
    node.left = EraseAt(node.left, block);
  } else if (block > node.block) {
    node.right = EraseAt(node.right, block);
  } else {
    const u32 merged = Merge(node.left, node.right);
    nodes_[t].right = free_nodes_;
    free_nodes_ = t;
    --count_;
    return merged;
  }
  Pull(t);
  return t;
}

void FreeBlockIndex::Erase(u32 block) { root_ = EraseAt(root_, block); }

bool FreeBlockIndex::MoveAt(u32 t, u32 block, u32 new_block, u32 fit) {
  if (t == kNil) return false;
  Node& node = nodes_[t];
  bool found;
  if (block < node.block) {
    found = MoveAt(node.left, block, new_block, fit);
  } else if (block > node.block) {
    found = MoveAt(node.right, block, new_block, fit);
  } else {
    node.block = new_block;
    node.fit = fit;
    found = true;
  }
  if (found) Pull(t);
  return found;
}

void FreeBlockIndex::Move(u32 block, u32 new_block, u32 units) { MoveAt(root_, block, new_block, units + 1); }

u32 FreeBlockIndex::LowestFit(u32 units, u32* below) const {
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
    if (right != kNone) return right;
    if (node.fit >= need) return node.block;
    t = node.left;
  }
  return kNone;
}

u32 FreeBlockIndex::HighestFit(u32 units, u32 bound) const { return HighestAt(root_, u64{units} + 1, bound); }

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
