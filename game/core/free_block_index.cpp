#include "game/core/free_block_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <emmintrin.h>
#include <fmt/format.h>

namespace game {

namespace {

// Fits are payload units + 1 of blocks inside a heap, so below 2^28 + 2: signed 32-bit
// comparisons of them are exact, which is what the vector instructions offer.
__m128i Load4(const u32* values) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values)); }
void Store4(u32* values, __m128i four) { _mm_storeu_si128(reinterpret_cast<__m128i*>(values), four); }

// Moves entries [entry, count) of a chunk's array one place up, four at a time: each group is read
// before the one below it lands on it. The array's blank padding takes what spills past the end.
void ShiftUp(u32* values, u32 entry, u32 count) {
  __m128i carried = Load4(values + entry);
  for (u32 k = entry; k < count; k += 4) {
    const __m128i next = Load4(values + k + 4);
    Store4(values + k + 1, carried);
    carried = next;
  }
}

// Moves entries (entry, count) one place down over `entry`; the blank entry at `count` follows them,
// so the last one is left blank.
void ShiftDown(u32* values, u32 entry, u32 count) {
  for (u32 k = entry; k < count; k += 4) Store4(values + k, Load4(values + k + 1));
}

__m128i Max4(__m128i a, __m128i b) {
  const __m128i a_greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(a_greater, a), _mm_andnot_si128(a_greater, b));
}

// A mask with bit k set where values[k] > floor, for 4 values.
u32 Above4(const u32* values, __m128i floor) {
  return static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(Load4(values), floor))));
}

// A mask with bit k set where values[k] > floor, for 16 values: four comparisons packed into one
// byte mask, so that a chunk of 64 takes four tests rather than sixteen.
u32 Above16(const u32* values, __m128i floor) {
  const __m128i low = _mm_packs_epi32(_mm_cmpgt_epi32(Load4(values), floor), _mm_cmpgt_epi32(Load4(values + 4), floor));
  const __m128i high =
      _mm_packs_epi32(_mm_cmpgt_epi32(Load4(values + 8), floor), _mm_cmpgt_epi32(Load4(values + 12), floor));
  return static_cast<u32>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// A mask with bit k set where values[k] == key, for 16 values.
u32 Equal16(const u32* values, __m128i key) {
  const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(Load4(values), key), _mm_cmpeq_epi32(Load4(values + 4), key));
  const __m128i high =
      _mm_packs_epi32(_mm_cmpeq_epi32(Load4(values + 8), key), _mm_cmpeq_epi32(Load4(values + 12), key));
  return static_cast<u32>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// The first of `count` values that is at least `need`, or `count`.
u32 FirstAtLeast(const u32* values, u32 count, u64 need) {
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

}  // namespace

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
    const auto less = [&](u32 at) { return _mm_cmpgt_epi32(limit, _mm_xor_si128(Load4(blocks + at), bias)); };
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
  for (u32 k = 0; k < c.count; k += 16) fitting |= u64{Above16(c.fits + k, floor)} << k;
  return fitting;
}

inline u32 FreeBlockIndex::FirstFit(const Chunk& c, u64 need) {
  if (need > 0x7FFF'FFFF) return c.count;
  const __m128i floor = _mm_set1_epi32(static_cast<int>(need - 1));
  for (u32 k = 0; k < c.count; k += 16) {
    const u32 bits = Above16(c.fits + k, floor);
    if (bits != 0) return std::min(k + static_cast<u32>(std::countr_zero(bits)), c.count);
  }
  return c.count;
}

inline u32 FreeBlockIndex::MaxFit(const Chunk& c) {
  __m128i result = Load4(c.fits);
  for (u32 k = 4; k < kChunkCapacity; k += 4) result = Max4(result, Load4(c.fits + k));
  result = Max4(result, _mm_shuffle_epi32(result, _MM_SHUFFLE(1, 0, 3, 2)));
  result = Max4(result, _mm_shuffle_epi32(result, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<u32>(_mm_cvtsi128_si32(result));
}

void FreeBlockIndex::Clear() {
  chunks_.clear();
  spare_chunks_.clear();
  order_.clear();
  firsts_.clear();
  max_fits_.clear();
  count_ = 0;
  hint_ = Place{kNone, 0, nullptr};
}

u32 FreeBlockIndex::ChunkFor(u32 block) const {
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

FreeBlockIndex::Place FreeBlockIndex::Find(u32 block) {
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
    const u32 bits = Equal16(c.blocks + k, key);
    if (bits != 0) {
      const Place found{at, k + static_cast<u32>(std::countr_zero(bits)), &c};
      if (found.entry >= c.count) break;  // only an unused entry, when asked for kNone
      hint_ = found;
      return found;
    }
  }
  return Place{kNone, 0, nullptr};
}

u32 FreeBlockIndex::NewChunk() {
  hint_ = Place{kNone, 0, nullptr};  // the chunks may move
  if (!spare_chunks_.empty()) {
    const u32 slot = spare_chunks_.back();
    spare_chunks_.pop_back();
    chunks_[slot].Empty();
    return slot;
  }
  chunks_.emplace_back().Empty();
  return static_cast<u32>(chunks_.size() - 1);
}

void FreeBlockIndex::DropChunk(u32 at) {
  spare_chunks_.push_back(order_[at]);
  order_.erase(order_.begin() + at);
  firsts_.erase(firsts_.begin() + at);
  max_fits_.erase(max_fits_.begin() + at);
  hint_ = Place{kNone, 0, nullptr};
}

void FreeBlockIndex::Summarise(u32 at) {
  const Chunk& c = ChunkAt(at);
  firsts_[at] = c.blocks[0];
  max_fits_[at] = MaxFit(c);
}

void FreeBlockIndex::Split(u32 at) {
  const u32 slot = NewChunk();  // may move every chunk: references are taken after it
  Chunk& low = ChunkAt(at);
  Chunk& high = chunks_[slot];
  const u32 keep = low.count / 2;
  high.count = low.count - keep;
  std::memcpy(high.blocks, low.blocks + keep, high.count * sizeof(u32));
  std::memcpy(high.fits, low.fits + keep, high.count * sizeof(u32));
  std::fill(low.blocks + keep, low.blocks + kChunkCapacity, kNone);
  std::fill(low.fits + keep, low.fits + kChunkCapacity, 0u);
  low.count = keep;
  order_.insert(order_.begin() + at + 1, slot);
  firsts_.insert(firsts_.begin() + at + 1, 0);
  max_fits_.insert(max_fits_.begin() + at + 1, 0);
  Summarise(at);
  Summarise(at + 1);
  hint_ = Place{kNone, 0, nullptr};
}

void FreeBlockIndex::Join(u32 at) {
  Chunk& low = ChunkAt(at);
  const Chunk& high = ChunkAt(at + 1);
  std::memcpy(low.blocks + low.count, high.blocks, high.count * sizeof(u32));
  std::memcpy(low.fits + low.count, high.fits, high.count * sizeof(u32));
  low.count += high.count;
  max_fits_[at] = std::max(max_fits_[at], max_fits_[at + 1]);
  DropChunk(at + 1);
}

void FreeBlockIndex::Shrunk(u32 at) {
  const u32 count = ChunkAt(at).count;
  if (count == 0) {
    DropChunk(at);
    return;
  }
  if (at + 1 < order_.size() && count + ChunkAt(at + 1).count <= kJoinLimit) {
    Join(at);
  } else if (at > 0 && count + ChunkAt(at - 1).count <= kJoinLimit) {
    Join(at - 1);
  }
}

u32 FreeBlockIndex::Insert(u32 block, u32 units) {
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
  ShiftUp(c.blocks, entry, c.count);
  ShiftUp(c.fits, entry, c.count);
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

void FreeBlockIndex::Erase(u32 block) {
  if (Find(block).at == kNone) return;
  EraseFound();
}

u32 FreeBlockIndex::Move(u32 block, u32 new_block, u32 units) {
  const Place place = Find(block);
  if (place.at == kNone) return kNone;
  Set(place, new_block, units);
  return BelowPlace(place);
}

bool FreeBlockIndex::Relocate(u32 block, u32 new_block, u32 units) {
  const Place place = Find(block);
  if (place.at == kNone) return false;
  Set(place, new_block, units);
  return true;
}

void FreeBlockIndex::Set(Place place, u32 new_block, u32 units) {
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

u32 FreeBlockIndex::BelowPlace(Place place) const {
  if (place.entry > 0) return ChunkAt(place.at).blocks[place.entry - 1];
  if (place.at == 0) return kNone;
  const Chunk& before = ChunkAt(place.at - 1);
  return before.blocks[before.count - 1];
}

void FreeBlockIndex::EraseFound() {
  const Place place = hint_;
  --count_;
  Chunk& c = *place.chunk;
  const u32 fit = c.fits[place.entry];
  ShiftDown(c.blocks, place.entry, c.count);
  ShiftDown(c.fits, place.entry, c.count);
  --c.count;
  hint_ = place.entry > 0 ? Place{place.at, place.entry - 1, &c} : Place{kNone, 0, nullptr};
  if (c.count != 0) {
    if (place.entry == 0) firsts_[place.at] = c.blocks[0];
    if (fit == max_fits_[place.at]) max_fits_[place.at] = MaxFit(c);
  }
  Shrunk(place.at);
}

void FreeBlockIndex::MoveFound(u32 new_block, u32 units) { Set(hint_, new_block, units); }

u32 FreeBlockIndex::LowestFit(u32 units, u32* below) {
  const u64 need = u64{units} + 1;
  const u32 chunks = static_cast<u32>(order_.size());
  const u32 at = FirstAtLeast(max_fits_.data(), chunks, need);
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

u32 FreeBlockIndex::HighestFit(u32 units, u32 bound) {
  if (order_.empty() || bound == 0) return kNone;
  const u64 need = u64{units} + 1;
  if (need > 0x7FFF'FFFF) return kNone;
  // Within the chunk that holds the bound, only the entries below it count. The bound is usually
  // the block found just before (the highest one), whose place is known.
  u32 at;
  u32 limit;
  const Place hint = hint_;
  if (HintHolds(hint, bound)) {
    at = hint.at;
    limit = hint.entry;
  } else {
    at = ChunkFor(bound - 1);
    limit = LowerBound(ChunkAt(at), bound);
  }
  for (;;) {
    const u64 below_limit = limit == kChunkCapacity ? ~u64{0} : (u64{1} << limit) - 1;
    const u64 fitting = FitMask(ChunkAt(at), need) & below_limit;
    if (fitting != 0) {
      const u32 entry = 63 - static_cast<u32>(std::countl_zero(fitting));
      hint_ = Place{at, entry, &ChunkAt(at)};
      return ChunkAt(at).blocks[entry];
    }
    do {
      if (at == 0) return kNone;
      --at;
    } while (max_fits_[at] < need);
    limit = kChunkCapacity;
  }
}

u32 FreeBlockIndex::Below(u32 block) const {
  if (order_.empty() || block == 0) return kNone;
  const Place hint = hint_;
  if (HintHolds(hint, block)) {
    return BelowPlace(hint);
  }
  u32 at = ChunkFor(block - 1);
  const Chunk& c = ChunkAt(at);
  const u32 entry = LowerBound(c, block);
  if (entry > 0) return c.blocks[entry - 1];
  // Every entry of the first chunk lies at or above the block.
  if (at == 0) return kNone;
  const Chunk& before = ChunkAt(at - 1);
  return before.blocks[before.count - 1];
}

u32 FreeBlockIndex::Last() {
  if (order_.empty()) return kNone;
  const u32 at = static_cast<u32>(order_.size() - 1);
  Chunk& c = ChunkAt(at);
  hint_ = Place{at, c.count - 1, &c};
  return c.blocks[c.count - 1];
}

std::string FreeBlockIndex::Fault() const {
  if (firsts_.size() != order_.size() || max_fits_.size() != order_.size()) return "chunk summaries out of step";
  u32 total = 0;
  u64 previous = 0;
  bool any = false;
  for (u32 at = 0; at < order_.size(); ++at) {
    const Chunk& c = ChunkAt(at);
    if (c.count == 0 || c.count > kChunkCapacity) return fmt::format("chunk {} holds {} entries", at, c.count);
    if (firsts_[at] != c.blocks[0]) {
      return fmt::format("chunk {} starts at {}, its summary says {}", at, c.blocks[0], firsts_[at]);
    }
    u32 largest = 0;
    for (u32 k = 0; k < c.count; ++k) {
      if (any && c.blocks[k] <= previous) return fmt::format("block {} follows block {}", c.blocks[k], previous);
      if (c.fits[k] == 0 || c.fits[k] > 0x7FFF'FFFF) {
        return fmt::format("block {} has a fit of {}", c.blocks[k], c.fits[k]);
      }
      previous = c.blocks[k];
      any = true;
      largest = std::max(largest, c.fits[k]);
    }
    if (max_fits_[at] != largest) {
      return fmt::format("chunk {} has a largest fit of {}, its summary says {}", at, largest, max_fits_[at]);
    }
    for (u32 k = c.count; k < kChunkCapacity + kChunkPadding; ++k) {
      if (c.blocks[k] != kNone || c.fits[k] != 0) return fmt::format("unused entry {} of chunk {} is not blank", k, at);
    }
    total += c.count;
  }
  if (total != count_) return fmt::format("{} entries, the count says {}", total, count_);
  return "";
}

}  // namespace game
