// Drawing an element draw list: the 2-D render states around the walk, the readers' frame step,
// and the walk over the top-level groups with the running draw state pushed and popped by groups
// and group instances.
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "game/framework/draw/composite_cell.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/text_element.h"
#include "game/framework/slots/scissor_rect.h"
#include "game/framework/slots/startup_input.h"
#include "game/render/ag2d.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_state_block.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

struct Vec4 {
  f32 v[4];
};
Vec4 Load(const be<f32>* f) { return {{f[0], f[1], f[2], f[3]}}; }
void Store(be<f32>* f, const Vec4& v) {
  for (u32 i = 0; i < 4; ++i) f[i] = v.v[i];
}

// A layout whose groups refer to each other in a circle is cut off at the depth limit; each such
// table is reported once (for as long as console memory lives: a reset forgets them all).
std::mutex g_reportedMutex;
std::unordered_set<u32>& ReportedTables() {
  static std::unordered_set<u32> tables;
  static const bool hooked = [] {
    guest::AddResetHook([] {
      std::lock_guard lock(g_reportedMutex);
      tables.clear();
    });
    return true;
  }();
  (void)hooked;
  return tables;
}
void ReportTooDeep(u32 table) {
  std::lock_guard lock(g_reportedMutex);
  if (!ReportedTables().insert(table).second) return;
  zix::FrameworkLog().warn("Slot table {:#010x}: groups nested deeper than {} are not drawn (cyclic layout?)",
                           table, kMaxGroupDepth);
}

void DrawGroup(u32 table, u32 group, s32 layer, u32 depth);

void DrawElementRecord(u32 table, u32 record, s32 layer, u32 depth) {
  const SlotRecord* r = element::R(record);
  if (r->hidden != 0) return;
  if (r->layer != 0 && r->layer != layer) return;
  const u32 type = r->typeRecord;
  // A slot the build found no type for is not drawn.
  if (type == 0) return;
  const SlotTypeRecord* ty = element::Type(type);
  switch (static_cast<u32>(ty->kind)) {
    case kSlotKindText:
      DrawTextElement(table, record);
      break;
    case kSlotKindQuad:
      if (ty->id != kHiddenQuadTypeId) DrawQuadElement(table, record);
      break;
    case kSlotKindImage:
    case kSlotKindImageB:
      DrawImageElement(table, record);
      break;
    case kSlotKindEntry:
    case kSlotKindSourceEntry:
      DrawEntryElement(table, record);
      break;
    case kSlotKindCell: {
      const u32 cell = table + offsetof(SlotTable, ownCell);
      DrawOwnCellElement(table, record, cell + offsetof(CompositeCell, partSource),
                         cell + offsetof(CompositeCell, partWidth), cell + offsetof(CompositeCell, partHeight));
      break;
    }
    case kSlotKindSharedCell: {
      const u32 id = ty->id;
      for (u32 i = 0; i < kSharedCells; ++i) {
        const SlotTable* t = element::T(table);
        if (t->cellIds[i] != id || t->compositeCells == 0) continue;
        if (t->compositeCellMode == 0) {
          const u32 cell = t->compositeCells + i * sizeof(CompositeCell);
          DrawCellElement(table, record, cell + offsetof(CompositeCell, partSource),
                          cell + offsetof(CompositeCell, partWidth), cell + offsetof(CompositeCell, partHeight));
        } else {
          DrawCellObjectElement(table, record, i);
        }
      }
      break;
    }
    case kSlotKindGroup:
    case kSlotKindGroupCopy: {
      SlotTable* t = element::T(table);
      const Vec4 offset = Load(t->drawOffset), scale = Load(t->drawScale), anchor = Load(t->drawAnchor),
                 tint = Load(t->drawTint);
      t->drawAnchor[0] = 0.0f;
      t->drawAnchor[1] = 0.0f;
      if (ty->kind == kSlotKindGroupCopy) t->instanceRecord = record;
      for (u32 i = 0; i < 3; ++i) t->drawOffset[i] = t->drawOffset[i] + r->offset[i];
      t->drawOffset[0] = std::fma(static_cast<f32>(r->positionX), scale.v[0], t->drawOffset[0]);
      t->drawOffset[1] = std::fma(static_cast<f32>(r->positionY), scale.v[1], t->drawOffset[1]);
      t->drawOffset[2] = std::fma(scale.v[2], static_cast<f32>(r->positionZ), t->drawOffset[2]);
      if (r->placementMode == 4) {
        t->drawAnchor[0] = r->width;
        t->drawAnchor[1] = r->height;
      }
      for (u32 i = 0; i < 3; ++i) t->drawScale[i] = t->drawScale[i] * r->scaleFactor[i];
      t->drawScale[0] = t->drawScale[0] * r->scaleX;
      t->drawScale[1] = t->drawScale[1] * r->scaleY;
      for (u32 i = 0; i < 4; ++i) t->drawTint[i] = t->drawTint[i] * r->tint[i];
      DrawGroup(table, type, layer, depth + 1);
      t = element::T(table);
      Store(t->drawTint, tint);
      Store(t->drawAnchor, anchor);
      Store(t->drawScale, scale);
      Store(t->drawOffset, offset);
      t->instanceRecord = 0;
      break;
    }
    case kSlotKindScissor:
      if (ty->id == kScissorOffTypeId) {
        if (const u32 marker = *ScissorMarkerInstance) DisableScissor(marker);
      } else {
        DrawScissorElement(table, record);
      }
      break;
    default:
      break;
  }
}

void DrawGroup(u32 table, u32 group, s32 layer, u32 depth) {
  const SlotTypeRecord* g = element::Type(group);
  if (g->hidden != 0) return;
  if (depth > kMaxGroupDepth) {
    ReportTooDeep(table);
    return;
  }
  SlotTable* t = element::T(table);
  const Vec4 offset = Load(t->drawOffset), scale = Load(t->drawScale), tint = Load(t->drawTint);
  const f32 altAlpha = t->altAlpha;
  for (u32 i = 0; i < 3; ++i) {
    t->drawOffset[i] = t->drawOffset[i] + g->offset[i];
    t->drawScale[i] = t->drawScale[i] * g->scale[i];
  }
  for (u32 i = 0; i < 4; ++i) t->drawTint[i] = t->drawTint[i] * g->tint[i];
  t->altAlpha = t->altAlpha * g->alphaScale;
  if (t->altAlphaMode == 0) t->altAlphaMode = g->altAlphaMode;
  const u32 first = g->firstRecord;
  const s32 count = static_cast<s32>(g->recordCount);
  for (s32 i = 0; i < count && first != 0; ++i) {
    DrawElementRecord(table, first + static_cast<u32>(i) * sizeof(SlotRecord), layer, depth);
  }
  t = element::T(table);
  Store(t->drawTint, tint);
  t->altAlpha = altAlpha;
  Store(t->drawOffset, offset);
  Store(t->drawScale, scale);
}

}  // namespace

void DrawSlotGroup(u32 table, u32 group, s32 layer) { DrawGroup(table, group, layer, 1); }
void DrawSlotRecord(u32 table, u32 record, s32 layer) { DrawElementRecord(table, record, layer, 1); }

void DrawElementList(u32 table, s32 typeFilter, u32 advance, s32 layer) {
  BuildElementDrawList(table, 0, 0);
  if (element::T(table)->listBuilt == 0) return;
  u32 r = *RenderStateBlockInstance;
  const u32 s1 = GetRenderState1(r);
  SetRenderState1(r, 1);
  const u32 s2 = GetRenderState2(r);
  SetRenderState2(r, 1);
  const u32 s4 = GetRenderState4(r);
  SetRenderState4(r, 1);
  const u32 s5 = GetRenderState5(r);
  SetRenderState5(r, 0);
  const u32 pair = GetRenderContextArrayWord(r, 0);
  SetRenderStatePair(r, 0, 2);
  // A table without layout data of its own has nobody to ask whose readers to step.
  if (advance != 0 && element::T(table)->layoutData != 0) {
    const f32 step = RelaxedLoad(DisplayRecordData->durationScale);
    const u32 data = element::T(table)->layoutData;
    if (guest::View<Layout2DData>(data)->mode != 1) {
      const SlotTable* t = element::T(table);
      if (t->readers != 0) {
        for (s32 k = 0; k < t->readerCount; ++k) {
          guest::View<Ag2dReader>(t->readers + static_cast<u32>(k) * sizeof(Ag2dReader))->step = step;
        }
      }
    } else {
      Layout2DData::SetReaderStep(data, step);
      const u32 sourceData = element::T(SlotTable::GetSourceTable(table))->layoutData;
      if (sourceData != 0) Layout2DData::SetReaderStep(sourceData, step);
    }
  }
  SlotTable* t = element::T(table);
  const f32 reset[4][4] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
  for (u32 i = 0; i < 4; ++i) {
    t->drawOffset[i] = reset[0][i];
    t->drawScale[i] = reset[1][i];
    t->drawAnchor[i] = reset[2][i];
    t->drawTint[i] = reset[3][i];
  }
  t->altAlphaMode = 0;
  t->altAlpha = 1.0f;
  for (s32 i = 0; i < element::T(table)->typeRecordCount; ++i) {
    const u32 type = element::T(table)->base.typeRecords + static_cast<u32>(i) * sizeof(SlotTypeRecord);
    if (element::Type(type)->kind == kSlotKindTopGroup && (typeFilter == -1 || typeFilter == i))
      DrawSlotGroup(table, type, layer);
  }
  r = *RenderStateBlockInstance;
  SetRenderState1(r, s1);
  r = *RenderStateBlockInstance;
  SetRenderState2(r, s2);
  r = *RenderStateBlockInstance;
  SetRenderState4(r, s4);
  r = *RenderStateBlockInstance;
  SetRenderState5(r, s5);
  r = *RenderStateBlockInstance;
  SetRenderStatePair(r, 0, pair);
}

}  // namespace game
