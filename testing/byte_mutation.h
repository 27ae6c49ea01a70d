// Random edits of well-formed inputs for the bounded mutation tests that sit beside each fuzz
// target: reproducible from a seed, and aimed at what parsers of counted data get wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace testing_support {

struct MutationOptions {
  // Leading bytes that are never edited (a harness's selector byte).
  size_t keptPrefix = 0;
  // Byte values worth planting besides the generic ones (markup, separators, small counts).
  std::span<const uint8_t> interesting = {};
};

// One to four edits of `bytes`: a flipped bit, an interesting byte, a random byte, a cut, an
// inserted byte, or a whole word of 0xFF, 0 and random bytes (counts, offsets and sizes).
inline std::vector<uint8_t> MutateBytes(std::vector<uint8_t> bytes, std::mt19937& random,
                                        const MutationOptions& options = {}) {
  static constexpr uint8_t kGeneric[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && bytes.size() > options.keptPrefix; ++e) {
    const size_t at = options.keptPrefix + random() % (bytes.size() - options.keptPrefix);
    switch (random() % 6) {
      case 0:
        bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
      case 1: {
        const size_t choices = std::size(kGeneric) + options.interesting.size();
        const size_t pick = random() % choices;
        bytes[at] = pick < std::size(kGeneric) ? kGeneric[pick] : options.interesting[pick - std::size(kGeneric)];
        break;
      }
      case 2:
        bytes[at] = static_cast<uint8_t>(random());
        break;
      case 3:
        bytes.resize(at);
        break;
      case 4:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
        break;
      default:
        for (size_t i = at; i < bytes.size() && i < at + 4; ++i) {
          bytes[i] = static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random() % 2 == 0 ? 0 : random());
        }
        break;
    }
  }
  return bytes;
}

}  // namespace testing_support
