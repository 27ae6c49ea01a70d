#include "console/crt/convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "console/crt/ctype.h"
#include "console/crt/string.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

s32 atol(u32 text) {
  const std::string_view s = ConsoleString(text);
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  u32 magnitude = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) magnitude = magnitude * 10u + static_cast<u32>(s[i] - '0');
  return static_cast<s32>(negative ? 0u - magnitude : magnitude);
}

namespace {

// The decimal order of magnitude of a number whose conversion left the double range: positive means
// it overflowed, otherwise it underflowed. `digits` is the mantissa text (digits and one '.').
s64 DecimalOrder(std::string_view digits, s64 exponent) {
  const size_t point = digits.find('.');
  const size_t integer_digits = point == std::string_view::npos ? digits.size() : point;
  const size_t first = digits.find_first_not_of("0.");
  if (first == std::string_view::npos) return 0;
  const s64 order = first < integer_digits ? static_cast<s64>(integer_digits - first - 1)
                                           : -static_cast<s64>(first - integer_digits);
  return order + exponent;
}

}  // namespace

double strtod(u32 text, u32 end_address) {
  const std::string_view s = ConsoleString(text);
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';

  const size_t mantissa_start = i;
  size_t digit_count = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) ++digit_count;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i) ++digit_count;
  }
  if (digit_count == 0) {
    if (end_address != 0) guest::Store32(end_address, text);
    return 0.0;
  }
  const size_t mantissa_end = i;

  s64 exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    bool exponent_negative = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) exponent_negative = s[j++] == '-';
    if (j < s.size() && IsDigit(s[j])) {
      for (; j < s.size() && IsDigit(s[j]); ++j) {
        // Saturates far beyond any double exponent, so long exponent texts stay harmless.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[j] - '0');
      }
      if (exponent_negative) exponent = -exponent;
      i = j;
    }
  }

  // from_chars reads the "C" forms regardless of the host locale; the sign was taken above.
  double value = 0.0;
  const auto [stop, error] = std::from_chars(s.data() + mantissa_start, s.data() + i, value,
                                             std::chars_format::general);
  (void)stop;
  if (error == std::errc::result_out_of_range) {
    const std::string_view mantissa = s.substr(mantissa_start, mantissa_end - mantissa_start);
    value = DecimalOrder(mantissa, exponent) > 0 ? HUGE_VAL : 0.0;
  }
  if (end_address != 0) guest::Store32(end_address, text + static_cast<u32>(i));
  return negative ? -value : value;
}

GUEST_FUNCTION_AUTO(console::crt::atol);
GUEST_FUNCTION_AUTO(console::crt::strtod);

}  // namespace console::crt
