// The evaluation every element kind routine starts with: visibility and colour from the slot, its
// tint and the running tint; position, scale and anchor from the slot and the running draw state.
// Single precision; each multiply-add is one fused operation.
#pragma once

#include "game/framework/data/layout_data.h"
#include "game/framework/slots/slot_table.h"
#include "runtime/base/types.h"

namespace game::element {

inline SlotTable* T(u32 table) { return guest::View<SlotTable>(table); }
inline SlotRecord* R(u32 record) { return guest::View<SlotRecord>(record); }
inline SlotTypeRecord* Type(u32 typeRecord) { return guest::View<SlotTypeRecord>(typeRecord); }

struct Colour {
  f32 r, g, b, alpha;
  bool Visible() const { return alpha > 0.0f; }  // NaN is not visible
};
// With `instance`, a computed alpha and R, G, B are also multiplied by the colour of the table's
// instance record when there is one.
Colour EvaluateColour(u32 table, u32 record, bool instance);

// The slot's width and height: 0.0 replaced by the instance record's, negative made 0.0.
struct Size {
  f32 w, h;
};
Size EvaluateSize(u32 table, u32 record);

struct Point {
  f32 x, y, z;
};
// positionX x drawScale.x + (drawOffset.x + offset.x), the same for y; z unscaled.
Point EvaluatePosition(u32 table, u32 record);
// The anchored move: placement 4 none, 1 adds the scaled anchor width x the anchor factor, others
// subtract it; both subtract the scaled anchor height x the factor from y.
void ApplyAnchor(u32 table, u32 record, Point& p);
// scaleFactor x scale x drawScale for x and y.
f32 ScaleX(u32 table, u32 record);
f32 ScaleY(u32 table, u32 record);

// Mirroring: before version 2 the bits of value 8 (horizontal) and 16 (vertical) of the truncated
// mirrorBits; from version 2 mirror 1 or 3 (horizontal) and 2 or 3 (vertical).
bool MirroredHorizontally(u32 table, u32 record);
bool MirroredVertically(u32 table, u32 record);

// The render node's four colour integers from an evaluated colour.
void StoreColour(u32 node, const Colour& c);

// The layout data's image count (0 without data or resources).
s32 ImageCount(u32 layoutData);
// The layout data's image node showing image `index`, or 0 when there is none.
u32 ImageNode(u32 layoutData, u32 index);

}  // namespace game::element
