// The C runtime's text-to-number conversions over console strings. Both read the "C" locale's
// forms whatever the host's locale is: a '.' decimal point, ASCII white space and digits.
#pragma once

#include "runtime/base/types.h"

namespace console::crt {

// Skips leading white space, takes an optional sign and decimal digits, and stops at the first
// other character. The console's long is 32 bits. Out-of-range values wrap (the low 32 bits of the
// magnitude, then the sign), as the classic C runtime's digit loop did; no error is reported.
s32 atol(u32 text);

// Skips leading white space and reads [sign] digits [. digits] [e|E [sign] digits], with at least
// one digit before the exponent; a dangling exponent mark is not taken. Hexadecimal forms and the
// texts "inf" and "nan" are not numbers here, as they were not for the console's runtime. Values too
// large give +-HUGE_VAL, too small +-0. When `end_address` is non-zero the console address of the
// first character not taken (`text` when nothing was converted) is stored there.
double strtod(u32 text, u32 end_address);

}  // namespace console::crt
