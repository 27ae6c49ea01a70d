// Numbers as the screens show them: integers with thousands separators, and measures as a whole
// number, sub-units and a reduced fraction.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The localized text whose first character IntToDecimalString puts in front when asked.
inline constexpr u32 kDecimalSymbolTextId = 25033;

// Formats of FormatWholeAndFraction: (whole, sub-units, numerator, denominator) and
// (whole, sub-units).
extern guest::Constant<char[13]> MeasureFractionFormat;
extern guest::Constant<char[7]> MeasurePlainFormat;
// FormatScaledMeasure's factors: value to whole units, a unit's fraction to sub-units, a
// sub-unit's fraction to quarters.
extern guest::Constant<be<f32>> MeasureUnitsScale;
extern guest::Constant<be<f32>> MeasureSubUnitsScale;
extern guest::Constant<be<f32>> MeasureQuartersScale;

// Writes the symbol (the first character of text kDecimalSymbolTextId, when `with_symbol`), "-"
// for a negative value or "+" for a positive one when `force_plus`, and the digits with a ","
// between groups of three. Returns the length without the NUL, or -1, writing nothing, when the
// text and its NUL do not fit `capacity`.
s32 IntToDecimalString(u32 dest, u32 capacity, s64 value, u32 with_symbol, u32 force_plus);

// Reduces numerator / denominator and formats the four numbers (or whole and part alone when the
// numerator is 0) with FormatString. Returns the length of the text the destination then holds,
// also when FormatString refused; 0 for a null destination.
u32 FormatWholeAndFraction(u32 dest, u32 capacity, s32 whole, s32 part, s32 numerator, s32 denominator);

// Splits `value` into whole units, sub-units and quarters of a sub-unit (0..3), in single
// precision, and formats them with FormatWholeAndFraction.
u32 FormatScaledMeasure(u32 dest, u32 capacity, f32 value);

}  // namespace game
