#include "game/core/utf8_case.h"

#include <string_view>

#include "console/crt/string.h"
#include "game/system/utf8.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

enum class CaseMode { kUpper, kLower, kTitle };

constexpr s32 kLatin1CaseOffset = 32;

bool IsLatin1Lower(s32 c) { return c >= 0xE0 && c <= 0xFE && c != 0xF7; }
bool IsLatin1Upper(s32 c) { return c >= 0xC0 && c <= 0xDE && c != 0xD7; }

// A Latin-1 code point (U+0080..U+00FF) as its two UTF-8 bytes.
void StoreLatin1(u32 at, s32 c) {
  guest::Store8(at, static_cast<u8>(0xC0 | (c >> 6)));
  guest::Store8(at + 1, static_cast<u8>(0x80 | (c & 0x3F)));
}

// Changes the character at `pos` and returns its byte length.
u32 ChangeCharacter(u32 text, std::string_view view, size_t pos, bool upper) {
  const u32 at = text + static_cast<u32>(pos);
  const u8 lead = static_cast<u8>(view[pos]);
  if (upper && lead >= 'a' && lead <= 'z') {
    guest::Store8(at, static_cast<u8>(lead - kLatin1CaseOffset));
    return 1;
  }
  if (!upper && lead >= 'A' && lead <= 'Z') {
    guest::Store8(at, static_cast<u8>(lead | 0x20));
    return 1;
  }
  const u32 step = CharacterStep(view, pos);
  if (step < 2) return 1;
  const s32 c = DecodeUtf8Char(at);
  if (upper && IsLatin1Lower(c)) StoreLatin1(at, c - kLatin1CaseOffset);
  if (!upper && IsLatin1Upper(c)) StoreLatin1(at, c + kLatin1CaseOffset);
  return step;
}

void ChangeCase(u32 text, CaseMode mode) {
  const u32 length = MultiByteStringLength(text);
  const std::string_view view = console::crt::ConsoleString(text, length);
  for (size_t pos = 0; pos < view.size();) {
    const bool upper = mode == CaseMode::kUpper || (mode == CaseMode::kTitle && (pos == 0 || view[pos - 1] == ' '));
    pos += ChangeCharacter(text, view, pos, upper);
  }
}

}  // namespace

void ToUpperUtf8(u32 text) { ChangeCase(text, CaseMode::kUpper); }
void ToLowerUtf8(u32 text) { ChangeCase(text, CaseMode::kLower); }
void ToTitleCaseUtf8(u32 text) { ChangeCase(text, CaseMode::kTitle); }

}  // namespace game
