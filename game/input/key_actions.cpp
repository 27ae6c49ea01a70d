#include "game/entity/interface_sound.h"
#include "game/input/keyboard_data.h"
#include "game/input/keyboard_slots.h"
#include "game/input/text_entry.h"
#include "game/system/utf8.h"
#include "runtime/memory/guest_memory.h"

namespace game {

using keyboard_slots::E;
using keyboard_slots::Owner;

namespace {

// The actions act on a running entry only: without a line there is nothing to edit.
bool Running(u32 editor) { return E(editor)->line != 0; }

}  // namespace

void KeyboardEditor::StepTextCursor(u32 editor, s32 direction) {
  if (!Running(editor)) return;
  Owner(editor)->untouched = 0;
  if (direction == 1) {
    SetTextCursor(editor, E(editor)->textCursor + 1);
    FlashKey(editor, kKeyCursorRight);
  } else if (direction == 3) {
    SetTextCursor(editor, E(editor)->textCursor - 1);
    FlashKey(editor, kKeyCursorLeft);
  }
}

void KeyboardEditor::DeleteCharacter(u32 editor) {
  if (!Running(editor)) return;
  PlayInterfaceSound(kSoundDeleted);
  FlashKey(editor, kKeyDelete);
  DeleteAtCursor(editor, 1);
}

void KeyboardEditor::InsertSpace(u32 editor) {
  if (!Running(editor)) return;
  FlashKey(editor, kKeySpace);
  InsertText(editor, SpaceText.address());
  PlayInterfaceSound(kSoundTyped);
}

void KeyboardEditor::PressKey(u32 editor, s32 code) {
  if (!Running(editor)) return;
  const TextEntryContainer* c = Owner(editor);
  const bool full = c->lineCount == 1 &&
                    static_cast<s32>(CountMultiByteChars(E(editor)->line)) >= static_cast<s32>(c->maxChars);
  switch (code) {
    case kKeyDelete:
      DeleteCharacter(editor);
      return;
    case kKeySpace:
      InsertSpace(editor);
      return;
    case kKeyDone:
      Commit(editor);
      PlayInterfaceSound(full ? kSoundRefused : kSoundTyped);
      return;
    case kKeyCursorRight:
    case kKeyCursorLeft:
      Owner(editor)->untouched = 0;
      SetTextCursor(editor, E(editor)->textCursor + (code == kKeyCursorRight ? 1 : -1));
      FlashKey(editor, code);
      PlayInterfaceSound(kSoundTyped);
      return;
    default:
      break;
  }
  FlashKey(editor, code);
  // A code outside the label table, or a key without a label, types nothing.
  if (code >= 0 && static_cast<u32>(code) < kLabelCount) {
    const s32 index = (*KeyLabelTable)[code].labelIndex;
    if (index >= 0 && static_cast<u32>(index) < kLabelCount) {
      InsertText(editor, KeyLabelTexts.address() + static_cast<u32>(index) * kKeyLabelTextSize);
    }
  }
  PlayInterfaceSound(full ? kSoundRefused : kSoundTyped);
}

void KeyboardEditor::UpdateInput(u32 editor) {
  const u32 input = Owner(editor)->input;
  if (input != 0) KeyboardInputHandler::UpdateHoldRepeat(input);
  UpdateKeyFlash(editor);
  const u32 tweens = editor + offsetof(KeyboardEditor, tweens);
  if (Owner(editor)->lineCount == 1) {
    if (SlotRecord* marker = keyboard_slots::Slot(editor, kTextMarkerSlot)) {
      marker->alphaOverride = TweenArray::GetValue(tweens, 1);
    }
  }
  if (input != 0) KeyboardInputHandler::HandleCursorStepButtons(input);
  const KeyTableEntry* key = guest::View<KeyTableEntry>(FindKey(editor, E(editor)->selectedKey));
  if (SlotRecord* normal = keyboard_slots::Slot(editor, key->normalSlot)) {
    normal->alphaOverride = TweenArray::GetValue(tweens, 0);
  }
}

}  // namespace game
