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

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include <emmintrin.h>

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


// The operations every allocation and release takes are inline, for the heap code that calls them.
namespace free_block_detail {

// Fits are payload units + 1 of blocks inside a heap, so below 2^28 + 2: signed 32-bit
// comparisons of them are exact, which is what the vector instructions offer.
inline __m128i Load4(const u32* values) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values)); }
inline void Store4(u32* values, __m128i four) { _mm_storeu_si128(reinterpret_cast<__m128i*>(values), four); }

// Moves entries [entry, count) of a chunk's array one place up, four at a time: each group is read
// before the one below it lands on it. The array's blank padding takes what spills past the end.
inline void ShiftUp(u32* values, u32 entry, u32 count) {
  __m128i carried = Load4(values + entry);
  for (u32 k = entry; k < count; k += 4) {
    const __m128i next = Load4(values + k + 4);
    Store4(values + k + 1, carried);
    carried = next;
  }
}

// Moves entries (entry, count) one place down over `entry`; the blank entry at `count` follows them,
// so the last one is left blank.
inline void ShiftDown(u32* values, u32 entry, u32 count) {
  for (u32 k = entry; k < count; k += 4) Store4(values + k, Load4(values + k + 1));
}

inline __m128i Max4(__m128i a, __m128i b) {
  const __m128i a_greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(a_greater, a), _mm_andnot_si128(a_greater, b));
}

// A mask with bit k set where values[k] > floor, for 4 values.
inline u32 Above4(const u32* values, __m128i floor) {
  return static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(Load4(values), floor))));
}

// A mask with bit k set where values[k] > floor, for 16 values: four comparisons packed into one
// byte mask, so that a chunk of 64 takes four tests rather than sixteen.
inline u32 Above16(const u32* values, __m128i floor) {
  const __m128i low = _mm_packs_epi32(_mm_cmpgt_epi32(Load4(values), floor), _mm_cmpgt_epi32(Load4(values + 4), floor));
  const __m128i high =
      _mm_packs_epi32(_mm_cmpgt_epi32(Load4(values + 8), floor), _mm_cmpgt_epi32(Load4(values + 12), floor));
  return static_cast<u32>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// A mask with bit k set where values[k] == key, for 16 values.
inline u32 Equal16(const u32* values, __m128i key) {
  const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(Load4(values), key), _mm_cmpeq_epi32(Load4(values + 4), key));
  const __m128i high =
      _mm_packs_epi32(_mm_cmpeq_epi32(Load4(values + 8), key), _mm_cmpeq_epi32(Load4(values + 12), key));
  return static_cast<u32>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// The first of `count` values that is at least `need`, or `count`.
inline u32 FirstAtLeast(const u32* values, u32 count, u64 need) {
  if (need > 0x7FFF'FFFF) return count;
  const __m128i floor = _mm_set1_epi32(static_cast<int>(need - 1));
  u32 k = 0;
  for (; k + 16 <= count; k += 16) {
    const u32 bits = Above16(values + k, floor);
    if (bits != 0) return k + static_cast<u32>(std::countr_zero(bits));
  }
  for (; k + 4 <= count; k += 4) {
    const u32 bits = Above4(values + k, floor);
    if (bits != 0) return k + static_cast<u32>(std::countr_zero(bits));
  }
  while (k < count && values[k] < need) ++k;
  return k;
}

}  // namespace free_block_detail

// Unused entries hold kNone as their block and 0 as their fit, so the searches go over whole
// groups of four without looking at the count, and stop at the first group that answers.
inline u32 FreeBlockIndex::LowerBound(const Chunk& c, u32 block) {
  // The entries below `block` are the ones before it: count them, without a branch on each group.
  // Unsigned order through signed comparisons: flip the top bit of both sides.
  const __m128i bias = _mm_set1_epi32(static_cast<int>(0x8000'0000u));
  const __m128i limit = _mm_set1_epi32(static_cast<int>(block ^ 0x8000'0000u));
  u32 below = 0;
  for (u32 k = 0; k < c.count; k += 16) {
    const u32* blocks = c.blocks + k;
    const auto less = [&](u32 at) { return _mm_cmpgt_epi32(limit, _mm_xor_si128(free_block_detail::Load4(blocks + at), bias)); };
    const __m128i low = _mm_packs_epi32(less(0), less(4));
    const __m128i high = _mm_packs_epi32(less(8), less(12));
    // The entries below form a prefix: count the ones at the bottom of each group's mask.
    below += static_cast<u32>(std::countr_one(static_cast<u32>(_mm_movemask_epi8(_mm_packs_epi16(low, high)))));
  }
  return below;
}

inline u64 FreeBlockIndex::FitMask(const Chunk& c, u64 need) {
  const __m128i floor = _mm_set1_epi32(static_cast<int>(need - 1));
  u64 fitting = 0;
  for (u32 k = 0; k < c.count; k += 16) fitting |= u64{free_block_detail::Above16(c.fits + k, floor)} << k;
  return fitting;
}

inline u32 FreeBlockIndex::FirstFit(const Chunk& c, u64 need) {
  if (need > 0x7FFF'FFFF) return c.count;
  const __m128i floor = _mm_set1_epi32(static_cast<int>(need - 1));
  for (u32 k = 0; k < c.count; k += 16) {
    const u32 bits = free_block_detail::Above16(c.fits + k, floor);
    if (bits != 0) return std::min(k + static_cast<u32>(std::countr_zero(bits)), c.count);
  }
  return c.count;
}

inline u32 FreeBlockIndex::MaxFit(const Chunk& c) {
  __m128i result = free_block_detail::Load4(c.fits);
  for (u32 k = 4; k < kChunkCapacity; k += 4) result = free_block_detail::Max4(result, free_block_detail::Load4(c.fits + k));
  result = free_block_detail::Max4(result, _mm_shuffle_epi32(result, _MM_SHUFFLE(1, 0, 3, 2)));
  result = free_block_detail::Max4(result, _mm_shuffle_epi32(result, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<u32>(_mm_cvtsi128_si32(result));
}

inline u32 FreeBlockIndex::ChunkFor(u32 block) const {
  // A binary search whose steps are conditional moves rather than branches, which a search for
  // blocks all over the heap would mispredict half the time.
  const u32* first = firsts_.data();
  u32 count = static_cast<u32>(firsts_.size());
  while (count > 1) {
    const u32 half = count / 2;
    first = first[half] <= block ? first + half : first;
    count -= half;
  }
  return static_cast<u32>(first - firsts_.data());
}

inline FreeBlockIndex::Place FreeBlockIndex::Find(u32 block) {
  // The hint is read into a local once: returning the member itself would load it back right
  // after it was stored field by field, which stalls.
  const Place hint = hint_;
  if (HintHolds(hint, block)) return hint;
  if (order_.empty()) return Place{kNone, 0, nullptr};
  const u32 at = order_.size() == 1 ? 0 : ChunkFor(block);
  Chunk& c = ChunkAt(at);
  // An equal entry rather than the count of those below: no bias, and the scan stops at the group
  // that holds it.
  const __m128i key = _mm_set1_epi32(static_cast<int>(block));
  for (u32 k = 0; k < c.count; k += 16) {
    const u32 bits = free_block_detail::Equal16(c.blocks + k, key);
    if (bits != 0) {
      const Place found{at, k + static_cast<u32>(std::countr_zero(bits)), &c};
      if (found.entry >= c.count) break;  // only an unused entry, when asked for kNone
      hint_ = found;
      return found;
    }
  }
  return Place{kNone, 0, nullptr};
}

inline u32 FreeBlockIndex::Insert(u32 block, u32 units) {
  ++count_;
  if (order_.empty()) {
    order_.push_back(NewChunk());
    firsts_.push_back(block);
    max_fits_.push_back(0);
  }
  u32 at = ChunkFor(block);
  if (ChunkAt(at).count == kChunkCapacity) {
    Split(at);
    if (block >= firsts_[at + 1]) ++at;
  }
  Chunk& c = ChunkAt(at);
  const u32 entry = LowerBound(c, block);
  free_block_detail::ShiftUp(c.blocks, entry, c.count);
  free_block_detail::ShiftUp(c.fits, entry, c.count);
  c.blocks[entry] = block;
  c.fits[entry] = units + 1;
  ++c.count;
  if (entry == 0) firsts_[at] = block;
  max_fits_[at] = std::max(max_fits_[at], units + 1);
  hint_ = Place{at, entry, &c};
  if (entry > 0) return c.blocks[entry - 1];
  if (at > 0) {
    const Chunk& before = ChunkAt(at - 1);
    return before.blocks[before.count - 1];
  }
  return kNone;
}

inline void FreeBlockIndex::Erase(u32 block) {
  if (Find(block).at == kNone) return;
  EraseFound();
}

inline u32 FreeBlockIndex::Move(u32 block, u32 new_block, u32 units) {
  const Place place = Find(block);
  if (place.at == kNone) return kNone;
  Set(place, new_block, units);
  return BelowPlace(place);
}

inline bool FreeBlockIndex::Relocate(u32 block, u32 new_block, u32 units) {
  const Place place = Find(block);
  if (place.at == kNone) return false;
  Set(place, new_block, units);
  return true;
}

inline void FreeBlockIndex::Set(Place place, u32 new_block, u32 units) {
  Chunk& c = *place.chunk;
  const u32 fit = units + 1;
  const u32 old_fit = c.fits[place.entry];
  c.blocks[place.entry] = new_block;
  c.fits[place.entry] = fit;
  if (place.entry == 0) firsts_[place.at] = new_block;
  u32& max_fit = max_fits_[place.at];
  if (fit >= max_fit) {
    max_fit = fit;
  } else if (old_fit == max_fit) {
    // The largest one shrank: the chunk was just read, so a rescan is cheaper than a search
    // visiting a chunk that no longer fits.
    max_fit = MaxFit(c);
  }
}

inline u32 FreeBlockIndex::BelowPlace(Place place) const {
  if (place.entry > 0) return ChunkAt(place.at).blocks[place.entry - 1];
  if (place.at == 0) return kNone;
  const Chunk& before = ChunkAt(place.at - 1);
  return before.blocks[before.count - 1];
}

inline void FreeBlockIndex::EraseFound() {
  const Place place = hint_;
  --count_;
  Chunk& c = *place.chunk;
  const u32 fit = c.fits[place.entry];
  free_block_detail::ShiftDown(c.blocks, place.entry, c.count);
  free_block_detail::ShiftDown(c.fits, place.entry, c.count);
  --c.count;
  hint_ = place.entry > 0 ? Place{place.at, place.entry - 1, &c} : Place{kNone, 0, nullptr};
  if (c.count != 0) {
    if (place.entry == 0) firsts_[place.at] = c.blocks[0];
    if (fit == max_fits_[place.at]) max_fits_[place.at] = MaxFit(c);
  }
  Shrunk(place.at);
}

inline void FreeBlockIndex::MoveFound(u32 new_block, u32 units) { Set(hint_, new_block, units); }

inline u32 FreeBlockIndex::LowestFit(u32 units, u32* below) {
  const u64 need = u64{units} + 1;
  const u32 chunks = static_cast<u32>(order_.size());
  const u32 at = free_block_detail::FirstAtLeast(max_fits_.data(), chunks, need);
  if (at == chunks) {
    *below = kNone;
    return kNone;
  }
  // Each chunk's largest fit is exact, so the chunk found holds the block.
  Chunk& c = ChunkAt(at);
  const u32 entry = FirstFit(c, need);
  if (entry > 0) {
    *below = c.blocks[entry - 1];
  } else if (at > 0) {
    const Chunk& before = ChunkAt(at - 1);
    *below = before.blocks[before.count - 1];
  } else {
    *below = kNone;
  }
  hint_ = Place{at, entry, &c};
  return c.blocks[entry];
}

}  // namespace game
