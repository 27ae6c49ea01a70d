// A host-side index of one heap's free blocks, in address order, that answers "the lowest (or
// highest) free block with at least n payload units" without visiting every free block. The block
// headers in console memory stay the truth: the heap operations change this index in step with the
// headers they write, and rebuild it from the headers whenever the heap was formatted or moved.
//
// The free blocks sit in address order in small sorted arrays ("chunks") of at most 32 entries;
// beside the chunks, in the same order, each chunk's first block and its largest payload, kept
// exact (a block that shrinks from the largest has its chunk rescanned, while the chunk is still
// in cache), so that a search never visits a chunk that holds no fit. A search for a fitting block
// scans those summaries and then one chunk: a few contiguous arrays rather than a chase
// through a tree, which is what makes it cheap on a host. (A tree of bit words keyed by block
// index, with the fits in a hash table, was measured slower: more levels and scattered reads.)
#pragma once

#include <string>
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
  // block lies between the two positions, so the order stays. Returns the free block below it, or
  // kNone (also when `block` is not in the index).
  u32 Move(u32 block, u32 new_block, u32 units);
  // Move without the answer; false when `block` is not in the index.
  bool Relocate(u32 block, u32 new_block, u32 units);
  void Resize(u32 block, u32 units) { Relocate(block, block, units); }

  // The lowest free block with at least `units` payload units, or kNone; `*below` gets the free
  // block just before it (kNone when it is the first).
  u32 LowestFit(u32 units, u32* below);
  // The block the last LowestFit answered leaves the index, or lies at `new_block` with `units`
  // payload units (the order kept); for the allocation that follows the search, with no change to
  // the index in between. The free block below an erased one stays found: a merge downwards often
  // changes it next.
  void EraseFound();
  void MoveFound(u32 new_block, u32 units);
  // The highest free block below `bound` with at least `units` payload units, or kNone.
  u32 HighestFit(u32 units, u32 bound);
  // The highest free block below `block`, or kNone.
  u32 Below(u32 block) const;
  // The highest free block, or kNone.
  u32 Last();

  // What is wrong in the index's own bookkeeping (order, chunk summaries, unused entries), or ""
  // when nothing is: for debug checks.
  std::string Fault() const;

  // Calls visit(block, units) for every free block in address order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (u32 chunk : order_) {
      const Chunk& c = chunks_[chunk];
      for (u32 k = 0; k < c.count; ++k) visit(c.blocks[k], c.fits[k] - 1);
    }
  }

 private:
  // At most 64 (one bit per entry in a 64-bit mask). 32 keeps the shifts and scans inside a chunk
  // short; the binary search over the chunks pays one step more.
  static constexpr u32 kChunkCapacity = 32;
  // Two neighbours that together hold no more than this are joined, so that chunks stay well
  // filled without a block going back and forth between a split and a join.
  static constexpr u32 kJoinLimit = kChunkCapacity / 2;

  // Blank entries past the capacity, so that entries shift by whole groups of four without a
  // check at the end.
  static constexpr u32 kChunkPadding = 8;

  struct Chunk {
    u32 count = 0;
    u32 blocks[kChunkCapacity + kChunkPadding];
    // Payload units + 1, so that 0 means "nothing" and an empty block still fits 0 units. Payloads
    // are below 2^28 units (the width of a header's next index).
    u32 fits[kChunkCapacity + kChunkPadding];

    void Empty() {
      count = 0;
      for (u32& block : blocks) block = kNone;
      for (u32& fit : fits) fit = 0;
    }
  };

  // A block's place: the chunk's position in address order, the entry within the chunk and the
  // chunk itself (valid until chunks are added, dropped or split).
  struct Place {
    u32 at;
    u32 entry;
    Chunk* chunk;
  };

  // Whether `hint` is the place of `block`.
  static bool HintHolds(const Place& hint, u32 block) {
    return hint.chunk != nullptr && hint.chunk->blocks[hint.entry] == block && hint.entry < hint.chunk->count;
  }
  // The number of entries below `block`.
  static u32 LowerBound(const Chunk& c, u32 block);
  // The first entry with a fit of at least `need`, or the chunk's count.
  static u32 FirstFit(const Chunk& c, u64 need);
  static u32 MaxFit(const Chunk& c);
  // Bit k set where entry k fits `need` (at most 2^31 - 1).
  static u64 FitMask(const Chunk& c, u64 need);
  Chunk& ChunkAt(u32 at) { return chunks_[order_[at]]; }
  const Chunk& ChunkAt(u32 at) const { return chunks_[order_[at]]; }
  // The position of the chunk that holds `block` or would take it: the last chunk whose first
  // block is not above it (the first chunk when every chunk starts above it). Needs a chunk.
  u32 ChunkFor(u32 block) const;
  // Where `block` is, or kNone in `at` when it is not in the index.
  Place Find(u32 block);
  // Puts `block` with `units` payload units at `place`, which keeps the order.
  void Set(Place place, u32 block, u32 units);
  // The block just below the one at `place`, or kNone.
  u32 BelowPlace(Place place) const;
  u32 NewChunk();
  void DropChunk(u32 at);
  // Splits the full chunk at `at` into two halves.
  void Split(u32 at);
  // Joins the chunk at `at + 1` into the one at `at`.
  void Join(u32 at);
  // After an entry left the chunk at `at`: drops it when empty, or joins it with a neighbour.
  void Shrunk(u32 at);
  void Summarise(u32 at);

  std::vector<Chunk> chunks_;
  std::vector<u32> spare_chunks_;
  // In address order: each chunk's slot in chunks_, its first block and its largest fit.
  std::vector<u32> order_;
  std::vector<u32> firsts_;
  std::vector<u32> max_fits_;
  u32 count_ = 0;
  // The place last found: the next operation usually wants the same block again.
  mutable Place hint_{kNone, 0, nullptr};
};

}  // namespace game
