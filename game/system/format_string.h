// The game's guarded formatted print: formats into a caller's buffer and refuses, rather than
// truncates, when a plain %s argument is a null address or the text does not fit. Variadic
// arguments are console argument slots (console/crt/arg_slots.h), %s taking a console address;
// the conversions are the C runtime's (console/crt/format_engine.h).
//
//   game::FormatString(line, 128, game::StringMarkerText.address(), name);
#pragma once

#include "console/crt/arg_slots.h"
#include "runtime/base/types.h"
#include "runtime/cpu/ppc_context.h"
#include "runtime/image/image_data.h"

namespace game {

// What ParseFormatSpecifier found; the conversion letter is folded to lower case first.
enum class FormatSpecifierKind : u32 {
  kSignedInt = 0,      // d i
  kUnsignedInt = 1,    // u
  kShortSigned = 2,    // hd hi
  kShortUnsigned = 3,  // ho hu hx
  kLongSigned = 4,     // ld li
  kLongUnsigned = 5,   // lo lu lx
  kLongLong = 6,       // l, a conversion but c d f i o s u x (e g a n p), then l
  kChar = 7,           // c hc
  kWideChar = 8,       // lc
  kFloat = 9,          // a e f g
  kDouble = 10,        // lf
  kPointerLike = 11,   // n p hs ls
  kHex = 12,           // x
  kOctal = 13,         // o
  kString = 14,        // s
  // No further specifier: the text ended, or a %% , a flag, * or a letter outside the table ends
  // the walk at the specifier. Only specifiers the formatting takes an argument for are counted
  // (console::crt::ArgumentConversion, asked with the letters as written), so %D, %U and %HX are
  // not, nor an l form whose next letter is no conversion.
  kEnd = 15,
};

// The formatted text must fit this work buffer with its NUL, whatever the caller's capacity.
inline constexpr u32 kFormatWorkBufferSize = 1024;

// The plain string specifier "%s" (also the format of a single string argument) and the percent
// sign that the check walk of FormatString searches for.
extern guest::Constant<char[3]> StringMarkerText;
extern guest::Constant<char[2]> PercentMarkerText;

// The kind of the first recognised conversion specifier from `text` on. Width and precision digits
// are skipped; an h or l followed by a letter outside the table is passed over and the scan goes on.
FormatSpecifierKind ParseFormatSpecifier(u32 text);

// Formats `format` with the arguments at `va_list` into `dest` and returns the length written
// (without the NUL). -1, with `dest` untouched, when `dest`, `capacity` or `format` is 0, the
// format has 1024 characters or more, the check walk meets a null address for a plain %s, or the
// text has `capacity` or 1024 characters or more. `dest` may be one of the arguments.
s32 VFormatString(u32 dest, u32 capacity, u32 format, u32 va_list);

template <typename... Args>
s32 FormatString(u32 dest, u32 capacity, u32 format, Args... args) {
  console::crt::ArgSlots slots(args...);
  return VFormatString(dest, capacity, format, slots.va_list());
}

namespace raw {
// FormatString(dest, capacity, format, ...) called by console address: the variadic arguments
// follow in the registers and stack words.
void FormatString(zix::PPCContext& ctx, u8* base);
}  // namespace raw

}  // namespace game
