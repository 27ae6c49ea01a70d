// Kinds 5 and 6: the slot's evaluated placement and colour go into its animation reader, and the
// layout data binds and shows the entry.
#include <cmath>

#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/element_values.h"
#include "game/render/ag2d.h"

namespace game {

void DrawEntryElement(u32 table, u32 record) {
  const element::Colour c = element::EvaluateColour(table, record, true);
  if (!c.Visible()) return;
  const SlotRecord* r = element::R(record);
  const u32 type = r->typeRecord;
  const u32 data = type != 0 && element::Type(type)->kind == kSlotKindEntry
                       ? element::T(table)->layoutData
                       : element::T(SlotTable::GetSourceTable(table))->layoutData;
  if (data == 0) return;
  // The table's own layout data decides who keeps the readers; a table without any keeps its own.
  const u32 own = element::T(table)->layoutData;
  const bool dataReaders = own != 0 && guest::View<Layout2DData>(own)->mode == 1;
  const u32 index = r->entryIndex;
  u32 reader = 0;
  u32 entry = 0;
  // An entry the build found no reader for (its index is then the slot's code) is skipped.
  if (dataReaders) {
    const Layout2DData* d = guest::View<Layout2DData>(data);
    if (d->animReaders == 0 || index >= static_cast<u32>(d->animCount)) return;
    reader = d->animReaders + index * sizeof(Ag2dReader);
    entry = index;
  } else {
    const SlotTable* t = element::T(table);
    if (t->readers == 0 || t->readerEntries == 0 || t->readerCount <= 0 || index >= static_cast<u32>(t->readerCount))
      return;
    reader = t->readers + index * sizeof(Ag2dReader);
    entry = guest::Load32(t->readerEntries + index * 4);
  }
  Ag2dReader* rd = guest::View<Ag2dReader>(reader);
  rd->loopMode = r->readerParam < 0 ? 1 : 0;
  rd->loopLimit = r->readerParam;
  rd->rootScale[0] = element::ScaleX(table, record);
  rd->rootScale[1] = element::ScaleY(table, record);
  rd->rootScale[2] = 1.0f;
  rd->rootScale[3] = 1.0f;
  element::Point p;
  if (r->placementMode == 4) {
    // Anchored on the slot's own size, before scaling.
    const SlotTable* t = element::T(table);
    const f32 a = *ElementAnchorFactor;
    p.x = std::fma(std::fma(-static_cast<f32>(r->width), a, r->positionX), static_cast<f32>(t->drawScale[0]),
                   t->drawOffset[0] + r->offset[0]);
    p.y = std::fma(std::fma(-static_cast<f32>(r->height), a, r->positionY), static_cast<f32>(t->drawScale[1]),
                   t->drawOffset[1] + r->offset[1]);
    p.z = t->drawOffset[2] + r->offset[2] + r->positionZ;
  } else {
    p = element::EvaluatePosition(table, record);
    element::ApplyAnchor(table, record, p);
  }
  rd->rootPosition[0] = p.x;
  rd->rootPosition[1] = p.y;
  rd->rootPosition[2] = p.z;
  rd->rootPosition[3] = 1.0f;
  rd->rootColour[0] = static_cast<u32>(ColourInteger(c.r));
  rd->rootColour[1] = static_cast<u32>(ColourInteger(c.g));
  rd->rootColour[2] = static_cast<u32>(ColourInteger(c.b));
  rd->rootColour[3] = static_cast<u32>(ColourInteger(c.alpha));
  const s32 overrideSlot = r->overrideIndex >= 0 ? r->overrideIndex : -1;
  Layout2DData::Update(data, static_cast<s32>(entry), overrideSlot, 1, dataReaders ? 0 : reader);
}

}  // namespace game
