#include <string_view>

#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/interface_sound.h"
#include "game/flow/hmcl.h"
#include "game/input/keyboard_data.h"
#include "game/input/keyboard_slots.h"
#include "game/input/text_entry.h"
#include "game/system/string_utilities.h"
#include "game/system/utf8.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

using keyboard_slots::E;
using keyboard_slots::Owner;

namespace {

// Frames the editor waits after an entry ends before it reports finished.
constexpr s32 kEndFrames = 2;
constexpr u8 kTextFieldStyle = 4;

void RunInputOperation(u32 editor, u32 slot) {
  if (const u32 input = Owner(editor)->input) guest::CallVirtual<void>(input, slot);
}

// The byte length of the longest run of whole characters of `text` that fits in `limit` bytes.
u32 WholeCharactersWithin(u32 text, u32 limit) {
  const std::string_view t = console::crt::ConsoleString(text);
  size_t length = 0;
  while (length < t.size()) {
    const size_t step = CharacterStep(t, length);
    if (length + step > limit) break;
    length += step;
  }
  return static_cast<u32>(length);
}

bool IsBlank(u32 line) {
  for (u32 a = line;; ++a) {
    const u8 b = guest::Load8(a);
    if (b == 0) return true;
    if (b != 0x20) return false;
  }
}

}  // namespace

void KeyboardEditor::Begin(u32 editor, s32 mode) {
  if (guest::CallVirtual<u32>(editor, kIsFinishedSlot) != 0) guest::CallVirtual<void>(editor, kEnterStage1Slot);
  E(editor)->entryMode = mode;
  if (mode == 1) E(editor)->modeFlag = 1;
  E(editor)->outcome = kOutcomeNone;

  const TextEntryContainer* c = Owner(editor);
  {
    ThreadHeapScope scope(c->heapIndex);
    // A line left by an entry that was never closed goes first.
    FreeHeapBlock(E(editor)->line, 2);
    E(editor)->line = 0;
    const s32 size = c->bufferSize;
    const u32 line = size > 1 ? OperatorNewArray(static_cast<u32>(size)) : 0;
    if (line == 0) {
      // Without a line nothing can be typed: the entry ends at once, cancelled.
      zix::InputLog().error("Keyboard editor {:08X}: no line of {} bytes: the entry is cancelled", editor, size);
      E(editor)->outcome = kOutcomeCancelled;
      E(editor)->endCountdown = 0;
      E(editor)->staged.stage = kEndedStage;
      return;
    }
    ZeroMemory(line, static_cast<u32>(size));
    // Preset texts come from saved names: a text too long for the line is cut at a character
    // boundary, keeping the terminator and the one spare byte an insertion needs.
    if (const u32 initial = c->initialText) {
      const u32 length = WholeCharactersWithin(initial, static_cast<u32>(size) - 2);
      if (MultiByteStringLength(initial) > length) {
        zix::InputLog().warn("Keyboard editor {:08X}: initial text cut to {} bytes", editor, length);
      }
      CopyMemory(line, initial, length);
    }
    E(editor)->line = line;
    keyboard_slots::SetText(editor, kTextFieldSlot, line);
    E(editor)->currentLine = 0;
    SetTextCursor(editor, static_cast<s32>(CountMultiByteChars(line)));

    for (s32 code = 1; code <= static_cast<s32>(kKeyCount); ++code) {
      const KeyTableEntry* key = guest::View<KeyTableEntry>(FindKey(editor, code));
      keyboard_slots::SetVisible(editor, key->highlightSlot, false);
      keyboard_slots::SetVisible(editor, key->normalSlot, true);
    }
    E(editor)->cursorRow = 0;
    E(editor)->cursorColumn = 0;
    if (const u32 input = c->input) {
      guest::View<FrameworkElement>(input)->cursorB.position = 0;
      guest::View<FrameworkElement>(input)->cursorA.position = 0;
    }
    MoveKeyCursor(editor, 0, 0);

    for (u32 n = 0; n < kSpecialKeyCount; ++n) SetSpecialKeyLabel(editor, n);
    if (SlotRecord* field = keyboard_slots::Slot(editor, kTextFieldSlot)) field->textStyle[0] = kTextFieldStyle;
    AssignKeyLabels(editor);

    E(editor)->savedHmclValue = GetHmclComponent() != 0 ? HmclGetValue() : 0;
    HmclSetValue(kHmclKeyboardValue);
  }
}

void KeyboardEditor::Commit(u32 editor) {
  const u32 line = E(editor)->line;
  if (line == 0) return;
  const TextEntryContainer* c = Owner(editor);
  // An untouched entry without a text of its own cannot be committed.
  if (c->commitMode != 2 && CompareStrings(line, DefaultEntryText.address()) == 0) return;
  FlashKey(editor, kKeyDone);
  if (const u32 result = c->resultText) CopyMemory(result, line, MultiByteStringLength(line) + 1);
  if (c->commitMode != 0 || !IsBlank(line)) {
    Accept(editor);
  } else {
    Cancel(editor);
  }
}

void KeyboardEditor::Accept(u32 editor) {
  RunInputOperation(editor, FrameworkElement::kOwnerOperationASlot);
  PlayInterfaceSound(kSoundEntryOpened);
  if (E(editor)->line != 0) E(editor)->outcome = kOutcomeAccepted;
  End(editor);
}

void KeyboardEditor::Cancel(u32 editor) {
  RunInputOperation(editor, FrameworkElement::kOwnerOperationASlot);
  PlayInterfaceSound(kSoundDeleted);
  if (E(editor)->line != 0) E(editor)->outcome = kOutcomeCancelled;
  End(editor);
}

void KeyboardEditor::End(u32 editor) {
  if (E(editor)->line == 0) return;
  E(editor)->endCountdown = kEndFrames;
  RunInputOperation(editor, FrameworkElement::kOwnerOperationBSlot);
  Close(editor);
}

void KeyboardEditor::Close(u32 editor) {
  CancelKeyFlash(editor);
  FreeHeapBlock(E(editor)->line, 2);
  E(editor)->line = 0;
  keyboard_slots::SetText(editor, kTextFieldSlot, 0);
  RunInputOperation(editor, FrameworkElement::kOwnerOperationASlot);
  E(editor)->staged.stage = kEndedStage;
  HmclSetValue(E(editor)->savedHmclValue);
}

u32 KeyboardEditor::IsFinished(u32 editor) {
  return E(editor)->staged.stage == kEndedStage && E(editor)->endCountdown == 0 ? 1 : 0;
}

u32 KeyboardEditor::WasAccepted(u32 editor) { return E(editor)->outcome == kOutcomeAccepted ? 1 : 0; }

u32 KeyboardEditor::WasCancelled(u32 editor) { return E(editor)->outcome == kOutcomeCancelled ? 1 : 0; }

void KeyboardEditor::RequestCancel(u32 editor) { guest::CallVirtual<void>(editor, kCancelSlot); }

}  // namespace game
