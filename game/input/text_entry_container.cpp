#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/interface_sound.h"
#include "game/flow/hmcl.h"
#include "game/input/keyboard_data.h"
#include "game/input/text_entry.h"
#include "game/system/utf8.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

TextEntryContainer* TextEntryContainerAt(u32 container) { return guest::View<TextEntryContainer>(container); }

// The HMCl value that stands for "the keyboard is up".

}  // namespace

void InitTextEntryParams(u32 params) {
  TextEntryParams* p = guest::View<TextEntryParams>(params);
  p->player = 0;
  p->mode = 1;
  p->initialText = 0;
  p->resultBuffer = 0;
  p->bufferSize = 64;
  p->maxChars = 21;
  p->paramWord = 21;
  p->charLimitMode = 1;
  p->widthLimit = 0;
  p->lineCount = 1;
  p->commitMode = 0;
}

u32 TextEntryContainer::Construct(u32 container, u32 heapIndex) {
  TextEntryContainer* c = TextEntryContainerAt(container);
  c->heapIndex = heapIndex;
  c->editor = 0;
  c->input = 0;
  c->classTable = TextEntryContainerTable.address();
  c->mode = 1;
  c->bufferSize = 0;
  c->maxChars = 21;
  c->widthLimit = 0;
  c->lineCount = 1;
  c->commitMode = 0;
  c->untouched = 0;
  {
    ThreadHeapScope scope(heapIndex);
    const u32 editor = OperatorNew(sizeof(KeyboardEditor));
    if (editor != 0) KeyboardEditor::Construct(editor, container, heapIndex);
    TextEntryContainerAt(container)->editor = editor;
    const u32 input = OperatorNew(sizeof(KeystrokeReader));
    if (input != 0) KeystrokeReader::Construct(input, container);
    c = TextEntryContainerAt(container);
    c->input = input;
    c->resultText = 0;
    c->ownsResult = 1;
    c->clearOnFirstInsert = 0;
    c->initialText = 0;
    c->reserved0 = 0;
    c->reserved1 = 0;
  }
  return container;
}

void TextEntryContainer::Destruct(u32 container) {
  TextEntryContainerAt(container)->classTable = TextEntryContainerTable.address();
  if (TextEntryContainerAt(container)->editor != 0 || TextEntryContainerAt(container)->input != 0)
    DestroyParts(container);
  if (TextEntryContainerAt(container)->ownsResult != 0) {
    FreeHeapBlock(TextEntryContainerAt(container)->resultText, 2);
    TextEntryContainerAt(container)->resultText = 0;
  }
}

u32 TextEntryContainer::DeletingDestructor(u32 container, u32 flags) {
  Destruct(container);
  if ((flags & 1) != 0) FreeHeapBlock(container, 1);
  return container;
}

void TextEntryContainer::DestroyParts(u32 container) {
  if (const u32 editor = TextEntryContainerAt(container)->editor) guest::CallVirtual<u32>(editor, 0, 1u);
  TextEntryContainerAt(container)->editor = 0;
  if (const u32 input = TextEntryContainerAt(container)->input) guest::CallVirtual<u32>(input, 0, 1u);
  TextEntryContainerAt(container)->input = 0;
}

s32 TextEntryContainer::Poll(u32 container) {
  const u32 editor = TextEntryContainerAt(container)->editor;
  // An entry that could not be opened reports itself cancelled: its owner must not wait forever.
  if (editor == 0 || TextEntryContainerAt(container)->input == 0) return 2;
  if (guest::CallVirtual<u32>(editor, KeyboardEditor::kIsFinishedSlot) == 0) return 0;
  if (guest::CallVirtual<u32>(editor, KeyboardEditor::kAcceptedSlot) != 0) return 1;
  return guest::CallVirtual<u32>(editor, KeyboardEditor::kCancelledSlot) != 0 ? 2 : 3;
}

void TextEntryContainer::OpenWithParams(u32 container, u32 params) {
  const u32 editor = TextEntryContainerAt(container)->editor;
  const u32 input = TextEntryContainerAt(container)->input;
  if (editor == 0 || input == 0) {
    zix::InputLog().error("Text entry {:08X} opened without its {}: refused", container,
                          editor == 0 ? "editor" : "input object");
    return;
  }
  PlayInterfaceSound(kSoundEntryOpened);
  const TextEntryParams p = *guest::View<TextEntryParams>(params);
  TextEntryContainer* c = TextEntryContainerAt(container);
  if (c->ownsResult != 0 && c->resultText != 0) FreeHeapBlock(c->resultText, 2);
  c->resultText = 0;
  c->ownsResult = 1;
  c->clearOnFirstInsert = 0;
  c->untouched = 1;
  guest::View<KeyboardEditor>(editor)->reserved5 = 0;
  c->initialText = p.initialText != 0 ? static_cast<u32>(p.initialText) : DefaultEntryText.address();
  if (p.resultBuffer != 0) {
    c->resultText = p.resultBuffer;
    c->ownsResult = 0;
  }
  c->mode = p.mode;
  c->bufferSize = p.bufferSize;
  c->maxChars = p.maxChars;
  c->paramWord = p.paramWord;
  c->charLimitMode = p.charLimitMode;
  c->widthLimit = p.widthLimit;
  // One line is all the editor holds room for.
  if (p.lineCount != 1) {
    zix::InputLog().warn("Text entry {:08X}: {} lines asked, one taken", container, static_cast<s32>(p.lineCount));
  }
  c->lineCount = 1;
  c->commitMode = p.commitMode;

  KeyboardEditor::Begin(editor, p.mode);
  FrameworkElement::SetBitMaskFromIndex(input, p.player);
  // The reader starts over: its first frame drains what was typed before the entry opened.
  guest::View<FrameworkElement>(input)->inputState = 0;

  {
    ThreadHeapScope scope(TextEntryContainerAt(container)->heapIndex);
    if (TextEntryContainerAt(container)->resultText == 0) {
      const s32 size = TextEntryContainerAt(container)->bufferSize;
      const u32 buffer = size > 0 ? OperatorNewArray(static_cast<u32>(size)) : 0;
      if (buffer != 0) ZeroMemory(buffer, static_cast<u32>(size));
      TextEntryContainerAt(container)->resultText = buffer;
    }
    KeyboardEditor* e = guest::View<KeyboardEditor>(editor);
    e->flashKey = 0;
    e->flashFrames = 0;
    e->modeFlag = p.mode;
    KeyboardEditor::AssignKeyLabels(editor);
    HmclSetValue(kHmclKeyboardValue);
  }
}

void TextEntryContainer::Open(u32 container, s32 player, s32 mode, u32 initialText, u32 resultBuffer, s32 bufferSize,
                              s32 maxChars, s32 widthLimit) {
  guest::StackFrame frame;
  const u32 params = frame.Alloc(sizeof(TextEntryParams));
  InitTextEntryParams(params);
  TextEntryParams* p = guest::View<TextEntryParams>(params);
  p->player = player;
  p->mode = mode;
  p->initialText = initialText;
  p->resultBuffer = resultBuffer;
  p->bufferSize = bufferSize;
  p->maxChars = maxChars;
  // Stored, never read by the entry.
  p->paramWord = static_cast<s32>((*LeadByteStepTable).step[static_cast<u32>(3 * maxChars) & 0xFF]);
  p->charLimitMode = 1;
  p->widthLimit = widthLimit;
  p->lineCount = 1;
  p->commitMode = 0;
  OpenWithParams(container, params);
}

GUEST_FUNCTION_AUTO(TextEntryContainer::DeletingDestructor);

GUEST_CLASS_TABLE(TextEntryContainerTable, {TextEntryContainer::DeletingDestructor});

}  // namespace game
