#include <string_view>

#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "game/framework/draw/text_element.h"
#include "game/framework/slots/slot_table.h"
#include "game/input/keyboard_data.h"
#include "game/input/keyboard_slots.h"
#include "game/input/text_entry.h"
#include "game/system/utf8.h"
#include "runtime/memory/guest_memory.h"

namespace game {

using keyboard_slots::E;
using keyboard_slots::Owner;

namespace {

// Insertions and deletions build the new text in this heap.
constexpr u32 kTextWorkHeap = 47;

}  // namespace

s32 CharByteOffset(u32 text, s32 n) {
  const std::string_view t = console::crt::ConsoleString(text);
  size_t offset = 0;
  for (s32 count = 0; count < n && offset < t.size(); ++count) offset += CharacterStep(t, offset);
  return static_cast<s32>(offset);
}

void KeyboardEditor::SetTextCursor(u32 editor, s32 position) {
  const u32 line = E(editor)->line;
  if (line == 0) return;
  const TextEntryContainer* c = Owner(editor);
  const s32 limit = c->charLimitMode != 0 ? static_cast<s32>(c->maxChars) : static_cast<s32>(c->widthLimit);
  if (position > limit || position < 0) return;
  const s32 count = static_cast<s32>(CountMultiByteChars(line));
  if (position > count) return;
  const bool oneLine = c->lineCount == 1;
  const u32 layout = E(editor)->layout;
  const u32 field = layout != 0 ? SlotTable::RecordAt(layout, kTextFieldSlot) : 0;
  const u32 marker = layout != 0 ? SlotTable::RecordAt(layout, kTextMarkerSlot) : 0;
  const f32 anchor = *TextFieldAnchor;

  f32 charWidth = *TextMarkerEndWidth;
  f32 x = 0.0f;
  if (oneLine && field != 0) {
    const f32 fieldWidth = FitSlotText(layout, field);
    const f32 fieldX = guest::View<SlotRecord>(field)->positionX;
    if (position < count) {
      // The texts measured are cut from the line at character boundaries, so the buffers are
      // sized from its bytes whatever the length of its characters.
      const u32 headBytes = static_cast<u32>(CharByteOffset(line, position));
      const u32 nextBytes = static_cast<u32>(CharByteOffset(line, position + 1));
      const u32 charBytes = nextBytes - headBytes;
      // Short-lived: taken from the top of the last heap so they leave its bottom unfragmented.
      ThreadHeapScope scope(GetLastHeapIndex(), kAllocateTopDown);
      const u32 work = OperatorNewArray(charBytes + headBytes + nextBytes + 3);
      if (work == 0) return;
      ZeroMemory(work, charBytes + headBytes + nextBytes + 3);
      const u32 character = work;
      const u32 head = character + charBytes + 1;
      const u32 next = head + headBytes + 1;
      CopyMemory(character, line + headBytes, charBytes);
      CopyMemory(head, line, headBytes);
      CopyMemory(next, line, nextBytes);
      charWidth = MeasureTextInSlot(layout, field, character);
      f32 prefixWidth = 0.0f;
      f32 spacing = 0.0f;
      if (position >= 1) {
        prefixWidth = MeasureTextInSlot(layout, field, head);
        const f32 nextWidth = MeasureTextInSlot(layout, field, next);
        spacing = prefixWidth + charWidth - nextWidth;
      }
      FreeHeapBlock(work, 2);
      x = fieldX - fieldWidth * anchor + prefixWidth - spacing + charWidth * anchor;
    } else {
      x = fieldX + fieldWidth * anchor + *TextMarkerEndOffset;
      charWidth = *TextMarkerEndWidth;
    }
  }

  if (oneLine && field != 0 && marker != 0) {
    const SlotRecord* f = guest::View<SlotRecord>(field);
    SlotRecord* m = guest::View<SlotRecord>(marker);
    m->positionY = f->positionY;
    m->positionX = x;
    m->width = charWidth;
    m->scaleY = f->scaleY;
    m->scaleX = f->scaleX;
  }
  E(editor)->textCursor = position;
}

s32 KeyboardEditor::InsertText(u32 editor, u32 text) {
  const u32 line = E(editor)->line;
  if (line == 0 || text == 0) return 0;
  TextEntryContainer* c = Owner(editor);
  const u32 bufferSize = c->bufferSize > 0 ? static_cast<u32>(static_cast<s32>(c->bufferSize)) : 0;
  if (c->untouched != 0) c->untouched = 0;
  if (c->clearOnFirstInsert != 0) {
    ZeroMemory(line, bufferSize);
    c->clearOnFirstInsert = 0;
    E(editor)->textCursor = 0;
  }
  const u32 tb = MultiByteStringLength(text);
  const s32 tc = static_cast<s32>(CountMultiByteChars(text));
  const u32 lb = MultiByteStringLength(line);
  if (tb == 0) return 0;
  // One byte beyond the terminator always stays free.
  if (static_cast<u64>(lb) + tb + 1 >= bufferSize) return 0;
  if (c->charLimitMode != 0 && static_cast<s32>(CountMultiByteChars(line)) + tc > static_cast<s32>(c->maxChars)) {
    return 0;
  }

  ThreadHeapScope scope(kTextWorkHeap);
  const u32 work = OperatorNewArray(lb + tb + 2);
  if (work == 0) return 0;
  ZeroMemory(work, lb + tb + 1);
  const u32 head = static_cast<u32>(CharByteOffset(line, E(editor)->textCursor));
  CopyMemory(work, line, head);
  CopyMemory(work + head, text, tb);
  CopyMemory(work + head + tb, line + head, lb - head);
  guest::Store8(work + lb + tb + 1, 0);
  ZeroMemory(line, lb + tb + 1);
  CopyMemory(line, work, lb + tb + 1);
  FreeHeapBlock(work, 2);
  SetTextCursor(editor, E(editor)->textCursor + tc);
  return 1;
}

s32 KeyboardEditor::DeleteAtCursor(u32 editor, s32 backward) {
  const u32 line = E(editor)->line;
  if (line == 0) return 0;
  TextEntryContainer* c = Owner(editor);
  c->untouched = 0;
  const s32 cursor = E(editor)->textCursor;
  s32 start;
  if (cursor < 1) {
    if (CountMultiByteChars(line) == 0) return 0;
    start = 0;
  } else {
    start = backward != 0 ? cursor - 1 : cursor;
  }
  const u32 sb = static_cast<u32>(CharByteOffset(line, start));
  const u32 eb = static_cast<u32>(CharByteOffset(line, start + 1));
  const u32 tl = MultiByteStringLength(line + eb);
  const u32 bufferSize = static_cast<u32>(static_cast<s32>(c->bufferSize));

  ThreadHeapScope scope(kTextWorkHeap);
  const u32 work = OperatorNewArray(tl + 1);
  if (work == 0) return 0;
  CopyMemory(work, line + eb, tl);
  guest::Store8(work + tl, 0);
  if (bufferSize > sb) ZeroMemory(line + sb, bufferSize - sb);
  CopyMemory(line + sb, work, tl + 1);
  FreeHeapBlock(work, 2);
  SetTextCursor(editor, start);
  return 1;
}

s32 KeyboardEditor::IsTextEmpty(u32 editor) {
  const u32 line = E(editor)->line;
  if (line == 0) return 1;
  return CountMultiByteChars(line) == 0 ? 1 : 0;
}

}  // namespace game
