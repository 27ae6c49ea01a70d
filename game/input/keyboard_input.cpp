#include "console/crt/wide.h"
#include "console/sysapi/input.h"
#include "game/core/heap.h"
#include "game/entity/interface_sound.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/input/keyboard_data.h"
#include "game/input/text_entry.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

KeyboardInputHandler* KeyboardInputHandlerAt(u32 handler) { return guest::View<KeyboardInputHandler>(handler); }

// The owner's editor while an entry runs (it has a line), else 0: with no entry running the
// handlers and the reader leave everything alone.
u32 RunningEditor(u32 handler) {
  const u32 owner = KeyboardInputHandlerAt(handler)->owner;
  if (owner == 0) return 0;
  const u32 editor = guest::View<TextEntryContainer>(owner)->editor;
  if (editor == 0 || guest::View<KeyboardEditor>(editor)->line == 0) return 0;
  return editor;
}

// Element input bits.
constexpr u32 kInputActionA = 0x10;  // game action 0
constexpr u32 kInputActionB = 0x20;  // game action 1
constexpr u32 kInputShoulderLeft = 0x100;
constexpr u32 kInputShoulderRight = 0x200;
constexpr u32 kInputRightStickUp = 0x100000;
constexpr u32 kInputRightStickRight = 0x200000;
constexpr u32 kInputRightStickDown = 0x400000;
constexpr u32 kInputRightStickLeft = 0x800000;

constexpr s32 kNavigationRow = 6;  // d-pad and sticks move the grid
constexpr s32 kHoldRepeatFrames = 100;

// Keystrokes: keyboards only, users 0 to 3.
constexpr u32 kKeyboardFlags = 2;
constexpr u8 kDeviceKeyboard = 2;
constexpr u32 kUserCount = 4;
// A frame reads at most this many keystrokes; the rest wait for the next frame.
constexpr u32 kKeystrokesPerFrame = 256;

constexpr u16 kVkCancel = 0x03;
constexpr u16 kVkBack = 0x08;
constexpr u16 kVkReturn = 0x0D;
constexpr u16 kVkEscape = 0x1B;
constexpr u16 kVkSpace = 0x20;
constexpr u16 kVkLeft = 0x25;
constexpr u16 kVkUp = 0x26;
constexpr u16 kVkRight = 0x27;
constexpr u16 kVkDown = 0x28;

// One keystroke of `user` into the record at `record`: true when one was delivered.
bool ReadKeystroke(u32 user, u32 record) {
  return console::sysapi::XamInputGetKeystrokeEx(user, kKeyboardFlags, record) == console::sysapi::kErrorSuccess;
}

}  // namespace

void KeyboardInputHandler::Construct(u32 handler, u32 owner) {
  FrameworkElement::Construct(handler, kKeyboardEditorCategory, -1);
  KeyboardInputHandler* h = KeyboardInputHandlerAt(handler);
  h->element.classTable = KeyboardInputHandlerTable.address();
  h->element.navigationMode = kNavigationRow;
  h->element.cursorA = ElementCursor{{0}, {kKeyGridRows}, {1}, {1}};
  h->element.cursorB = ElementCursor{{0}, {kKeyGridColumns}, {1}, {1}};
  h->element.cueMask = 0;
  h->savedColumn = 0;
  h->savedRow = 0;
  h->savedExtra = 0;
  h->keyHoldRepeatEnabled = 1;
  h->buttonHoldRepeatEnabled = 1;
  h->reserved0 = 0;
  h->keyHoldFrames = 0;
  h->buttonHoldFrames = 0;
  h->reserved1 = 0;
  h->holdRepeatThreshold = kHoldRepeatFrames;
  h->owner = owner;
  h->reserved2 = 0;
  h->reserved3 = 0;
  h->reserved4 = 1;
  h->reserved5 = 1;
  h->leftStepLatch = 0;
  h->rightStepLatch = 0;
}

void KeyboardInputHandler::Destruct(u32 handler) {
  KeyboardInputHandlerAt(handler)->element.classTable = KeyboardInputHandlerTable.address();
  FrameworkElement::Destruct(handler);
}

u32 KeyboardInputHandler::DeletingDestructor(u32 handler, u32 flags) {
  Destruct(handler);
  if ((flags & 1) != 0) FreeHeapBlock(handler, 1);
  return handler;
}

void KeyboardInputHandler::UpdateHoldRepeat(u32 handler) {
  const u32 editor = RunningEditor(handler);
  if (editor == 0) return;
  const u32 held = KeyboardInputHandlerAt(handler)->element.held;
  if ((held & kInputActionB) != 0) {
    if (KeyboardInputHandlerAt(handler)->buttonHoldRepeatEnabled != 0)
      KeyboardInputHandlerAt(handler)->buttonHoldFrames = KeyboardInputHandlerAt(handler)->buttonHoldFrames + 1;
    if (KeyboardInputHandlerAt(handler)->buttonHoldFrames > KeyboardInputHandlerAt(handler)->holdRepeatThreshold)
      KeyboardEditor::DeleteCharacter(editor);
  } else {
    KeyboardInputHandlerAt(handler)->buttonHoldFrames = 0;
  }
  if ((held & kInputActionA) != 0 && guest::View<KeyboardEditor>(editor)->selectedKey == kKeyDelete) {
    if (KeyboardInputHandlerAt(handler)->keyHoldRepeatEnabled != 0)
      KeyboardInputHandlerAt(handler)->keyHoldFrames = KeyboardInputHandlerAt(handler)->keyHoldFrames + 1;
    if (KeyboardInputHandlerAt(handler)->keyHoldFrames > KeyboardInputHandlerAt(handler)->holdRepeatThreshold)
      KeyboardEditor::DeleteCharacter(editor);
  } else {
    KeyboardInputHandlerAt(handler)->keyHoldFrames = 0;
  }
}

void KeyboardInputHandler::HandleCursorStepButtons(u32 handler) {
  const u32 editor = RunningEditor(handler);
  if (editor == 0) return;
  const u32 pressed = KeyboardInputHandlerAt(handler)->element.pressed;
  const u32 held = KeyboardInputHandlerAt(handler)->element.held;
  TextEntryContainer* c = guest::View<TextEntryContainer>(KeyboardInputHandlerAt(handler)->owner);
  if ((pressed & kInputShoulderLeft) != 0) KeyboardInputHandlerAt(handler)->leftStepLatch = 1;
  if ((held & kInputShoulderLeft) != 0 && KeyboardInputHandlerAt(handler)->leftStepLatch == 1) {
    PlayInterfaceSound(kSoundTyped);
    c->untouched = 0;
    KeyboardEditor::SetTextCursor(editor, guest::View<KeyboardEditor>(editor)->textCursor - 1);
    KeyboardEditor::FlashKey(editor, kKeyCursorLeft);
    KeyboardInputHandlerAt(handler)->leftStepLatch = 0;
  }
  if ((pressed & kInputShoulderRight) != 0) KeyboardInputHandlerAt(handler)->rightStepLatch = 1;
  if ((held & kInputShoulderRight) != 0 && KeyboardInputHandlerAt(handler)->rightStepLatch == 1) {
    PlayInterfaceSound(kSoundTyped);
    c->untouched = 0;
    KeyboardEditor::SetTextCursor(editor, guest::View<KeyboardEditor>(editor)->textCursor + 1);
    KeyboardEditor::FlashKey(editor, kKeyCursorRight);
    KeyboardInputHandlerAt(handler)->rightStepLatch = 0;
  }
}

void KeyboardInputHandler::OnBack(u32 handler) {
  const u32 editor = RunningEditor(handler);
  if (editor == 0) return;
  if (KeyboardEditor::IsTextEmpty(editor) == 1) {
    KeyboardEditor::RequestCancel(editor);
  } else {
    KeyboardEditor::DeleteCharacter(editor);
  }
}

void KeyboardInputHandler::OnSpace(u32 handler) {
  if (const u32 editor = RunningEditor(handler)) KeyboardEditor::InsertSpace(editor);
}

void KeyboardInputHandler::OnPressSelectedKey(u32 handler) {
  if (const u32 editor = RunningEditor(handler)) {
    KeyboardEditor::PressKey(editor, guest::View<KeyboardEditor>(editor)->selectedKey);
  }
}

void KeyboardInputHandler::OnCommit(u32 handler) {
  if (const u32 editor = RunningEditor(handler)) KeyboardEditor::Commit(editor);
}

void KeyboardInputHandler::OwnerOperationA(u32 handler) { KeyboardInputHandlerAt(handler)->element.inputState = 0; }

void KeyboardInputHandler::OwnerOperationB(u32 handler) {
  KeyboardInputHandlerAt(handler)->keyHoldFrames = 0;
  KeyboardInputHandlerAt(handler)->buttonHoldFrames = 0;
  KeyboardInputHandlerAt(handler)->leftStepLatch = 0;
  KeyboardInputHandlerAt(handler)->rightStepLatch = 0;
}

void KeyboardInputHandler::SavePositionStep(u32 handler) {
  KeyboardInputHandlerAt(handler)->savedExtra = 0;
  KeyboardInputHandlerAt(handler)->savedColumn = KeyboardInputHandlerAt(handler)->element.cursorB.position;
  KeyboardInputHandlerAt(handler)->savedRow = KeyboardInputHandlerAt(handler)->element.cursorA.position;
  FrameworkElement::PollInput(handler);
  FrameworkElement::MatchMaskTable(handler);
  if (KeyboardInputHandlerAt(handler)->element.inputState == 2) {
    guest::CallVirtual<void>(handler, kActiveStepSlot);
  } else {
    guest::CallVirtual<void>(handler, kInactiveStepSlot);
  }
}

void KeyboardInputHandler::OnGridCursorMoved(u32 handler) {
  if (RunningEditor(handler) == 0) {
    // No keyboard on screen: the grid stays where the key cursor is.
    KeyboardInputHandlerAt(handler)->element.cursorB.position = KeyboardInputHandlerAt(handler)->savedColumn;
    KeyboardInputHandlerAt(handler)->element.cursorA.position = KeyboardInputHandlerAt(handler)->savedRow;
    return;
  }
  if (StepTextCursorByStick(handler) != 0) return;
  TransferGridMove(handler);
}

s32 KeyboardInputHandler::StepTextCursorByStick(u32 handler) {
  const u32 held = KeyboardInputHandlerAt(handler)->element.held;
  if ((held & (kInputRightStickUp | kInputRightStickDown)) == 0) {
    s32 d;
    if ((held & kInputRightStickLeft) != 0) {
      d = -1;
    } else if ((held & kInputRightStickRight) != 0) {
      d = 1;
    } else {
      return 0;
    }
    PlayInterfaceSound(kSoundTyped);
    if (const u32 editor = RunningEditor(handler)) {
      KeyboardEditor::SetTextCursor(editor, guest::View<KeyboardEditor>(editor)->textCursor + d);
    }
  }
  KeyboardInputHandlerAt(handler)->element.cursorB.position = KeyboardInputHandlerAt(handler)->savedColumn;
  KeyboardInputHandlerAt(handler)->element.cursorA.position = KeyboardInputHandlerAt(handler)->savedRow;
  return 1;
}

void KeyboardInputHandler::TransferGridMove(u32 handler) {
  const u32 editor = RunningEditor(handler);
  if (editor == 0) return;
  PlayInterfaceSound(kSoundKeyMoved);
  KeyboardEditor::MoveKeyCursor(editor, KeyboardInputHandlerAt(handler)->element.cursorA.position,
                                KeyboardInputHandlerAt(handler)->element.cursorB.position);
  KeyboardInputHandlerAt(handler)->element.cursorB.position = guest::View<KeyboardEditor>(editor)->cursorColumn;
  KeyboardInputHandlerAt(handler)->element.cursorA.position = guest::View<KeyboardEditor>(editor)->cursorRow;
}

void KeyboardInputHandler::NotifyInputBit(u32 handler, u32 bit) {
  // Pressing a key gives its own sound; the framework's cue for action 0 would double it.
  if (bit == kInputActionA) return;
  FrameworkElement::NotifyInputBitCategory(handler, bit, 0);
}

void KeystrokeReader::Construct(u32 reader, u32 owner) {
  KeyboardInputHandler::Construct(reader, owner);
  KeyboardInputHandlerAt(reader)->element.inputState = 0;
  KeyboardInputHandlerAt(reader)->element.classTable = KeystrokeReaderTable.address();
}

u32 KeystrokeReader::DeletingDestructor(u32 reader, u32 flags) {
  KeyboardInputHandlerAt(reader)->element.classTable = KeystrokeReaderTable.address();
  KeyboardInputHandler::Destruct(reader);
  if ((flags & 1) != 0) FreeHeapBlock(reader, 1);
  return reader;
}

s32 KeystrokeReader::FindKeyboardUser() {
  guest::StackFrame frame;
  const u32 capabilities = frame.Alloc(sizeof(console::sysapi::InputCapabilities));
  for (u32 user = 0; user < kUserCount; ++user) {
    const u32 status = console::sysapi::XamInputGetCapabilities(user, kKeyboardFlags, capabilities);
    if (status == console::sysapi::kErrorSuccess &&
        guest::View<console::sysapi::InputCapabilities>(capabilities)->type == kDeviceKeyboard) {
      return static_cast<s32>(user);
    }
  }
  return -1;
}

void KeystrokeReader::BeginKeyboardInput(u32 reader) {
  KeyboardInputHandlerAt(reader)->element.inputState = 1;
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(console::sysapi::InputKeystroke));
  for (u32 user = 0; user < kUserCount; ++user) {
    if (!ReadKeystroke(user, record)) continue;
    do {
      if (FindKeyboardUser() != -1) {
        for (u32 u = 0; u < kUserCount; ++u) {
          while (ReadKeystroke(u, record)) {
          }
        }
      }
    } while (ReadKeystroke(0, record));
    user = 0;
  }
}

void KeystrokeReader::DiscardKeystrokes(u32 reader) {
  if (KeyboardInputHandlerAt(reader)->element.inputState != 2 || FindKeyboardUser() == -1) return;
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(console::sysapi::InputKeystroke));
  for (u32 user = 0; user < kUserCount; ++user) {
    if (!ReadKeystroke(user, record)) return;
  }
}

void KeystrokeReader::UpdateKeyboardInput(u32 reader) {
  if (KeyboardInputHandlerAt(reader)->element.inputState != 2) return;
  // Without the dialog owner nothing is read: the keys stay queued.
  if (*DialogOwnerInstance == 0) return;
  if (IsDialogOpen() != 0) {
    guest::CallVirtual<void>(reader, KeyboardInputHandler::kInactiveStepSlot);
    return;
  }
  const u32 editor = RunningEditor(reader);
  if (editor == 0) return;
  const s32 user = FindKeyboardUser();
  if (user == -1) return;
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(console::sysapi::InputKeystroke));
  for (u32 n = 0; n < kKeystrokesPerFrame && ReadKeystroke(static_cast<u32>(user), record); ++n) {
    // An earlier keystroke may have ended the entry.
    if (guest::View<KeyboardEditor>(editor)->line == 0) break;
    const console::sysapi::InputKeystroke k = *guest::View<console::sysapi::InputKeystroke>(record);
    const u16 flags = k.flags;
    if ((flags & 0x0001) != 0) {
      switch (static_cast<u16>(k.virtualKey)) {
        case kVkSpace:
          KeyboardEditor::InsertSpace(editor);
          break;
        case kVkReturn:
          KeyboardEditor::Commit(editor);
          break;
        case kVkBack:
          KeyboardEditor::DeleteCharacter(editor);
          break;
        case kVkEscape:
        case kVkCancel:
          KeyboardEditor::RequestCancel(editor);
          break;
        case kVkLeft:
          PlayInterfaceSound(kSoundTyped);
          KeyboardEditor::StepTextCursor(editor, 3);
          break;
        case kVkRight:
          KeyboardEditor::StepTextCursor(editor, 1);
          PlayInterfaceSound(kSoundTyped);
          break;
        case kVkUp:
        case kVkDown:
          PlayInterfaceSound(kSoundTyped);
          break;
        default:
          TypeCharacter(editor, k.unicode);
          break;
      }
    } else if ((flags & 0x0004) != 0) {
      TypeCharacter(editor, k.unicode);
    }
  }
}

void KeystrokeReader::TypeCharacter(u32 editor, u32 character) {
  if (guest::View<KeyboardEditor>(editor)->line == 0) return;
  u32 c = character & 0xFFFF;
  if (c == 0) return;
  if (c == 0x7E) {
    KeyboardEditor::InsertText(editor, TildeText.address());
    return;
  }
  if (c < 0x20 || c == 0x5C || c > 0x7D) return;
  const KeyboardEditor* e = guest::View<KeyboardEditor>(editor);
  const bool upper = (e->caseFlagA != 0) != (e->caseFlagB != 0);
  if (upper && c >= 'a' && c <= 'z') c -= 32;
  if (!upper && c >= 'A' && c <= 'Z') c += 32;
  guest::StackFrame frame;
  const u32 unit = frame.Alloc(2);
  const u32 text = frame.Alloc(4);
  guest::Store16(unit, static_cast<u16>(c));
  guest::Store32(text, 0);
  if (console::crt::WideCharToMultiByte(console::crt::kCodePageUtf8, 0, unit, 1, text, 4, 0, 0) <= 0) return;
  KeyboardEditor::FlashMatchingKey(editor, text);
  PlayInterfaceSound(kSoundTyped);
  KeyboardEditor::InsertText(editor, text);
}

namespace {
// The reader's fifth operation: queued keystrokes go, and the element starts over.
void ReaderOwnerOperationA(u32 reader) {
  KeystrokeReader::DiscardKeystrokes(reader);
  KeyboardInputHandler::OwnerOperationA(reader);
}
}  // namespace

GUEST_FUNCTION_AUTO(KeyboardInputHandler::DeletingDestructor);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::SavePositionStep);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::OwnerOperationA);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::OwnerOperationB);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::NotifyInputBit);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::OnSpace);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::OnCommit);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::OnPressSelectedKey);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::OnBack);
GUEST_FUNCTION_AUTO(KeyboardInputHandler::OnGridCursorMoved);
GUEST_FUNCTION_AUTO(KeystrokeReader::DeletingDestructor);
GUEST_FUNCTION_AUTO(KeystrokeReader::UpdateKeyboardInput);
GUEST_FUNCTION_AUTO(KeystrokeReader::BeginKeyboardInput);
GUEST_FUNCTION_AUTO(ReaderOwnerOperationA);

// Handlers by the framework's table: 0 (Y) space, 9 (Start) commit, 10 (A) press the selected
// key, 11 (B) back.
#define KEYBOARD_HANDLER_TABLE(Destructor, OperationA, ActiveStep, InactiveStep)                                   \
  {Destructor, KeyboardInputHandler::SavePositionStep, FrameworkElement::DispatchInput, FrameworkElement::DoNothing, \
   OperationA, KeyboardInputHandler::OwnerOperationB, KeyboardInputHandler::NotifyInputBit,                        \
   FrameworkElement::DoNothingWithCode, KeyboardInputHandler::OnSpace, FrameworkElement::DoNothing,                 \
   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,                          \
   FrameworkElement::DoNothing, FrameworkElement::DoNothing, FrameworkElement::DoNothing,                          \
   FrameworkElement::DoNothing, KeyboardInputHandler::OnCommit, KeyboardInputHandler::OnPressSelectedKey,          \
   KeyboardInputHandler::OnBack, KeyboardInputHandler::OnGridCursorMoved, FrameworkElement::Allow,                 \
   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow,             \
   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow,             \
   FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Allow, FrameworkElement::Refuse,            \
   ActiveStep, InactiveStep}

GUEST_CLASS_TABLE(KeyboardInputHandlerTable,
                  KEYBOARD_HANDLER_TABLE(KeyboardInputHandler::DeletingDestructor,
                                         KeyboardInputHandler::OwnerOperationA, FrameworkElement::DoNothing,
                                         FrameworkElement::DoNothing));
GUEST_CLASS_TABLE(KeystrokeReaderTable,
                  KEYBOARD_HANDLER_TABLE(KeystrokeReader::DeletingDestructor, ReaderOwnerOperationA,
                                         KeystrokeReader::UpdateKeyboardInput, KeystrokeReader::BeginKeyboardInput));

#undef KEYBOARD_HANDLER_TABLE

}  // namespace game
