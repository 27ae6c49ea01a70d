// The keyboard editor's reach into its layout: slot records by index, none when the editor has no
// layout or the layout holds fewer slots than the key tables name.
#pragma once

#include "game/framework/slots/slot_table.h"
#include "game/input/text_entry.h"
#include "runtime/memory/guest_memory.h"

namespace game::keyboard_slots {

inline KeyboardEditor* E(u32 editor) { return guest::View<KeyboardEditor>(editor); }

// The text entry the editor writes into.
inline TextEntryContainer* Owner(u32 editor) { return guest::View<TextEntryContainer>(E(editor)->owner); }

// The slot record, or nullptr.
inline SlotRecord* Slot(u32 editor, s32 index) {
  const u32 layout = E(editor)->layout;
  if (layout == 0 || index < 0) return nullptr;
  const u32 record = SlotTable::RecordAt(layout, index);
  return record != 0 ? guest::View<SlotRecord>(record) : nullptr;
}

inline void SetVisible(u32 editor, s32 index, bool visible) {
  if (SlotRecord* r = Slot(editor, index)) r->hidden = visible ? 0u : 1u;
}

inline void SetScale(u32 editor, s32 index, f32 scale) {
  if (SlotRecord* r = Slot(editor, index)) {
    r->scaleX = scale;
    r->scaleY = scale;
  }
}

// Shows `text` as the slot's literal text (not a number).
inline void SetText(u32 editor, s32 index, u32 text) {
  if (SlotRecord* r = Slot(editor, index)) {
    r->text = text;
    r->numberMode = 0;
  }
}

}  // namespace game::keyboard_slots
