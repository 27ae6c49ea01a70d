// The on-screen keyboard text entry. A screen owns one TextEntryContainer, opens it when the player
// is to type a text, polls it once a frame and takes the text from its result buffer when the poll
// answers 1. The container owns two registered objects that do the per-frame work:
//
//   KeyboardEditor  the screen element that shows the keys, the text and its cursor marker, and
//                   edits the text (one line of UTF-8 of at most bufferSize bytes);
//   KeystrokeReader a framework element driven by the pad (grid moves, buttons) and by a keyboard
//                   attached to a controller (typed keys), acting on the editor.
//
// The text is saved by its owner, so its limits hold whatever is typed or preset: an insertion that
// would fill the buffer's last spare byte, or pass maxChars, is refused; a preset text longer than
// the buffer is cut at a character boundary.
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/framework_element.h"
#include "game/framework/core/framework_object.h"
#include "game/framework/core/tween.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// ---------------------------------------------------------------------------------------------
// Open parameters.

struct TextEntryParams {
  /*0x00*/ be<s32> player;  // -1: every controller
  /*0x04*/ be<s32> mode;
  /*0x08*/ be<u32> initialText;   // 0: the game's default text
  /*0x0C*/ be<u32> resultBuffer;  // 0: the container allocates one
  /*0x10*/ be<s32> bufferSize;
  /*0x14*/ be<s32> maxChars;
  /*0x18*/ be<s32> paramWord;
  /*0x1C*/ be<s32> charLimitMode;
  /*0x20*/ be<s32> widthLimit;
  /*0x24*/ be<s32> lineCount;
  /*0x28*/ be<s32> commitMode;  // 0 blank cancels, 1 any text accepted, 2 default text allowed
};
GUEST_SIZE(TextEntryParams, 44);

void InitTextEntryParams(u32 params);

// ---------------------------------------------------------------------------------------------
// The container.

struct TextEntryContainer {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> reserved0;
  /*0x08*/ be<u32> reserved1;
  /*0x0C*/ be<u32> heapIndex;
  /*0x10*/ be<u32> editor;  // KeyboardEditor, 0 when its allocation failed
  /*0x14*/ be<u32> input;   // KeystrokeReader, 0 when its allocation failed
  /*0x18*/ be<s32> mode;
  /*0x1C*/ be<u32> initialText;
  /*0x20*/ be<s32> bufferSize;
  /*0x24*/ be<s32> maxChars;
  /*0x28*/ be<s32> paramWord;
  /*0x2C*/ be<s32> charLimitMode;
  // The line record of the one line: result buffer, its owned flag, clear-on-first-insert.
  /*0x30*/ be<u32> resultText;
  /*0x34*/ be<s32> ownsResult;
  /*0x38*/ be<s32> clearOnFirstInsert;
  /*0x3C*/ be<s32> widthLimit;
  /*0x40*/ be<s32> lineCount;
  /*0x44*/ be<s32> commitMode;
  /*0x48*/ be<s32> untouched;

  static u32 Construct(u32 container, u32 heapIndex);
  static void Destruct(u32 container);
  static u32 DeletingDestructor(u32 container, u32 flags);
  static void DestroyParts(u32 container);
  // 0 running (or never opened), 1 accepted, 2 cancelled (also: an open that was refused), 3 other.
  static s32 Poll(u32 container);
  static void OpenWithParams(u32 container, u32 params);
  static void Open(u32 container, s32 player, s32 mode, u32 initialText, u32 resultBuffer, s32 bufferSize,
                   s32 maxChars, s32 widthLimit);
};
GUEST_SIZE(TextEntryContainer, 0x4C);

extern guest::ClassTable TextEntryContainerTable;

// ---------------------------------------------------------------------------------------------
// The editor.

inline constexpr u32 kSpecialKeyCount = 5;
inline constexpr u32 kSpecialLabelSize = 32;

// A TweenArray of the editor's two records.
struct KeyboardTweens {
  /*0x00*/ RegisteredObject base;
  /*0x10*/ be<s32> count;
  /*0x14*/ OscillatorRecord records[2];
};
GUEST_SIZE(KeyboardTweens, TweenArray::SizeFor(2));

struct KeyboardEditor {
  /*0x000*/ StagedObject staged;                  // update category 2
  /*0x01C*/ RegisteredObjectSecondary secondary;  // draw category 82
  /*0x02C*/ be<u32> owner;                        // TextEntryContainer
  /*0x030*/ be<u32> companion;
  /*0x034*/ be<u32> layout;  // SlotTable, 0 when the layout slot was empty
  /*0x038*/ be<u32> reserved2;
  /*0x03C*/ be<u32> reserved3;
  /*0x040*/ be<u32> reserved4;
  /*0x044*/ KeyboardTweens tweens;
  /*0x090*/ be<s32> entryMode;
  /*0x094*/ be<s32> modeFlag;
  /*0x098*/ be<s32> caseFlagA;
  /*0x09C*/ be<s32> caseFlagB;
  /*0x0A0*/ be<s32> selectedKey;
  /*0x0A4*/ be<s32> flashKey;  // 0: no press effect runs
  /*0x0A8*/ s8 cursorRow;
  /*0x0A9*/ s8 cursorColumn;
  /*0x0AA*/ u8 pad_AA[2];
  /*0x0AC*/ be<s32> textCursor;
  /*0x0B0*/ be<s32> endCountdown;
  /*0x0B4*/ char specialLabels[kSpecialKeyCount][kSpecialLabelSize];
  /*0x154*/ be<u32> line;  // array block of bufferSize bytes while an entry runs
  /*0x158*/ be<s32> currentLine;
  /*0x15C*/ be<s32> reserved5;
  /*0x160*/ be<s32> flashFrames;
  /*0x164*/ be<s32> reserved6;
  /*0x168*/ be<s32> savedHmclValue;
  /*0x16C*/ be<s32> outcome;  // kOutcome*, set by Accept and Cancel, cleared by Begin

  static constexpr s32 kOutcomeNone = 0;
  static constexpr s32 kOutcomeAccepted = 1;
  static constexpr s32 kOutcomeCancelled = 2;

  // Class-table slots (the staged object's table).
  static constexpr u32 kEnterStage1Slot = 4;
  static constexpr u32 kCloseSlot = 5;
  static constexpr u32 kAcceptSlot = 6;
  static constexpr u32 kCancelSlot = 7;
  static constexpr u32 kEndSlot = 8;
  static constexpr u32 kIsFinishedSlot = 9;
  static constexpr u32 kAcceptedSlot = 12;
  static constexpr u32 kCancelledSlot = 13;
  // Stage 5: the entry has ended.
  static constexpr u32 kEndedStage = 5;

  static u32 Construct(u32 editor, u32 owner, u32 heapIndex);
  static void Destruct(u32 editor);
  static u32 DeletingDestructor(u32 editor, u32 flags);
  static u32 SecondaryDeletingDestructor(u32 secondary, u32 flags);

  // Key table and labels.
  static u32 FindKey(u32 editor, s32 code);  // a KeyTableEntry; the first one for an unknown code
  static void AssignKeyLabels(u32 editor);
  static void SetSpecialKeyLabel(u32 editor, u32 n);
  static void Prepare(u32 editor);
  static void AdvanceToStage2(u32 editor);
  static void Draw(u32 secondary);

  // Key cursor and press effect.
  static void MoveKeyCursor(u32 editor, s32 row, s32 column);
  static void SelectKey(u32 editor, s32 code);
  static void FlashKey(u32 editor, s32 code);  // starts a press effect unless one runs
  static void UpdateKeyFlash(u32 editor);
  static void CancelKeyFlash(u32 editor);
  static void FlashMatchingKey(u32 editor, u32 text);

  // The text line.
  static void SetTextCursor(u32 editor, s32 position);
  static s32 InsertText(u32 editor, u32 text);
  static s32 DeleteAtCursor(u32 editor, s32 backward);
  static s32 IsTextEmpty(u32 editor);

  // The course of an entry.
  static void Begin(u32 editor, s32 mode);
  static void Commit(u32 editor);
  static void Accept(u32 editor);
  static void Cancel(u32 editor);
  static void End(u32 editor);
  static void Close(u32 editor);
  static u32 IsFinished(u32 editor);
  static u32 WasAccepted(u32 editor);
  static u32 WasCancelled(u32 editor);
  static void RequestCancel(u32 editor);

  // Key actions.
  static void StepTextCursor(u32 editor, s32 direction);
  static void DeleteCharacter(u32 editor);
  static void InsertSpace(u32 editor);
  static void PressKey(u32 editor, s32 code);
  static void UpdateInput(u32 editor);
};
GUEST_OFFSET(KeyboardEditor, secondary, 0x1C);
GUEST_OFFSET(KeyboardEditor, tweens, 0x44);
GUEST_OFFSET(KeyboardEditor, specialLabels, 0xB4);
GUEST_OFFSET(KeyboardEditor, line, 0x154);
GUEST_SIZE(KeyboardEditor, 0x170);

inline constexpr u32 kKeyboardEditorCategory = 2;
inline constexpr u32 kKeyboardEditorDrawCategory = 82;

extern guest::ClassTable KeyboardEditorTable;
extern guest::ClassTable KeyboardEditorSecondaryTable;

// The byte offset of character `n` of `text` (the terminator's offset past the end).
s32 CharByteOffset(u32 text, s32 n);

// 1 when the element's slot (looked up in the slot-number table at its index word) has a layout
// entry whose twenty-fifth word is set and the element's flag word is set; else 0 (also for an
// index outside the table).
struct LayoutSlotElement {
  /*0x00*/ be<u32> layout;  // SlotTable
  /*0x04*/ be<u32> flag;
  /*0x08*/ be<s32> slotIndex;
};
GUEST_SIZE(LayoutSlotElement, 12);
s32 IsLayoutSlotReady(u32 element);

// ---------------------------------------------------------------------------------------------
// The input object.

struct KeyboardInputHandler {
  /*0x000*/ FrameworkElement element;  // cursorA the key rows, cursorB the key columns
  /*0x0E4*/ be<s32> savedColumn;
  /*0x0E8*/ be<s32> savedRow;
  /*0x0EC*/ be<s32> savedExtra;
  /*0x0F0*/ be<s32> keyHoldRepeatEnabled;
  /*0x0F4*/ be<s32> buttonHoldRepeatEnabled;
  /*0x0F8*/ be<s32> reserved0;
  /*0x0FC*/ be<s32> keyHoldFrames;
  /*0x100*/ be<s32> buttonHoldFrames;
  /*0x104*/ be<s32> reserved1;
  /*0x108*/ be<s32> holdRepeatThreshold;
  /*0x10C*/ be<u32> owner;  // TextEntryContainer
  /*0x110*/ be<s32> reserved2;
  /*0x114*/ be<s32> reserved3;
  /*0x118*/ be<s32> reserved4;
  /*0x11C*/ be<s32> reserved5;
  /*0x120*/ be<s32> leftStepLatch;
  /*0x124*/ be<s32> rightStepLatch;

  // Class-table slots beyond the element's.
  static constexpr u32 kActiveStepSlot = 34;
  static constexpr u32 kInactiveStepSlot = 35;
  static constexpr u32 kSlotCount = 36;

  static void Construct(u32 handler, u32 owner);
  static void Destruct(u32 handler);
  static u32 DeletingDestructor(u32 handler, u32 flags);

  static void UpdateHoldRepeat(u32 handler);
  static void HandleCursorStepButtons(u32 handler);
  static void OnBack(u32 handler);
  static void OnSpace(u32 handler);
  static void OnPressSelectedKey(u32 handler);
  static void OnCommit(u32 handler);
  // The element's fifth and sixth operations.
  static void OwnerOperationA(u32 handler);
  static void OwnerOperationB(u32 handler);

  static void SavePositionStep(u32 handler);
  static void OnGridCursorMoved(u32 handler);
  static s32 StepTextCursorByStick(u32 handler);
  static void TransferGridMove(u32 handler);
  static void NotifyInputBit(u32 handler, u32 bit);
};
GUEST_OFFSET(KeyboardInputHandler, savedColumn, 0xE4);
GUEST_OFFSET(KeyboardInputHandler, owner, 0x10C);
GUEST_SIZE(KeyboardInputHandler, 0x128);

// The reader adds no field.
struct KeystrokeReader {
  /*0x000*/ KeyboardInputHandler handler;

  static void Construct(u32 reader, u32 owner);
  static u32 DeletingDestructor(u32 reader, u32 flags);
  static s32 FindKeyboardUser();
  static void UpdateKeyboardInput(u32 reader);
  static void BeginKeyboardInput(u32 reader);
  static void DiscardKeystrokes(u32 reader);
  static void TypeCharacter(u32 editor, u32 character);
};
GUEST_SIZE(KeystrokeReader, 0x128);

extern guest::ClassTable KeyboardInputHandlerTable;
extern guest::ClassTable KeystrokeReaderTable;

// The HMCl value that stands for "the keyboard is up".
inline constexpr s32 kHmclKeyboardValue = 4;

}  // namespace game
