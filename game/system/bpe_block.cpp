#include "game/system/bpe_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "game/system/little_endian.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kCodeCount = 256;
// Pending codes while a code expands. An acyclic table nests at most 255 codes deep, and each
// level leaves at most one code pending.
constexpr u32 kExpansionStackSize = 256;
// Expansions up to this long are written out once per block, on first use, and then copied; longer
// ones are expanded through their parts each time (copying the parts that are short enough).
constexpr u32 kCachedExpansionLength = 256;

class BpeDecoder {
 public:
  BpeDecoder(u32 source, const u8* in, u32 inSize, u8* out, u32 outSize)
      : source_(source), in_(in), inSize_(inSize), out_(out), outSize_(outSize) {}

  bool Decode() {
    while (outPos_ < outSize_) {
      if (!ReadPairTable() || !CheckTableIsAcyclic() || !ExpandPackedBytes()) return false;
    }
    return true;
  }

 private:
  bool Fail(const char* what) {
    zix::SystemLog().error("BPE entry at {:08X}: {} (input byte {}, output byte {} of {})", source_,
                           what, inPos_, outPos_, outSize_);
    return false;
  }

  bool ReadByte(u32& value) {
    if (inPos_ >= inSize_) return Fail("data ends inside a block");
    value = in_[inPos_++];
    return true;
  }

  bool ReadPair(u32& code) {
    u32 left = 0;
    if (!ReadByte(left)) return false;
    left_[code] = static_cast<u8>(left);
    if (left != code) {
      u32 right = 0;
      if (!ReadByte(right)) return false;
      right_[code] = static_cast<u8>(right);
    }
    ++code;
    return true;
  }

  bool ReadPairTable() {
    for (u32 i = 0; i < kCodeCount; ++i) left_[i] = static_cast<u8>(i);
    u32 code = 0;
    while (code < kCodeCount) {
      u32 count = 0;
      if (!ReadByte(count)) return false;
      if (count > 127) {
        code += count - 127;
        if (code == kCodeCount) break;
        if (code > kCodeCount) return Fail("pair table runs past code 255");
        if (!ReadPair(code)) return false;
      } else {
        if (code + count + 1 > kCodeCount) return Fail("pair table runs past code 255");
        for (u32 i = 0; i <= count; ++i) {
          if (!ReadPair(code)) return false;
        }
      }
    }
    return true;
  }

  // An encoder only pairs codes that exist already, so its tables are acyclic. A cyclic table would
  // expand without end, or (through right halves) cost up to 256 steps per output byte; both are
  // refused here, before any output. Depth-first over the pair codes, each visited once.
  bool CheckTableIsAcyclic() {
    enum : u8 { kUnseen, kOnPath, kDone };
    std::array<u8, kCodeCount> state{};
    std::array<u8, kCodeCount> path;
    std::array<u8, kCodeCount> nextHalf;  // 0 left, 1 right, 2 both visited
    for (u32 code = 0; code < kCodeCount; ++code) length_[code] = 1;
    for (u32 root = 0; root < kCodeCount; ++root) {
      if (state[root] != kUnseen || left_[root] == root) continue;
      u32 depth = 0;
      path[depth] = static_cast<u8>(root);
      nextHalf[depth++] = 0;
      state[root] = kOnPath;
      while (depth > 0) {
        const u32 code = path[depth - 1];
        if (nextHalf[depth - 1] == 2) {
          state[code] = kDone;
          // Both halves are done; lengths saturate well above any unpacked size.
          length_[code] = static_cast<u32>(std::min<u64>(u64{length_[left_[code]]} + length_[right_[code]], kLengthCap));
          --depth;
          continue;
        }
        const u32 child = nextHalf[depth - 1]++ == 0 ? left_[code] : right_[code];
        if (left_[child] == child || state[child] == kDone) continue;
        if (state[child] == kOnPath) return Fail("pair table is cyclic");
        state[child] = kOnPath;
        path[depth] = static_cast<u8>(child);
        nextHalf[depth++] = 0;
      }
    }
    return true;
  }

  bool ExpandPackedBytes() {
    u32 low = 0;
    u32 high = 0;
    if (!ReadByte(low) || !ReadByte(high)) return false;
    const u32 packedLength = low | (high << 8);
    if (packedLength > inSize_ - inPos_) return Fail("packed bytes run past the entry");
    const u8* packed = in_ + inPos_;
    inPos_ += packedLength;

    // This block's table: no expansion written out yet.
    cached_.fill(kNotCached);
    shortCopies_.fill(0);
    cacheUsed_ = 0;
    // The common case in locals: out_ is a byte pointer, so the compiler would otherwise reload
    // and store the members around every copy.
    u8* const out = out_;
    const u8* const cache = cache_.get();
    u32 pos = outPos_;
    for (u32 i = 0; i < packedLength; ++i) {
      const u32 code = packed[i];
      const u32 copy = shortCopies_[code];
      if (copy != 0 && outSize_ - pos >= kCopyChunk) {
        // A short expansion this block has used before: one fixed-size copy, whose tail the next
        // one overwrites.
        std::memcpy(out + pos, cache + (copy >> kShortCopyShift), kCopyChunk);
        pos += copy & kShortCopyLengthMask;
        continue;
      }
      outPos_ = pos;
      if (!Emit(code)) return false;
      pos = outPos_;
    }
    outPos_ = pos;
    return true;
  }

  // Writes the expansion of `code` to the output.
  bool Emit(u32 code) {
    if (length_[code] <= kCachedExpansionLength) return CopyExpansion(code);
    std::array<u8, kExpansionStackSize> stack;
    u32 depth = 0;
    u32 current = code;
    for (;;) {
      if (length_[current] > kCachedExpansionLength) {
        if (depth == kExpansionStackSize) return Fail("expansion nests too deep");
        stack[depth++] = right_[current];
        current = left_[current];
        continue;
      }
      if (!CopyExpansion(current)) return false;
      if (depth == 0) return true;
      current = stack[--depth];
    }
  }

  // Copies the short expansion of `code`, writing it out first when this block has not used it yet.
  // What does not fit before the unpacked size is cut off, and the entry refused.
  bool CopyExpansion(u32 code) {
    if (cached_[code] == kNotCached) CacheExpansion(code);
    const u32 length = length_[code];
    const u32 room = outSize_ - outPos_;
    const u8* expansion = cache_.get() + cached_[code];
    if (length <= kCopyChunk && room >= kCopyChunk) {
      // Most expansions are a few bytes: one fixed-size copy, whose tail the next one overwrites.
      std::memcpy(out_ + outPos_, expansion, kCopyChunk);
    } else if (length <= room) {
      std::memcpy(out_ + outPos_, expansion, length);
    } else {
      std::memcpy(out_ + outPos_, expansion, room);
      outPos_ = outSize_;
      return Fail("expands past the unpacked size");
    }
    outPos_ += length;
    return true;
  }

  // Its parts first (each written out once per block), then the two side by side, left part
  // first. The parts of a short expansion are shorter still, and the table is acyclic, so this
  // nests at most 255 deep.
  void CacheExpansion(u32 code) {
    u8* out;
    if (left_[code] == code) {
      out = cache_.get() + cacheUsed_;
      *out = static_cast<u8>(code);
    } else {
      const u32 left = left_[code];
      const u32 right = right_[code];
      if (cached_[left] == kNotCached) CacheExpansion(left);
      if (cached_[right] == kNotCached) CacheExpansion(right);
      out = cache_.get() + cacheUsed_;
      std::memcpy(out, cache_.get() + cached_[left], length_[left]);
      std::memcpy(out + length_[left], cache_.get() + cached_[right], length_[right]);
    }
    cached_[code] = cacheUsed_;
    if (length_[code] <= kCopyChunk) shortCopies_[code] = cacheUsed_ << kShortCopyShift | length_[code];
    cacheUsed_ += length_[code];
  }

  u32 source_;
  const u8* in_;
  u32 inSize_;
  u32 inPos_ = kBpeHeaderSize;
  u8* out_;
  u32 outSize_;
  u32 outPos_ = 0;
  std::array<u8, kCodeCount> left_{};
  std::array<u8, kCodeCount> right_{};
  // Each code's expansion length in this block, saturated at kLengthCap.
  static constexpr u32 kLengthCap = 0x8000'0000;
  std::array<u32, kCodeCount> length_{};
  // Where each short expansion of this block starts in cache_, or kNotCached.
  static constexpr u32 kNotCached = 0xFFFF'FFFF;
  std::array<u32, kCodeCount> cached_{};
  // Room for every code's short expansion, and a chunk more so a fixed-size copy of the last one
  // stays inside.
  static constexpr u32 kCopyChunk = 16;
  // Each short expansion this block has written out, for the copy loop in one word: where it
  // starts in cache_ (above the shift) and its length (1 to kCopyChunk); 0 for any other code.
  static constexpr u32 kShortCopyShift = 8;
  static constexpr u32 kShortCopyLengthMask = 0xFF;
  std::array<u32, kCodeCount> shortCopies_{};
  std::unique_ptr<u8[]> cache_{new u8[kCodeCount * kCachedExpansionLength + kCopyChunk]()};
  u32 cacheUsed_ = 0;
};

}  // namespace

u32 DecodeBpeBlock(u32 source, u32 destination, u32 storedSize) {
  if (storedSize < kBpeHeaderSize) {
    zix::SystemLog().error("BPE entry at {:08X}: {} bytes cannot hold its {}-byte header", source,
                           storedSize, kBpeHeaderSize);
    return 0;
  }
  if (!guest::RangeFits(source, storedSize)) {
    zix::SystemLog().error("BPE entry at {:08X}: {} bytes run past console memory", source, storedSize);
    return 0;
  }
  const u8* in = guest::HostAddress(source);
  const u32 unpackedSize = ReadLE32(in + 12);
  if (!guest::RangeFits(destination, unpackedSize)) {
    zix::SystemLog().error("BPE entry at {:08X}: destination {:08X} + {} leaves console memory", source,
                           destination, unpackedSize);
    return 0;
  }
  BpeDecoder decoder(source, in, storedSize, guest::HostAddress(destination), unpackedSize);
  return decoder.Decode() ? 1 : 0;
}

}  // namespace game
