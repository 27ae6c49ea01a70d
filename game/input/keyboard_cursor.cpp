#include <cmath>

#include "game/input/keyboard_data.h"
#include "game/input/keyboard_slots.h"
#include "game/input/text_entry.h"
#include "game/system/string_utilities.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

using keyboard_slots::E;

namespace {

s32 Grid(s32 row, s32 column) { return (*KeyGrid)[row][column]; }

bool IsSpecialKey(s32 code) { return code == kKeyDone || (code >= kKeyCursorLeft && code <= kKeyCursorRight); }

f32 RestScale(s32 code) {
  return IsSpecialKey(code) ? static_cast<f32>(*SpecialKeyRestScale) : static_cast<f32>(*KeyPopScale);
}

s32 Quantised(f32 scale) { return static_cast<s32>(std::trunc(scale * static_cast<f32>(*KeyScaleQuantum))); }

// Steps `position` by `d` with the given wrap until the cell holds another key than `key`. The grid
// data has no row or column of a single key, yet data can be wrong: after a full turn the search
// gives up and answers `position` unchanged.
template <typename Wrap, typename CellKey>
s32 SkipKey(s32 position, s32 d, s32 turn, s32 key, Wrap wrap, CellKey cellKey) {
  s32 p = position;
  for (s32 i = 0; i < turn; ++i) {
    p = wrap(p + d);
    if (cellKey(p) != key) return p;
  }
  zix::InputLog().warn("Key grid: no other key found from cell {} stepping {}", position, d);
  return position;
}

}  // namespace

void KeyboardEditor::MoveKeyCursor(u32 editor, s32 row, s32 column) {
  if (row < 0 || row >= kKeyGridRows || column < 0 || column >= kKeyGridColumns) return;
  TweenArray::Step(editor + offsetof(KeyboardEditor, tweens), 0);
  const s32 target = Grid(row, column);

  KeyboardEditor* e = E(editor);
  const s32 curRow = e->cursorRow;
  s32 curColumn = e->cursorColumn;
  if (target != Grid(curRow, curColumn) || column == curColumn) {
    curColumn = column;
  } else {
    curColumn = SkipKey(
        curColumn, column - curColumn, kKeyGridColumns, target,
        [](s32 c) { return c < 0 ? kKeyGridColumns - 1 : (c > kKeyGridColumns - 1 ? 0 : c); },
        [curRow](s32 c) { return Grid(curRow, c); });
  }
  e->cursorColumn = static_cast<s8>(curColumn);

  // One text line: passing the top row lands on row 2, passing the bottom row on row 0.
  s32 newRow = curRow;
  if (target != Grid(curRow, curColumn) || row == curRow) {
    newRow = row;
  } else {
    newRow = SkipKey(
        curRow, row - curRow, kKeyGridRows, target,
        [](s32 r) { return r < 0 ? 2 : (r > kKeyGridRows - 1 ? 0 : r); },
        [curColumn](s32 r) { return Grid(r, curColumn); });
  }
  e->cursorRow = static_cast<s8>(newRow);
  SelectKey(editor, Grid(newRow, curColumn));
}

void KeyboardEditor::SelectKey(u32 editor, s32 code) {
  const KeyTableEntry* previous = guest::View<KeyTableEntry>(FindKey(editor, E(editor)->selectedKey));
  keyboard_slots::SetVisible(editor, previous->highlightSlot, false);
  keyboard_slots::SetVisible(editor, previous->normalSlot, true);
  const KeyTableEntry* next = guest::View<KeyTableEntry>(FindKey(editor, code));
  keyboard_slots::SetVisible(editor, next->highlightSlot, true);
  keyboard_slots::SetVisible(editor, next->normalSlot, false);
  E(editor)->selectedKey = code;
}

void KeyboardEditor::FlashKey(u32 editor, s32 code) {
  if (E(editor)->flashKey != 0) return;
  E(editor)->flashKey = code;
  E(editor)->flashFrames = 0;
}

void KeyboardEditor::UpdateKeyFlash(u32 editor) {
  const s32 code = E(editor)->flashKey;
  if (code == 0) return;
  const f32 rest = RestScale(code);
  const f32 pop = *KeyPopScale;
  const KeyTableEntry* key = guest::View<KeyTableEntry>(FindKey(editor, code));
  SlotRecord* face = keyboard_slots::Slot(editor, key->faceSlot);
  if (face != nullptr && Quantised(face->scaleY) == Quantised(rest)) {
    keyboard_slots::SetScale(editor, key->faceSlot, rest * pop);
    keyboard_slots::SetScale(editor, key->extraSlot, pop);
    return;
  }
  const s32 held = E(editor)->flashFrames;
  E(editor)->flashFrames = held + 1;
  if (held >= 3) {
    keyboard_slots::SetScale(editor, key->faceSlot, rest);
    keyboard_slots::SetScale(editor, key->extraSlot, 1.0f);
    E(editor)->flashKey = 0;
  }
}

void KeyboardEditor::CancelKeyFlash(u32 editor) {
  const s32 code = E(editor)->flashKey;
  if (code == 0) return;
  const KeyTableEntry* key = guest::View<KeyTableEntry>(FindKey(editor, code));
  keyboard_slots::SetScale(editor, key->faceSlot, RestScale(code));
  E(editor)->flashKey = 0;
}

void KeyboardEditor::FlashMatchingKey(u32 editor, u32 text) {
  for (u32 i = 0; i < kLabelCount; ++i) {
    const KeyLabelEntry& label = (*KeyLabelTable)[i];
    const s32 index = label.labelIndex;
    if (index < 0 || static_cast<u32>(index) >= kLabelCount) continue;
    const u32 labelText = KeyLabelTexts.address() + static_cast<u32>(index) * kKeyLabelTextSize;
    if (CompareStringsBounded(labelText, text, 1) == 0) {
      // The key of the label that matched (not a fixed one) shows the press.
      FlashKey(editor, label.code);
      return;
    }
  }
}

}  // namespace game
