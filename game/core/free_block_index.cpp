#include "game/core/free_block_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace game {

void FreeBlockIndex::Clear() {
  chunks_.clear();
  spare_chunks_.clear();
  order_.clear();
  firsts_.clear();
  max_fits_.clear();
  count_ = 0;
  hint_ = Place{kNone, 0, nullptr};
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
