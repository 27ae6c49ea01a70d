#include "game/render/text_item_label.h"

#include <cstddef>
#include <cstring>

#include "game/core/heap.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {
void DrawOne(u32 label, u32 record, u32 corners) {
  BindRenderResource(label, record + offsetof(GlyphRecord, page));
  std::memmove(RenderStateBaseAt(label)->textureRect, GlyphRecordAt(record)->textureRect, 16);
  RecordFilteredQuad(label, corners, record + offsetof(GlyphRecord, colour));
}

}  // namespace

u32 TextItemLabel::Construct(u32 label, u32 recordAllocator) {
  TextLabel::Construct(label, recordAllocator);
  RenderStateBaseAt(label)->classTable = TextItemLabelTable.address();
  return label;
}

void TextItemLabel::DeletingDestructor(u32 label, u32 flags) {
  RenderStateBaseAt(label)->classTable = TextItemLabelTable.address();
  TextLabel::Destruct(label);
  if (flags & 1) FreeHeapBlock(label, 1);
}

void TextItemLabel::DrawItems(u32 label, u32 list, s32 index) {
  if (TextLabelAt(label)->fontData == 0 || list == 0) return;
  if (guest::CallVirtual<u32>(label, kNodeSlotBeginEffectPass) == 0) return;
  const u32 records = guest::Load32(list);
  const s32 count = static_cast<s32>(guest::Load32(list + 4));
  s32 first = 0, end = count;
  if (index >= 0) {
    if (index >= count) {
      zix::RenderLog().warn("Text item label: no record {} in a list of {}", index, count);
      end = 0;
    } else {
      first = index;
      end = index + 1;
    }
  }
  for (s32 i = first; i < end && records != 0; ++i) {
    const u32 record = guest::Load32(records + 4 * static_cast<u32>(i));
    if (record != 0) DrawOne(label, record, record);
  }
  guest::CallVirtual<void>(label, kNodeSlotEndEffectPass);
}

void TextItemLabel::DrawRotated(u32 label, u32, u32, s32) {
  TextLabel::ApplyDirtyFlags(label);
  guest::StackFrame frame;
  const u32 corners = frame.Alloc(sizeof(CornerRecord));
  const s32 count = TextLabelAt(label)->glyphCount;
  for (s32 i = 0; i < count; ++i) {
    const u32 array = TextLabelAt(label)->glyphRecords;
    if (array == 0) return;
    const u32 record = guest::Load32(array + 4 * static_cast<u32>(i));
    if (record == 0 || GlyphRecordAt(record)->code == 0) continue;
    // Each corner turned about the label's position by the rotation rows of its matrix.
    const RenderStateBase* s = RenderStateBaseAt(label);
    const f32 px = s->position[0], py = s->position[1];
    for (u32 c = 0; c < 4; ++c) {
      const f32 x = GlyphRecordAt(record)->corners[c][0] - px;
      const f32 y = GlyphRecordAt(record)->corners[c][1] - py;
      be<f32>* out = guest::View<CornerRecord>(corners)->corners[c];
      out[0] = px + (x * s->matrix.m[0][0] + y * s->matrix.m[1][0]);
      out[1] = py + (x * s->matrix.m[0][1] + y * s->matrix.m[1][1]);
      out[2] = GlyphRecordAt(record)->corners[c][2];
      out[3] = GlyphRecordAt(record)->corners[c][3];
    }
    DrawOne(label, record, corners);
  }
}

GUEST_FUNCTION_AUTO(TextItemLabel::DeletingDestructor);
GUEST_FUNCTION_AUTO(TextItemLabel::DrawItems);
GUEST_FUNCTION_AUTO(TextItemLabel::DrawRotated);
GUEST_CLASS_TABLE_EXTENDED(TextItemLabelTable, TextLabelTable, kLabelSlotCount, kItemLabelSlotCount,
                           {{kNodeSlotDeletingDestructor, TextItemLabel::DeletingDestructor},
                            {kNodeSlotDrawRotated, TextItemLabel::DrawRotated},
                            {kItemLabelSlotDrawItems, TextItemLabel::DrawItems}});

}  // namespace game
