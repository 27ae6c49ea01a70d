// Text item labels: the text label the screens' fonts own. Besides the label's own drawing it
// draws a caller's list of glyph records (one or all) and its records turned by the label's
// rotation.
#pragma once

#include "game/render/text_label.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// The class-table slots after the label's. The rotated draw takes node slot 13 (kNodeSlotDrawRotated).
enum TextItemLabelSlot : u32 {
  kItemLabelSlotDrawItems = kLabelSlotCount,  // (label, list, index)
  kItemLabelSlotCount,
};

struct TextItemLabel {
  /*0x000*/ TextLabel base;

  static u32 Construct(u32 label, u32 recordAllocator);
  static void DeletingDestructor(u32 label, u32 flags);
  // Draws record `index` of the list {u32 record pointer array, s32 count}, or every record for
  // an index below 0, with the label's page binding and each record's colour. An index past the
  // count draws nothing (logged).
  static void DrawItems(u32 label, u32 list, s32 index);
  // The label's own draw with its rotation applied to every record's corners about its position.
  // The three arguments are the ones TextLabel::CallWithDefaults and the text elements pass
  // (1, 0, -1); they select nothing else.
  static void DrawRotated(u32 label, u32 a, u32 b, s32 c);
};
GUEST_SIZE(TextItemLabel, sizeof(TextLabel));

extern guest::ClassTable TextItemLabelTable;

}  // namespace game
