// UTF-8 and multi-byte text: the decoder of one UTF-8 sequence, character walks driven by the
// lead-byte step table, the conversion to 16-bit units and the length of a 16-bit string. Texts
// are console addresses of NUL-terminated byte strings; 16-bit strings are big-endian units.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The number of bytes of the character that each lead byte begins.
struct LeadByteSteps {
  be<u32> step[256];
};
GUEST_SIZE(LeadByteSteps, 0x400);

extern guest::Constant<LeadByteSteps> LeadByteStepTable;

// Walks stop after this many characters: the bound on unterminated or corrupt text.
inline constexpr u32 kMultiByteWalkLimit = 0x200'0000;

// Utf8ToWide's answer for a null pointer.
inline constexpr s32 kUtf8ToWideNullPointer = -3;

// The code point of the sequence at `s`: 0 at the NUL, -1 for an invalid sequence. Overlong forms,
// surrogates and values above U+10FFFF are decoded as they stand.
s32 DecodeUtf8Sequence(u32 s);
// The same with 0 for an invalid sequence.
s32 DecodeUtf8Char(u32 s);

// Units before the zero unit; 0 for a null pointer.
u32 WideStringLength(u32 s);

// Characters, stepping by the lead-byte table; 0 for an empty text or one of kMultiByteWalkLimit
// characters or more.
u32 CountMultiByteChars(u32 s);
// Bytes up to the NUL, walked the same way; 0 for a null pointer.
u32 MultiByteStringLength(u32 s);
// Byte offset of the first character whose lead byte, as a signed byte, equals `ch`; -1 when none
// (or past the walk limit); 0 for a null pointer.
s32 FindMultiByteChar(u32 s, s32 ch);

// Converts whole characters of `src` while their steps stay within `src_limit` (a character cut
// short by the NUL counts its whole step, and is converted as invalid) into at most
// `dst_capacity` units at `dst` (an invalid sequence gives 0xFFFF, a code point above U+FFFF its
// low 16 bits), then a zero unit when there is room for it. 0, or kUtf8ToWideNullPointer.
s32 Utf8ToWide(u32 src, u32 src_limit, u32 dst, u32 dst_capacity);

// The byte length of the character at `offset` of `text` (a console text seen up to its NUL, as
// console::crt::ConsoleString gives it): its lead byte's step, cut at the text's end, so that a
// character broken off by the NUL never takes a walk past it.
u32 CharacterStep(std::string_view text, size_t offset);

}  // namespace game
