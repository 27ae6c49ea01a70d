#include "console/crt/format_engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "console/crt/string.h"
#include "console/crt/utf.h"
#include "console/crt/wide.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace console::crt {

namespace {

// Keeps what fits under the limit and counts everything.
class Output {
 public:
  Output(std::string& out, u64 limit) : out_(out), room_(limit) {}

  void Append(std::string_view text) {
    const u64 kept = std::min<u64>(text.size(), room_);
    out_.append(text.data(), kept);
    room_ -= kept;
    count_ += text.size();
  }
  void Repeat(char ch, u64 n) {
    const u64 kept = std::min(n, room_);
    out_.append(kept, ch);
    room_ -= kept;
    count_ += n;
  }
  u64 count() const { return count_; }

 private:
  std::string& out_;
  u64 room_;
  u64 count_ = 0;
};

enum class Length { kDefault, kChar, kShort, kLong, kLongLong };

struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  u64 width = 0;
  std::optional<u64> precision;
  Length length = Length::kDefault;
};

// The widest text a double gives: 309 integer digits and the 1,074 fraction digits of the smallest
// subnormal. Precisions beyond what a double holds only add zeros, which are counted, not stored.
constexpr u64 kMaxFixedDigits = 1100;
constexpr u64 kMaxScientificDigits = 800;
using NumberBuffer = std::array<char, 1600>;

// Writes prefix (sign or radix mark), then head, `zeros` zeros and tail, padded to the width.
void EmitPadded(Output& out, const Directive& directive, std::string_view prefix, std::string_view head, u64 zeros,
                std::string_view tail, bool zero_pad) {
  const u64 size = prefix.size() + head.size() + zeros + tail.size();
  const u64 pad = directive.width > size ? directive.width - size : 0;
  if (!directive.left && !zero_pad) out.Repeat(' ', pad);
  out.Append(prefix);
  if (!directive.left && zero_pad) out.Repeat('0', pad);
  out.Append(head);
  out.Repeat('0', zeros);
  out.Append(tail);
  if (directive.left) out.Repeat(' ', pad);
}

void FormatInteger(Output& out, const Directive& directive, char conversion, u64 slot) {
  const bool is_signed = conversion == 'd' || conversion == 'i';
  const int bits = directive.length == Length::kChar       ? 8
                   : directive.length == Length::kShort    ? 16
                   : directive.length == Length::kLongLong ? 64
                                                      : 32;
  u64 magnitude = bits == 64 ? slot : slot & ((1ull << bits) - 1);
  bool negative = false;
  if (is_signed && bits < 64 && (magnitude >> (bits - 1)) != 0) magnitude |= ~0ull << bits;  // sign-extend
  if (is_signed && static_cast<s64>(magnitude) < 0) {
    negative = true;
    magnitude = 0 - magnitude;
  }

  const int base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
  std::array<char, 32> digits_buffer;
  char* end = std::to_chars(digits_buffer.data(), digits_buffer.data() + digits_buffer.size(), magnitude, base).ptr;
  if (conversion == 'X') std::transform(digits_buffer.data(), end, digits_buffer.data(), [](char c) {
    return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  std::string_view digits(digits_buffer.data(), static_cast<size_t>(end - digits_buffer.data()));
  if (directive.precision && *directive.precision == 0 && magnitude == 0) digits = {};

  u64 zeros = directive.precision && *directive.precision > digits.size() ? *directive.precision - digits.size() : 0;
  if (conversion == 'o' && directive.alternate && zeros == 0 && (digits.empty() || digits[0] != '0')) zeros = 1;

  std::string_view prefix;
  if (is_signed) {
    prefix = negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
  } else if (directive.alternate && magnitude != 0 && (conversion == 'x' || conversion == 'X')) {
    prefix = conversion == 'x' ? "0x" : "0X";
  }
  EmitPadded(out, directive, prefix, {}, zeros, digits, directive.zero && !directive.left && !directive.precision);
}

// The decimal exponent that %e gives `value` at `precision` digits after the point.
int ScientificExponent(double value, u64 precision) {
  NumberBuffer buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific, static_cast<int>(precision));
  const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
  int exponent = 0;
  const size_t mark = text.find('e');
  const size_t start = mark + (text[mark + 1] == '+' ? 2 : 1);
  std::from_chars(text.data() + start, text.data() + text.size(), exponent);
  return exponent;
}

void FormatFloat(Output& out, const Directive& directive, char conversion, u64 slot) {
  const double value = std::bit_cast<double>(slot);
  const bool upper = conversion >= 'A' && conversion <= 'Z';
  const char kind = static_cast<char>(upper ? conversion - 'A' + 'a' : conversion);
  const std::string_view prefix = std::signbit(value) ? "-" : directive.plus ? "+" : directive.space ? " " : "";
  if (!std::isfinite(value)) {
    const std::string_view text = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    EmitPadded(out, directive, prefix, text, 0, {}, false);
    return;
  }
  const double magnitude = std::fabs(value);
  const u64 precision = directive.precision.value_or(6);

  // Fixed or scientific text of `digits` digits after the point, split into the part before the
  // exponent (head) and the exponent (tail); digits beyond what can matter become counted zeros.
  NumberBuffer buffer;
  std::string_view head, tail;
  u64 zeros = 0;
  auto render = [&](bool scientific, u64 digits) {
    const u64 cap = scientific ? kMaxScientificDigits : kMaxFixedDigits;
    const u64 rendered = std::min(digits, cap);
    zeros = digits - rendered;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, magnitude,
                                      scientific ? std::chars_format::scientific : std::chars_format::fixed,
                                      static_cast<int>(rendered));
    const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    const size_t mark = scientific ? text.find('e') : text.size();
    head = text.substr(0, mark);
    tail = text.substr(mark);
    if (upper && !tail.empty()) buffer[mark] = 'E';
  };
  // '#' keeps the point even with no digits after it; the buffer keeps one byte spare for it.
  auto force_point = [&] {
    if (head.find('.') != std::string_view::npos) return;
    char* at = buffer.data() + head.size();
    std::move_backward(at, at + tail.size(), at + tail.size() + 1);
    *at = '.';
    head = std::string_view(buffer.data(), head.size() + 1);
    tail = std::string_view(at + 1, tail.size());
  };

  if (kind == 'a') {
    // Hexadecimal: exact by default, else rounded to the precision; a double has 13 fraction
    // digits, so more only add zeros. The radix mark goes with the sign, before any zero padding.
    constexpr u64 kHexFractionDigits = 13;
    const auto result =
        directive.precision
            ? std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, magnitude, std::chars_format::hex,
                            static_cast<int>(std::min(*directive.precision, kHexFractionDigits)))
            : std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, magnitude, std::chars_format::hex);
    const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    const size_t mark = text.find('p');
    head = text.substr(0, mark);
    tail = text.substr(mark);
    zeros = directive.precision && *directive.precision > kHexFractionDigits ? *directive.precision - kHexFractionDigits
                                                                              : 0;
    if (upper) std::transform(buffer.data(), buffer.data() + text.size(), buffer.data(), [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    if (directive.alternate) force_point();
    std::string radix_prefix(prefix);
    radix_prefix += upper ? "0X" : "0x";
    EmitPadded(out, directive, radix_prefix, head, zeros, tail, directive.zero && !directive.left);
    return;
  }
  if (kind == 'f') {
    render(false, precision);
  } else if (kind == 'e') {
    render(true, precision);
  } else {
    // %g: %e's exponent X at P significant digits picks the style; trailing zeros go unless '#'.
    const u64 significant = precision == 0 ? 1 : precision;
    const int exponent = ScientificExponent(magnitude, std::min(significant - 1, kMaxScientificDigits));
    if (exponent >= -4 && static_cast<s64>(significant) > exponent) {
      render(false, significant - 1 - static_cast<u64>(static_cast<s64>(exponent)));
    } else {
      render(true, significant - 1);
    }
    if (!directive.alternate && head.find('.') != std::string_view::npos) {
      zeros = 0;
      while (head.back() == '0') head.remove_suffix(1);
      if (head.back() == '.') head.remove_suffix(1);
    }
  }
  if (directive.alternate) force_point();
  EmitPadded(out, directive, prefix, head, zeros, tail, directive.zero && !directive.left);
}

void FormatText(Output& out, const Directive& directive, bool wide, u32 address) {
  std::string converted;
  std::string_view text;
  if (address == 0) {
    text = "(null)";
  } else if (!wide) {
    text = ConsoleString(address, directive.precision.value_or(std::numeric_limits<u64>::max()));
  } else {
    // Every unit gives at least one byte, so a precision of n needs at most n + 1 units.
    const u64 units = directive.precision ? *directive.precision + 1 : std::numeric_limits<u64>::max();
    converted = *Utf16ToUtf8(ConsoleWideString(address, units), false);
    text = converted;
  }
  if (directive.precision && *directive.precision < text.size()) {
    // A precision counts bytes; a wide string's character is never cut in half.
    size_t cut = static_cast<size_t>(*directive.precision);
    if (wide) {
      while (cut > 0 && (static_cast<u8>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    text = text.substr(0, cut);
  }
  EmitPadded(out, directive, {}, text, 0, {}, false);
}

void FormatChar(Output& out, const Directive& directive, bool wide, u64 slot) {
  if (!wide) {
    const char ch = static_cast<char>(slot & 0xFF);
    EmitPadded(out, directive, {}, std::string_view(&ch, 1), 0, {}, false);
    return;
  }
  const std::u16string unit(1, static_cast<char16_t>(slot & 0xFFFF));
  EmitPadded(out, directive, {}, *Utf16ToUtf8(unit, false), 0, {}, false);
}

// Reads a run of digits as a C int, saturating.
u64 ReadNumber(std::string_view format, size_t& i) {
  u64 value = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
    value = std::min<u64>(value * 10 + static_cast<u64>(format[i] - '0'), 0x7FFFFFFF);
  }
  return value;
}

// Reads a length modifier, if any.
Length ReadLength(std::string_view format, size_t& i) {
  const std::string_view rest = format.substr(i);
  struct Modifier {
    std::string_view text;
    Length length;
  };
  // Longest first; w is the console's wide-text modifier, I its pointer-sized one (32 bits).
  static constexpr Modifier kModifiers[] = {
      {"I64", Length::kLongLong}, {"I32", Length::kDefault}, {"hh", Length::kChar}, {"ll", Length::kLongLong},
      {"h", Length::kShort},      {"l", Length::kLong},      {"w", Length::kLong},  {"L", Length::kLongLong},
      {"I", Length::kDefault},
  };
  for (const Modifier& modifier : kModifiers) {
    if (rest.starts_with(modifier.text)) {
      i += modifier.text.size();
      return modifier.length;
    }
  }
  return Length::kDefault;
}

}  // namespace

u64 FormatWithArgs(std::string_view format, ArgSlotReader& args, std::string& out_text, u64 limit) {
  Output out(out_text, limit);
  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find('%', i);
    if (percent != i) {
      const size_t run_end = percent == std::string_view::npos ? format.size() : percent;
      out.Append(format.substr(i, run_end - i));
      i = run_end;
      continue;
    }

    const size_t start = i++;
    Directive directive;
    for (; i < format.size(); ++i) {
      const char c = format[i];
      if (c == '-') directive.left = true;
      else if (c == '+') directive.plus = true;
      else if (c == ' ') directive.space = true;
      else if (c == '#') directive.alternate = true;
      else if (c == '0') directive.zero = true;
      else break;
    }
    if (i < format.size() && format[i] == '*') {
      ++i;
      const s64 width = static_cast<s32>(args.Next());
      if (width < 0) directive.left = true;
      directive.width = static_cast<u64>(width < 0 ? -width : width);
    } else {
      directive.width = ReadNumber(format, i);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        const s32 precision = static_cast<s32>(args.Next());
        if (precision >= 0) directive.precision = static_cast<u64>(precision);
      } else {
        directive.precision = ReadNumber(format, i);
      }
    }
    directive.length = ReadLength(format, i);
    if (i >= format.size()) {
      out.Append(format.substr(start));  // an unfinished conversion at the end is text
      break;
    }

    const char conversion = format[i++];
    const std::optional<ConversionClass> kind = ArgumentConversion(conversion);
    if (!kind) {
      out.Append(conversion == '%' ? std::string_view("%") : format.substr(start, i - start));
      continue;
    }
    // A capital C or S is the wide form unless h says otherwise.
    const bool wide = directive.length == Length::kLong ||
                      ((conversion == 'C' || conversion == 'S') && directive.length != Length::kShort);
    switch (*kind) {
      case ConversionClass::kInteger:
        FormatInteger(out, directive, conversion, args.Next());
        break;
      case ConversionClass::kFloat:
        FormatFloat(out, directive, conversion, args.Next());
        break;
      case ConversionClass::kChar:
        FormatChar(out, directive, wide, args.Next());
        break;
      case ConversionClass::kText:
        FormatText(out, directive, wide, static_cast<u32>(args.Next()));
        break;
      case ConversionClass::kPointer: {
        std::array<char, 9> digits;
        const u32 address = static_cast<u32>(args.Next());
        for (int k = 0; k < 8; ++k) digits[k] = "0123456789ABCDEF"[(address >> (28 - 4 * k)) & 0xF];
        EmitPadded(out, directive, {}, std::string_view(digits.data(), 8), 0, {}, false);
        break;
      }
      case ConversionClass::kCount:
        args.Next();
        zix::CrtLog().warn("printf: %n is not supported; its argument was skipped and nothing stored");
        break;
    }
  }
  return out.count();
}

std::optional<ConversionClass> ArgumentConversion(char letter) {
  switch (letter) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': return ConversionClass::kInteger;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': return ConversionClass::kFloat;
    case 'c': case 'C': return ConversionClass::kChar;
    case 's': case 'S': return ConversionClass::kText;
    case 'p': return ConversionClass::kPointer;
    case 'n': return ConversionClass::kCount;
    default: return std::nullopt;
  }
}

}  // namespace console::crt
