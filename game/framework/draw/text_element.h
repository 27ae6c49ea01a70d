// Text slots (kind 1): texts and numbers drawn line by line through the text item label of a font
// that the slot's source binding names, and the fitting and measuring of a slot's text outside the
// draw walk.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The text item label of source binding `binding` of the table (a font of the bound font set), or
// 0 for a binding outside 0..7, no set, a font index outside the set or a font without a label.
u32 SlotTextObject(u32 table, u32 binding);

void DrawTextElement(u32 table, u32 record);
// The width of the slot's own text fitted into its box; 0.0 when the slot is not a text slot, has
// no text object or no text.
f32 FitSlotText(u32 table, u32 record);
// The width of `text` at the slot's fitted scale; 1.0 in the same three cases.
f32 MeasureTextInSlot(u32 table, u32 record, u32 text);

// Formats a slot's number.
extern guest::Constant<char[3]> SlotNumberFormat;
// What a label keeps after a draw: the lines it was given live in a freed block or on the stack.
extern guest::Constant<char[1]> SlotEmptyText;

}  // namespace game
