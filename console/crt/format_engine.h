// The engine of the C runtime's formatted printers, over console variadic arguments (one 8-byte slot
// each, see arg_slots.h). The printers of format.h and the game's own guarded printer share it.
//
// Conversions: d i u o x X c s p f F e E g G a A and %%, with the flags - + space # 0, a width and a
// precision (either may be *, read from the next slot as a 32-bit int), and the length modifiers
// hh h l ll L I I32 I64 w. The console's int and long are 32 bits: d i u o x X read the low 32 bits
// of their slot unless hh, h (8 and 16 bits) or ll, L, I64 (64 bits) say otherwise.
//   %s takes the console address of a byte string; %ls, %ws and %S a wide (big-endian UTF-16) one,
//   printed as UTF-8; a null address prints "(null)". %c takes a byte, %lc and %C a UTF-16 unit.
//   %p prints the console address as eight upper-case hexadecimal digits.
//   Floating conversions print as C99 specifies: at least two exponent digits, "inf" and "nan";
//   %a in hexadecimal ("0x1.8p+1"), exact unless a precision rounds it.
//   %n is not supported: its slot is consumed, nothing is written, and a warning is logged.
//   Any other conversion is copied to the output as written, and takes no slot.
// Which letters take a slot is one table (ArgumentConversion); any walk that counts a format's
// arguments asks it too, so that the walk and the formatting agree on which slot each reads.
// The output never depends on the host's locale.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/crt/arg_slots.h"
#include "runtime/base/types.h"

namespace console::crt {

// What a conversion does with the one argument slot it takes.
enum class ConversionClass { kInteger, kFloat, kChar, kText, kPointer, kCount };

// The class of conversion letter `letter` (the character that ends a directive), or nothing for a
// letter that takes no slot: %% and the letters the engine does not know, copied as text.
std::optional<ConversionClass> ArgumentConversion(char letter);

// Formats `format` with the arguments `args` hands out and appends the text to `out`, keeping at
// most `limit` bytes of it. Returns the length of the whole text (C99's count), which is more than
// was kept when the text was cut.
u64 FormatWithArgs(std::string_view format, ArgSlotReader& args, std::string& out,
                   u64 limit = std::numeric_limits<u64>::max());

}  // namespace console::crt
