#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/draw/element_draw.h"
#include "game/input/keyboard_data.h"
#include "game/input/keyboard_slots.h"
#include "game/input/text_entry.h"
#include "game/render/render_state_block.h"
#include "game/system/format_string.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

using keyboard_slots::E;
using keyboard_slots::Owner;

namespace {

constexpr u32 kEditorSecondaryOffset = offsetof(KeyboardEditor, secondary);
// The tweens run from 0.0 to 1.0 and back over 30 steps.
constexpr s32 kTweenSteps = 30;
// The layout's item type that holds the keyboard.
constexpr s32 kKeyboardItemSelector = 396;

void ReportMissingLayout(u32 editor) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  zix::InputLog().warn("Keyboard editor {:08X} has no layout in layout slot 0: nothing is prepared or drawn",
                       editor);
}

}  // namespace

u32 KeyboardEditor::Construct(u32 editor, u32 owner, u32 heapIndex) {
  (void)heapIndex;
  StagedObject::Construct(editor, kKeyboardEditorCategory);
  RegisteredObjectSecondary::Construct(editor + kEditorSecondaryOffset, kKeyboardEditorDrawCategory, 1);
  KeyboardEditor* e = E(editor);
  e->owner = owner;
  e->companion = 0;
  e->reserved2 = 0;
  e->reserved3 = 0;
  e->reserved4 = 0;
  e->staged.base.classTable = KeyboardEditorTable.address();
  e->secondary.classTable = KeyboardEditorSecondaryTable.address();
  const u32 tweens = editor + offsetof(KeyboardEditor, tweens);
  TweenArray::Construct(tweens, 2, kKeyboardEditorCategory);
  e = E(editor);
  e->modeFlag = 1;
  e->entryMode = 1;
  e->caseFlagA = 1;
  e->caseFlagB = 0;
  e->selectedKey = kKeySpace;
  e->flashKey = 0;
  e->cursorRow = 0;
  e->cursorColumn = 0;
  e->textCursor = 0;
  e->endCountdown = 0;
  e->line = 0;
  e->currentLine = 0;
  e->reserved5 = 0;
  e->flashFrames = 0;
  e->reserved6 = 0;
  e->outcome = kOutcomeNone;
  const LayoutSlot slot = GetLayoutSlot(0);
  e->companion = slot.companion;
  e->layout = slot.layout;
  if (slot.layout == 0) ReportMissingLayout(editor);
  TweenArray::Start(tweens, 0, 0.0f, 1.0f, kTweenSteps);
  TweenArray::Start(tweens, 1, 0.0f, 1.0f, kTweenSteps);
  E(editor)->savedHmclValue = 0;
  return editor;
}

void KeyboardEditor::Destruct(u32 editor) {
  E(editor)->staged.base.classTable = KeyboardEditorTable.address();
  E(editor)->secondary.classTable = KeyboardEditorSecondaryTable.address();
  FreeHeapBlock(E(editor)->line, 2);
  E(editor)->line = 0;
  const u32 owner = E(editor)->owner;
  TextEntryContainer* c = guest::View<TextEntryContainer>(owner);
  if (c->ownsResult != 0) {
    FreeHeapBlock(c->resultText, 2);
    c->resultText = 0;
  }
  TweenArray::Destruct(editor + offsetof(KeyboardEditor, tweens));
  RegisteredObjectSecondary::Destruct(editor + kEditorSecondaryOffset);
  StagedObject::Destruct(editor);
}

u32 KeyboardEditor::DeletingDestructor(u32 editor, u32 flags) {
  Destruct(editor);
  if ((flags & 1) != 0) FreeHeapBlock(editor, 1);
  return editor;
}

u32 KeyboardEditor::SecondaryDeletingDestructor(u32 secondary, u32 flags) {
  return DeletingDestructor(secondary - kEditorSecondaryOffset, flags);
}

u32 KeyboardEditor::FindKey(u32, s32 code) {
  for (u32 i = 0; i < kKeyCount; ++i) {
    if ((*KeyTable)[i].code == code) return KeyTable.address() + i * sizeof(KeyTableEntry);
  }
  return KeyTable.address();
}

void KeyboardEditor::AssignKeyLabels(u32 editor) {
  for (u32 i = 0; i < kLabelCount; ++i) {
    const KeyLabelEntry& label = (*KeyLabelTable)[i];
    const s32 index = label.labelIndex;
    if (index < 0 || static_cast<u32>(index) >= kLabelCount) continue;
    const KeyTableEntry* key = guest::View<KeyTableEntry>(FindKey(editor, label.code));
    SlotRecord* face = keyboard_slots::Slot(editor, key->faceSlot);
    if (face == nullptr) continue;
    face->text = KeyLabelTexts.address() + static_cast<u32>(index) * kKeyLabelTextSize;
    face->numberMode = 0;
    const s32 caseFlag = E(editor)->caseFlagA;
    if (caseFlag == 0) face->textStyle[0] = 6;
    if (caseFlag == 1) face->textStyle[0] = 5;
  }
}

void KeyboardEditor::SetSpecialKeyLabel(u32 editor, u32 n) {
  if (n >= kSpecialKeyCount) return;
  const u32 buffer = editor + offsetof(KeyboardEditor, specialLabels) + n * kSpecialLabelSize;
  for (u32 i = 0; i < kSpecialLabelSize; ++i) guest::Store8(buffer + i, 0);
  const SpecialKey& special = (*SpecialKeys)[n];
  const u32 table = *LocalizedStringTablePtr;
  const u32 text = table != 0 ? LocalizedStringTable::GetStringOrEmpty(table, special.stringId) : 0;
  if (text != 0) FormatString(buffer, kSpecialLabelSize, StringMarkerText.address(), text);
  const KeyTableEntry* key = guest::View<KeyTableEntry>(FindKey(editor, special.code));
  keyboard_slots::SetText(editor, key->faceSlot, buffer);
}

void KeyboardEditor::Prepare(u32 editor) {
  const u32 layout = E(editor)->layout;
  if (layout == 0) {
    ReportMissingLayout(editor);
    return;
  }
  if (guest::View<SlotTable>(layout)->listBuilt != 0) {
    guest::CallVirtual<void>(editor, kEnterStage1Slot);
    return;
  }
  BuildElementDrawList(layout, 0, 0);
}

void KeyboardEditor::AdvanceToStage2(u32 editor) { StagedObject::SetStage2(editor); }

void KeyboardEditor::Draw(u32 secondary) {
  const u32 editor = secondary - kEditorSecondaryOffset;
  const u32 stage = E(editor)->staged.stage;
  if (E(editor)->line != 0 && stage >= 1 && stage <= 4) {
    const u32 layout = E(editor)->layout;
    if (layout == 0) {
      ReportMissingLayout(editor);
      return;
    }
    if (guest::View<SlotTable>(layout)->listBuilt == 0) return;
    const u32 r = *RenderStateBlockInstance;
    const u32 state7 = GetRenderState7(r);
    const u32 state6 = GetRenderState6(r);
    SetRenderState7(r, 0);
    SetRenderState6(r, 0);
    DrawElementList(layout, kKeyboardItemSelector, 1, 0);
    // The text field shows the line being edited.
    if (Owner(editor)->lineCount == 1) keyboard_slots::SetText(editor, kTextFieldSlot, E(editor)->line);
    SetRenderState7(r, state7);
    SetRenderState6(r, state6);
    return;
  }
  if (E(editor)->endCountdown > 0) E(editor)->endCountdown = E(editor)->endCountdown - 1;
}

s32 IsLayoutSlotReady(u32 element) {
  const LayoutSlotElement* e = guest::View<LayoutSlotElement>(element);
  const s32 index = e->slotIndex;
  if (index < 0 || static_cast<u32>(index) >= kReadySlotCount || e->layout == 0) return 0;
  const u32 entry = SlotTable::GetEntry(e->layout, (*ReadySlotNumbers)[index]);
  if (entry == 0) return 0;
  return guest::Load32(entry + 24 * 4) != 0 && e->flag != 0 ? 1 : 0;
}

GUEST_FUNCTION_AUTO(KeyboardEditor::DeletingDestructor);
GUEST_FUNCTION_AUTO(KeyboardEditor::SecondaryDeletingDestructor);
GUEST_FUNCTION_AUTO(KeyboardEditor::Draw);
GUEST_FUNCTION_AUTO(KeyboardEditor::Prepare);
GUEST_FUNCTION_AUTO(KeyboardEditor::AdvanceToStage2);
GUEST_FUNCTION_AUTO(KeyboardEditor::UpdateInput);
GUEST_FUNCTION_AUTO(KeyboardEditor::Close);
GUEST_FUNCTION_AUTO(KeyboardEditor::Accept);
GUEST_FUNCTION_AUTO(KeyboardEditor::Cancel);
GUEST_FUNCTION_AUTO(KeyboardEditor::End);
GUEST_FUNCTION_AUTO(KeyboardEditor::IsFinished);
GUEST_FUNCTION_AUTO(KeyboardEditor::WasAccepted);
GUEST_FUNCTION_AUTO(KeyboardEditor::WasCancelled);

GUEST_CLASS_TABLE(KeyboardEditorTable,
                  {KeyboardEditor::DeletingDestructor, StagedObject::DispatchStateMethod, StagedObject::SetStage1,
                   StagedObject::SetStage2, StagedObject::SetStage1, KeyboardEditor::Close, KeyboardEditor::Accept,
                   KeyboardEditor::Cancel, KeyboardEditor::End, KeyboardEditor::IsFinished, StagedObject::SetStage3,
                   StagedObject::SetStage4, KeyboardEditor::WasAccepted, KeyboardEditor::WasCancelled,
                   KeyboardEditor::Prepare, KeyboardEditor::AdvanceToStage2, KeyboardEditor::UpdateInput,
                   StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStageChange});
GUEST_CLASS_TABLE(KeyboardEditorSecondaryTable, {KeyboardEditor::SecondaryDeletingDestructor, KeyboardEditor::Draw});

}  // namespace game
