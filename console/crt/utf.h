// UTF-8 <-> UTF-16 transcoding of host strings: the one place the C runtime's wide-character
// routines and the formatted printers convert text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console::crt {

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

// Code points above U+FFFF become surrogate pairs. Each ill-formed sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF) becomes one U+FFFD per
// maximal ill-formed subpart, as Unicode recommends, or makes the conversion fail when `strict`.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text, bool strict);

// An unpaired surrogate becomes U+FFFD, or makes the conversion fail when `strict`.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text, bool strict);

}  // namespace console::crt
