#include "game/system/utf8.h"

#include <algorithm>

#include "console/crt/string.h"
#include "console/crt/wide.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The standard UTF-8 lengths for the lead bytes. Continuation bytes and 0xF8..0xFF cannot begin a
// character; they step by one byte so that a walk over broken text still moves on byte by byte.
constexpr LeadByteSteps BuildLeadByteSteps() {
  LeadByteSteps table{};
  for (u32 b = 0; b < 256; ++b) {
    u32 step = 1;
    if (b >= 0xC0 && b <= 0xDF) step = 2;
    if (b >= 0xE0 && b <= 0xEF) step = 3;
    if (b >= 0xF0 && b <= 0xF7) step = 4;
    table.step[b] = step;
  }
  return table;
}

constexpr u16 kInvalidUnit = 0xFFFF;

}  // namespace

GUEST_DATA(LeadByteSteps, LeadByteStepTable, guest::kDataSegment, BuildLeadByteSteps());

s32 DecodeUtf8Sequence(u32 s) {
  const u8 lead = guest::Load8(s);
  if (lead < 0x80) return lead;
  u32 continuations;
  s32 value;
  if (lead < 0xC0 || lead >= 0xF8) return -1;
  if (lead < 0xE0) {
    continuations = 1;
    value = lead & 0x1F;
  } else if (lead < 0xF0) {
    continuations = 2;
    value = lead & 0x0F;
  } else {
    continuations = 3;
    value = lead & 0x07;
  }
  for (u32 i = 1; i <= continuations; ++i) {
    const u8 byte = guest::Load8(s + i);
    if (byte < 0x80 || byte > 0xBF) return -1;
    value = (value << 6) | (byte & 0x3F);
  }
  return value;
}

s32 DecodeUtf8Char(u32 s) { return std::max(DecodeUtf8Sequence(s), 0); }

u32 WideStringLength(u32 s) { return s == 0 ? 0 : console::crt::wcslen(s); }

u32 CharacterStep(std::string_view text, size_t offset) {
  const u32 step = LeadByteStepTable->step[static_cast<u8>(text[offset])];
  return static_cast<u32>(std::min<size_t>(step, text.size() - offset));
}

u32 CountMultiByteChars(u32 s) {
  const std::string_view text = console::crt::ConsoleString(s);
  u32 count = 0;
  for (size_t pos = 0; pos < text.size(); pos += CharacterStep(text, pos)) {
    if (++count >= kMultiByteWalkLimit) return 0;
  }
  return count;
}

u32 MultiByteStringLength(u32 s) {
  if (s == 0) return 0;
  const std::string_view text = console::crt::ConsoleString(s);
  u32 count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (++count >= kMultiByteWalkLimit) return 0;
    pos += CharacterStep(text, pos);
  }
  return static_cast<u32>(pos);
}

s32 FindMultiByteChar(u32 s, s32 ch) {
  if (s == 0) return 0;
  const std::string_view text = console::crt::ConsoleString(s);
  u32 count = 0;
  for (size_t pos = 0; pos < text.size() && count < kMultiByteWalkLimit; pos += CharacterStep(text, pos), ++count) {
    if (static_cast<s8>(text[pos]) == ch) return static_cast<s32>(pos);
  }
  return -1;
}

s32 Utf8ToWide(u32 src, u32 src_limit, u32 dst, u32 dst_capacity) {
  if (src == 0 || dst == 0) return kUtf8ToWideNullPointer;
  const std::string_view text = console::crt::ConsoleString(src);
  u64 total = 0;
  u32 written = 0;
  for (size_t pos = 0; pos < text.size();) {
    // The limit counts the character's whole step, also when the NUL cuts the character short.
    const u32 step = LeadByteStepTable->step[static_cast<u8>(text[pos])];
    if (total + step > src_limit) break;
    total += step;
    // A full destination ends the conversion without a terminating unit.
    if (written == dst_capacity) return 0;
    // A character broken off by the end of the text is invalid; it is not decoded, since the
    // text may end at the end of console memory rather than at a NUL.
    const bool broken = step > text.size() - pos;
    const s32 code_point = broken ? -1 : DecodeUtf8Sequence(src + static_cast<u32>(pos));
    guest::Store16(dst + 2 * written, code_point < 0 ? kInvalidUnit : static_cast<u16>(code_point));
    ++written;
    pos += step;  // past the NUL after a broken character: the conversion ends
  }
  if (written < dst_capacity) guest::Store16(dst + 2 * written, 0);
  return 0;
}

}  // namespace game
