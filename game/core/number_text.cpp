#include "game/core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "console/crt/string.h"
#include "game/core/localized_string_table.h"
#include "game/system/format_string.h"
#include "game/system/utf8.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// A measure in metres shown in feet, inches and quarter inches: 5'11 3/4".
GUEST_DATA(char[13], MeasureFractionFormat, guest::kDataSegment, "%d'%d %d/%d\"");
GUEST_DATA(char[7], MeasurePlainFormat, guest::kDataSegment, "%d'%d\"");
GUEST_CONST(be<f32>, MeasureUnitsScale, guest::kDataSegment, 1.0f / 0.3048f);
GUEST_CONST(be<f32>, MeasureSubUnitsScale, guest::kDataSegment, 12.0f);
GUEST_CONST(be<f32>, MeasureQuartersScale, guest::kDataSegment, 4.0f);

namespace {

constexpr u32 kDigitGroup = 3;
constexpr s32 kQuarterDenominator = 4;
constexpr s32 kMaxQuarters = 3;

// The first character of the symbol text. An empty text gives no symbol, and a character cut off by
// the NUL only the bytes before it.
std::string_view SymbolCharacter() {
  const u32 table = *LocalizedStringTablePtr;
  // Before the string table exists there is no symbol to show.
  if (table == 0) return {};
  const u32 text = guest::CallVirtual<u32>(table, kLocalizedStringGetStringSlot, kDecimalSymbolTextId);
  const std::string_view symbol = console::crt::ConsoleString(text);
  return symbol.empty() ? symbol : symbol.substr(0, CharacterStep(symbol, 0));
}

}  // namespace

s32 IntToDecimalString(u32 dest, u32 capacity, s64 value, u32 with_symbol, u32 force_plus) {
  const u64 magnitude = value < 0 ? 0 - static_cast<u64>(value) : static_cast<u64>(value);
  char digits[20];
  const char* digits_end = std::to_chars(std::begin(digits), std::end(digits), magnitude).ptr;
  const size_t digit_count = static_cast<size_t>(digits_end - digits);

  std::string text;
  if (with_symbol != 0) text += SymbolCharacter();
  if (value < 0) text += '-';
  if (force_plus != 0 && value > 0) text += '+';
  for (size_t i = 0; i < digit_count; ++i) {
    if (i != 0 && (digit_count - i) % kDigitGroup == 0) text += ',';
    text += digits[i];
  }
  if (text.size() >= capacity) return -1;
  guest::WriteBytes(dest, text.c_str(), text.size() + 1);
  return static_cast<s32>(text.size());
}

u32 FormatWholeAndFraction(u32 dest, u32 capacity, s32 whole, s32 part, s32 numerator, s32 denominator) {
  if (numerator > 0) {
    s32 a = numerator;
    s32 b = denominator % numerator;
    while (b != 0) {
      const s32 remainder = a % b;
      a = b;
      b = remainder;
    }
    if (a > 0) {
      numerator /= a;
      denominator /= a;
    }
  }
  if (numerator == 0) {
    FormatString(dest, capacity, MeasurePlainFormat.address(), whole, part);
  } else {
    FormatString(dest, capacity, MeasureFractionFormat.address(), whole, part, numerator, denominator);
  }
  return dest == 0 ? 0 : console::crt::strlen(dest);
}

u32 FormatScaledMeasure(u32 dest, u32 capacity, f32 value) {
  const f32 units = value * *MeasureUnitsScale;
  const s32 whole = guest::SaturatingCast<s32>(units);
  const f32 sub_units = (units - std::floor(units)) * *MeasureSubUnitsScale;
  const s32 part = guest::SaturatingCast<s32>(sub_units);
  const f32 quarters = (sub_units - std::floor(sub_units)) * *MeasureQuartersScale;
  const s32 quarter_count = std::clamp(guest::SaturatingCast<s32>(quarters), 0, kMaxQuarters);
  return FormatWholeAndFraction(dest, capacity, whole, part, quarter_count, kQuarterDenominator);
}

GUEST_FUNCTION(0x82084038, IntToDecimalString);
// Reached through a table of display routines.
GUEST_FUNCTION_AUTO(FormatScaledMeasure);

}  // namespace game
