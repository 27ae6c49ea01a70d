#include "game/input/text_entry.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

#include "game/core/heap_test_support.h"
#include "game/input/keyboard_data.h"
#include "game/input/text_entry_test_support.h"
#include "runtime/input/default_input_system.h"
#include "runtime/ui/sdl_input_source.h"
#include "runtime/ui/sdl_window.h"
#include "runtime/ui/sdl_windowed_app_context.h"

namespace game {
namespace {

using text_entry_testing::TextEntryTest;

// ---------------------------------------------------------------------------------------------
// Container and open.

TEST_F(TextEntryTest, DefaultParamsAreTheGamesDefaults) {
  guest::StackFrame frame;
  const u32 params = frame.Alloc(sizeof(TextEntryParams));
  for (u32 i = 0; i < sizeof(TextEntryParams); ++i) guest::Store8(params + i, 0xEE);
  InitTextEntryParams(params);
  std::vector<u32> words;
  for (u32 i = 0; i < 11; ++i) words.push_back(guest::Load32(params + 4 * i));
  EXPECT_EQ(words, (std::vector<u32>{0, 1, 0, 0, 64, 21, 21, 1, 0, 1, 0}));
}

TEST_F(TextEntryTest, OpenOwnsItsResultBufferOrBorrowsTheCallers) {
  const u32 before = system_data_testing::NotAllocated(1);
  MakeContainer();
  const u32 constructed = system_data_testing::NotAllocated(1);
  EXPECT_EQ(TextEntryContainer::Poll(container_), 0);

  // The caller's buffer: nothing of the container's allocated beyond the line.
  const u32 callers = Text(std::string(127, 'z'));
  Open("", 128, 22, callers);
  EXPECT_EQ(C()->resultText, callers);
  EXPECT_EQ(C()->ownsResult, 0);
  const u32 withCallers = system_data_testing::NotAllocated(1);

  // None: bufferSize zeroed bytes in the container's heap, owned; a second open frees the first.
  Open("", 128, 22);
  EXPECT_EQ(C()->ownsResult, 1);
  ASSERT_NE(C()->resultText, 0u);
  for (u32 i = 0; i < 128; ++i) ASSERT_EQ(guest::Load8(C()->resultText + i), 0) << i;
  const u32 owned = system_data_testing::NotAllocated(1);
  EXPECT_GT(withCallers, owned);
  Open("", 128, 22);
  EXPECT_EQ(system_data_testing::NotAllocated(1), owned);
  EXPECT_NE(constructed, before);

  // The editor's destructor frees the owned buffer; the container's does not free it again.
  guest::CallVirtual<u32>(container_, 0, 1u);
  container_ = 0;
  EXPECT_EQ(system_data_testing::NotAllocated(1), before);
  EXPECT_TRUE(heap_testing::CheckHeap(1).empty());
}

TEST_F(TextEntryTest, OpenSelectsThePlayersAndPlaysItsSound) {
  MakeContainer();
  const struct {
    s32 player;
    u32 mask;
  } cases[] = {{-1, 0xFFFFFFFFu}, {2, 0x4u}, {0, 0x1u}};
  for (const auto& c : cases) {
    ClearSounds();
    KeyboardEditor::FlashKey(editor(), 5);
    Open("", 128, 22, 0, c.player);
    EXPECT_EQ(H()->element.playerMask, c.mask) << c.player;
    EXPECT_EQ(Sounds(), (std::vector<s32>{10000}));
    EXPECT_EQ(E()->flashKey, 0);
    EXPECT_EQ(H()->element.inputState, 0u);
  }
}

TEST_F(TextEntryTest, AnEntryWithoutItsPartsIsRefusedAndPollsCancelled) {
  MakeContainer();
  guest::CallVirtual<u32>(C()->input, 0, 1u);
  C()->input = 0;
  Open("abc");
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(E()->line, 0u);
  EXPECT_EQ(TextEntryContainer::Poll(container_), 2);
}

// ---------------------------------------------------------------------------------------------
// The text line.

TEST_F(TextEntryTest, CharByteOffsetCountsCharactersOfAnyLength) {
  const u32 text = Text("a\xC3\xA9\xE2\x82\xAC" "b");
  const s32 expected[] = {0, 1, 3, 6, 7, 7};
  for (s32 n = 0; n < 6; ++n) EXPECT_EQ(CharByteOffset(text, n), expected[n]) << n;
  EXPECT_EQ(CharByteOffset(Text(""), 3), 0);
}

TEST_F(TextEntryTest, InsertionsKeepTheBufferAndCharacterLimits) {
  MakeContainer();
  const struct {
    s32 bufferSize, maxChars;
    std::string line;
    std::string insert;
    s32 result;
  } cases[] = {
      {128, 200, std::string(126, 'a'), "b", 0},  // 126 + 1 + 1 is not below 128
      {128, 200, std::string(125, 'a'), "b", 1},
      {128, 200, std::string(125, 'a'), "bc", 0},
      {128, 22, std::string(22, 'a'), "b", 0},
      {128, 22, std::string(21, 'a'), "b", 1},
      {128, 22, std::string(21, 'a'), "bc", 0},
      {128, 22, "", "", 0},
  };
  for (const auto& c : cases) {
    Open(c.line, c.bufferSize, c.maxChars);
    const s32 cursor = E()->textCursor;
    EXPECT_EQ(KeyboardEditor::InsertText(editor(), Text(c.insert)), c.result) << c.line.size() << c.insert;
    EXPECT_EQ(Line(), c.result != 0 ? c.line + c.insert : c.line);
    EXPECT_EQ(E()->textCursor, c.result != 0 ? cursor + static_cast<s32>(c.insert.size()) : cursor);
  }
}

TEST_F(TextEntryTest, TheCursorStaysWithinTheTextAndTheLimit) {
  MakeContainer();
  Open(std::string(22, 'a'));
  EXPECT_EQ(E()->textCursor, 22);
  for (s32 p : {-1, 23}) {
    KeyboardEditor::SetTextCursor(editor(), p);
    EXPECT_EQ(E()->textCursor, 22) << p;
  }
  for (s32 p : {0, 11, 22}) {
    KeyboardEditor::SetTextCursor(editor(), p);
    EXPECT_EQ(E()->textCursor, p);
  }
  Open("abc");
  KeyboardEditor::SetTextCursor(editor(), 4);
  EXPECT_EQ(E()->textCursor, 3);
}

TEST_F(TextEntryTest, TheMarkerStandsUnderTheCursorOrAfterTheText) {
  MakeContainer();
  SlotRecord* field = Slot(kTextFieldSlot);
  field->positionX = 100.0f;
  field->positionY = 40.0f;
  field->scaleX = 2.0f;
  field->scaleY = 3.0f;
  SlotRecord* marker = Slot(kTextMarkerSlot);
  Open("ab");
  // The layout's slots carry no font: a character measures 1.0 and the field's text 0.0.
  const struct {
    s32 cursor;
    f32 x, width;
  } cases[] = {
      {2, 100.0f + *TextMarkerEndOffset, *TextMarkerEndWidth},
      {0, 100.0f + *TextFieldAnchor, 1.0f},
      {1, 100.0f + *TextFieldAnchor, 1.0f},
      {2, 100.0f + *TextMarkerEndOffset, *TextMarkerEndWidth},
  };
  for (const auto& c : cases) {
    KeyboardEditor::SetTextCursor(editor(), c.cursor);
    EXPECT_FLOAT_EQ(marker->positionX, c.x) << c.cursor;
    EXPECT_FLOAT_EQ(marker->width, c.width) << c.cursor;
    EXPECT_FLOAT_EQ(marker->positionY, 40.0f);
    EXPECT_FLOAT_EQ(marker->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(marker->scaleY, 3.0f);
  }
  // A position outside the text leaves the marker where it was.
  marker->positionX = -7.0f;
  KeyboardEditor::SetTextCursor(editor(), 3);
  EXPECT_EQ(E()->textCursor, 2);
  EXPECT_FLOAT_EQ(marker->positionX, -7.0f);
}

TEST_F(TextEntryTest, PreparationBuildsTheDrawListBeforeTheKeyboardShows) {
  MakeContainer();
  Open("ab");
  SlotTable* t = guest::View<SlotTable>(layout_);
  t->listBuilt = 0;
  E()->staged.stage = 0;
  KeyboardEditor::Prepare(editor());
  EXPECT_EQ(t->listBuilt, 1u);
  EXPECT_EQ(E()->staged.stage, 0u);
  KeyboardEditor::Prepare(editor());
  EXPECT_EQ(E()->staged.stage, 1u);

  // Without a layout the editor neither prepares nor draws, and its text field is not touched.
  E()->layout = 0;
  E()->staged.stage = 0;
  KeyboardEditor::Prepare(editor());
  EXPECT_EQ(E()->staged.stage, 0u);
  E()->staged.stage = 2;
  Slot(kTextFieldSlot)->text = 0;
  KeyboardEditor::Draw(editor() + offsetof(KeyboardEditor, secondary));
  EXPECT_EQ(Slot(kTextFieldSlot)->text, 0u);
}

TEST_F(TextEntryTest, EditingInTheMiddleKeepsTheTail) {
  MakeContainer();
  Open("abcd");
  KeyboardEditor::SetTextCursor(editor(), 2);
  EXPECT_EQ(KeyboardEditor::InsertText(editor(), Text("X\xC3\xA9")), 1);
  EXPECT_EQ(Line(), "abX\xC3\xA9" "cd");
  EXPECT_EQ(E()->textCursor, 4);
  EXPECT_EQ(KeyboardEditor::DeleteAtCursor(editor(), 1), 1);
  EXPECT_EQ(Line(), "abXcd");
  EXPECT_EQ(E()->textCursor, 3);
  EXPECT_EQ(KeyboardEditor::DeleteAtCursor(editor(), 0), 1);
  EXPECT_EQ(Line(), "abXd");

  // Backspace at 0 deletes the first character; forward delete at the end removes nothing.
  KeyboardEditor::SetTextCursor(editor(), 0);
  EXPECT_EQ(KeyboardEditor::DeleteAtCursor(editor(), 1), 1);
  EXPECT_EQ(Line(), "bXd");
  KeyboardEditor::SetTextCursor(editor(), 3);
  EXPECT_EQ(KeyboardEditor::DeleteAtCursor(editor(), 0), 1);
  EXPECT_EQ(Line(), "bXd");
  Open("");
  EXPECT_EQ(KeyboardEditor::DeleteAtCursor(editor(), 1), 0);
  EXPECT_EQ(KeyboardEditor::IsTextEmpty(editor()), 1);
}

TEST_F(TextEntryTest, TheFirstInsertionCanReplaceTheShownText) {
  MakeContainer();
  Open("hello");
  C()->clearOnFirstInsert = 1;
  EXPECT_EQ(KeyboardEditor::InsertText(editor(), Text("X")), 1);
  EXPECT_EQ(Line(), "X");
  EXPECT_EQ(E()->textCursor, 1);
  EXPECT_EQ(C()->clearOnFirstInsert, 0);
  EXPECT_EQ(C()->untouched, 0);
}

// Saved names can be longer than the line: they are cut at a character boundary, keeping the
// terminator and the spare byte.
TEST_F(TextEntryTest, ALongInitialTextIsCutAtACharacterBoundary) {
  MakeContainer();
  Open("a\xC3\xA9\xE2\x82\xAC" "bcdef", 8, 22);
  EXPECT_EQ(Line(), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(E()->textCursor, 3);
  EXPECT_EQ(KeyboardEditor::InsertText(editor(), Text("b")), 0);
}

// ---------------------------------------------------------------------------------------------
// Key cursor and press effect.

TEST_F(TextEntryTest, TheKeyCursorSkipsTheCellsOfTheKeyItRestsOn) {
  MakeContainer();
  Open("");
  const struct {
    s32 fromRow, fromColumn, toRow, toColumn;
    s32 row, column, key;
  } cases[] = {
      {3, 5, 3, 6, 3, 6, kKeyCursorRight},   // the space key spans columns 3-5
      {3, 3, 3, 4, 3, 6, kKeyCursorRight},
      {3, 5, 3, 4, 3, 2, kKeyCursorLeft},
      {0, 12, 1, 12, 2, 12, kKeyDone},       // delete spans rows 0-1
      {1, 12, 0, 12, 2, 12, kKeyDone},       // past the top row: row 2
      {2, 12, 3, 12, 0, 12, kKeyDelete},     // past row 3: row 0
      {2, 12, 2, 13, 2, 0, 24},              // done spans columns 12-13: on to 'W'
      {0, 0, 0, 1, 0, 1, 2},
  };
  for (const auto& c : cases) {
    E()->cursorRow = static_cast<s8>(c.fromRow);
    E()->cursorColumn = static_cast<s8>(c.fromColumn);
    KeyboardEditor::MoveKeyCursor(editor(), c.toRow, c.toColumn);
    EXPECT_EQ(E()->cursorRow, c.row) << c.fromRow << "," << c.fromColumn << " -> " << c.toRow << "," << c.toColumn;
    EXPECT_EQ(E()->cursorColumn, c.column) << c.fromRow << "," << c.fromColumn;
    EXPECT_EQ(E()->selectedKey, c.key);
    EXPECT_EQ(KeySlot(c.key, kHighlight)->hidden, 0u);
    EXPECT_EQ(KeySlot(c.key, kNormal)->hidden, 1u);
  }
  // Reselecting the selected key keeps it highlighted.
  KeyboardEditor::SelectKey(editor(), E()->selectedKey);
  EXPECT_EQ(KeySlot(E()->selectedKey, kHighlight)->hidden, 0u);
  EXPECT_EQ(KeySlot(E()->selectedKey, kNormal)->hidden, 1u);
}

// A row of one key would make the search go round for ever: it stops after a full turn.
TEST_F(TextEntryTest, ASearchWithoutAnotherKeyStopsAfterAFullTurn) {
  MakeContainer();
  Open("");
  for (s32 c = 0; c < kKeyGridColumns; ++c) guest::Store32(KeyGrid.address() + 4 * (kKeyGridColumns + c), 5);
  E()->cursorRow = 1;
  E()->cursorColumn = 4;
  KeyboardEditor::MoveKeyCursor(editor(), 1, 5);
  EXPECT_EQ(E()->cursorRow, 1);
  EXPECT_EQ(E()->cursorColumn, 4);
  EXPECT_EQ(E()->selectedKey, 5);
}

TEST_F(TextEntryTest, APressPopsTheKeyFaceForFourFrames) {
  MakeContainer();
  Open("");
  const struct {
    s32 key;
    f32 rest, popped, extraPopped;
  } cases[] = {{1, 1.25f, 1.5625f, 0.0f}, {kKeyDelete, 1.0f, 1.25f, 1.25f}};
  for (const auto& c : cases) {
    KeyboardEditor::FlashKey(editor(), c.key);
    KeyboardEditor::FlashKey(editor(), 7);  // a second action keeps the first key
    for (int frame = 1; frame <= 4; ++frame) {
      KeyboardEditor::UpdateKeyFlash(editor());
      EXPECT_EQ(static_cast<f32>(KeySlot(c.key, kFace)->scaleY), c.popped) << c.key << " frame " << frame;
      EXPECT_EQ(E()->flashKey, c.key);
      if (c.extraPopped != 0.0f) {
        EXPECT_EQ(static_cast<f32>(KeySlot(c.key, kExtra)->scaleX), c.extraPopped);
      }
    }
    KeyboardEditor::UpdateKeyFlash(editor());
    EXPECT_EQ(static_cast<f32>(KeySlot(c.key, kFace)->scaleX), c.rest) << c.key;
    EXPECT_EQ(E()->flashKey, 0);
  }
  // Cancelling puts a special key's face back to its own rest scale.
  KeyboardEditor::FlashKey(editor(), kKeyDone);
  KeyboardEditor::UpdateKeyFlash(editor());
  KeyboardEditor::CancelKeyFlash(editor());
  EXPECT_EQ(static_cast<f32>(KeySlot(kKeyDone, kFace)->scaleY), 1.0f);
  EXPECT_EQ(E()->flashKey, 0);
}

// ---------------------------------------------------------------------------------------------
// The course of an entry.

TEST_F(TextEntryTest, BeginPlacesBothCursorsAndLabelsTheKeys) {
  MakeContainer();
  Open("h\xC3\xA9llo");
  EXPECT_EQ(E()->textCursor, 5);
  EXPECT_EQ(E()->cursorRow, 0);
  EXPECT_EQ(E()->cursorColumn, 0);
  EXPECT_EQ(E()->selectedKey, 1);
  EXPECT_EQ(KeySlot(1, kHighlight)->hidden, 0u);
  EXPECT_EQ(KeySlot(40, kHighlight)->hidden, 1u);
  EXPECT_EQ(Slot(kTextFieldSlot)->text, E()->line);
  EXPECT_EQ(std::string(console::crt::ConsoleString(KeySlot(2, kFace)->text)), "B");
  EXPECT_EQ(KeySlot(2, kFace)->textStyle[0], 5);
  EXPECT_EQ(KeySlot(kKeySpace, kFace)->text, editor() + offsetof(KeyboardEditor, specialLabels));
}

TEST_F(TextEntryTest, CommittingAcceptsCancelsOrIgnores) {
  const struct {
    std::string text;
    s32 commitMode;
    std::vector<s32> sounds;
    s32 poll;
  } cases[] = {
      {"abc", 0, {10000}, 1},
      {"   ", 0, {10001}, 2},
      {"   ", 1, {10000}, 1},
      {"", 2, {10000}, 1},
      {"", 0, {}, 0},  // the default text cannot be committed
      {"", 1, {}, 0},
  };
  for (const auto& c : cases) {
    MakeContainer();
    guest::StackFrame frame;
    const u32 params = frame.Alloc(sizeof(TextEntryParams));
    InitTextEntryParams(params);
    guest::View<TextEntryParams>(params)->initialText = c.text.empty() ? 0 : Text(c.text);
    guest::View<TextEntryParams>(params)->bufferSize = 128;
    guest::View<TextEntryParams>(params)->commitMode = c.commitMode;
    TextEntryContainer::OpenWithParams(container_, params);
    ClearSounds();
    KeyboardEditor::Commit(editor());
    EXPECT_EQ(Sounds(), c.sounds) << "'" << c.text << "' mode " << c.commitMode;
    if (c.poll != 0) {
      EXPECT_EQ(std::string(console::crt::ConsoleString(C()->resultText)), c.text);
      EXPECT_EQ(E()->line, 0u);
      EXPECT_EQ(TextEntryContainer::Poll(container_), 0);
      Frame();
      EXPECT_EQ(TextEntryContainer::Poll(container_), 0);
      Frame();
    } else {
      EXPECT_NE(E()->line, 0u);
    }
    EXPECT_EQ(TextEntryContainer::Poll(container_), c.poll) << "'" << c.text << "' mode " << c.commitMode;
    guest::CallVirtual<u32>(container_, 0, 1u);
    container_ = 0;
  }
}

TEST_F(TextEntryTest, AnAcceptedEntryFlashesDoneAndCanOpenAgain) {
  MakeContainer();
  Open("abc");
  KeyboardEditor::Commit(editor());
  EXPECT_EQ(E()->flashKey, 0);  // the close cancels the effect it started
  Frame();
  Frame();
  EXPECT_EQ(TextEntryContainer::Poll(container_), 1);
  // A second accept after the close changes nothing.
  KeyboardEditor::Cancel(editor());
  EXPECT_EQ(TextEntryContainer::Poll(container_), 1);
  Open("xy");
  EXPECT_EQ(TextEntryContainer::Poll(container_), 0);
  EXPECT_EQ(E()->staged.stage, 1u);
  EXPECT_EQ(Line(), "xy");
}

// ---------------------------------------------------------------------------------------------
// Key actions.

TEST_F(TextEntryTest, KeyActionsAnswerWithTheirSounds) {
  MakeContainer();
  Open("");
  ClearSounds();
  KeyboardEditor::PressKey(editor(), kKeyDelete);
  EXPECT_EQ(Sounds(), (std::vector<s32>{10001}));
  EXPECT_EQ(E()->flashKey, kKeyDelete);
  EXPECT_EQ(Line(), "");
  EXPECT_EQ(E()->textCursor, 0);

  Open(std::string(22, 'A'));
  ClearSounds();
  KeyboardEditor::PressKey(editor(), 2);
  KeyboardEditor::PressKey(editor(), kKeyCursorLeft);
  EXPECT_EQ(Sounds(), (std::vector<s32>{10002, 10004}));
  EXPECT_EQ(Line(), std::string(22, 'A'));
  EXPECT_EQ(E()->textCursor, 21);

  ClearSounds();
  KeyboardEditor::PressKey(editor(), kKeyDone);
  EXPECT_EQ(Sounds(), (std::vector<s32>{10000, 10002}));
  EXPECT_EQ(std::string(console::crt::ConsoleString(C()->resultText)), std::string(22, 'A'));
}

TEST_F(TextEntryTest, KeysTypeTheirLabelsAndActionsNeedARunningEntry) {
  MakeContainer();
  // Nothing runs yet: nothing is written and nothing sounds.
  KeyboardEditor::PressKey(editor(), 2);
  KeyboardEditor::DeleteCharacter(editor());
  KeyboardEditor::StepTextCursor(editor(), 1);
  KeystrokeReader::TypeCharacter(editor(), 'a');
  EXPECT_TRUE(Sounds().empty());
  Open("");
  for (s32 code : {2, 13, 38, 40, 0, 99, -1}) KeyboardEditor::PressKey(editor(), code);
  EXPECT_EQ(Line(), "BL- ");
  KeyboardEditor::StepTextCursor(editor(), 3);
  EXPECT_EQ(E()->textCursor, 3);
  C()->untouched = 1;
  KeyboardEditor::StepTextCursor(editor(), 2);
  EXPECT_EQ(E()->textCursor, 3);
  EXPECT_EQ(C()->untouched, 0);
}

TEST_F(TextEntryTest, TheInputStepFadesTheMarkerAndTheSelectedKey) {
  MakeContainer();
  Open("");
  const u32 tweens = editor() + offsetof(KeyboardEditor, tweens);
  E()->tweens.records[0].current = 0.25f;
  E()->tweens.records[1].current = 0.75f;
  KeyboardEditor::UpdateInput(editor());
  EXPECT_EQ(static_cast<f32>(Slot(kTextMarkerSlot)->alphaOverride), TweenArray::GetValue(tweens, 1));
  EXPECT_EQ(static_cast<f32>(KeySlot(1, kNormal)->alphaOverride), 0.25f);
}

// ---------------------------------------------------------------------------------------------
// The input object.

TEST_F(TextEntryTest, TypedLettersFollowTheCaseFlags) {
  MakeContainer();
  const struct {
    s32 a, b;
    std::string expected;
  } cases[] = {{0, 0, "aa"}, {1, 0, "AA"}, {0, 1, "AA"}, {1, 1, "aa"}};
  for (const auto& c : cases) {
    Open("");
    E()->caseFlagA = c.a;
    E()->caseFlagB = c.b;
    KeystrokeReader::TypeCharacter(editor(), 'a');
    KeystrokeReader::TypeCharacter(editor(), 'A');
    EXPECT_EQ(Line(), c.expected) << c.a << c.b;
  }
  Open("");
  E()->caseFlagA = 1;
  E()->caseFlagB = 0;
  ClearSounds();
  for (u32 ch : {0x5Cu, 0x7Fu, 0x1Fu, 0xE9u, 0u}) KeystrokeReader::TypeCharacter(editor(), ch);
  EXPECT_EQ(Line(), "");
  KeystrokeReader::TypeCharacter(editor(), '~');
  EXPECT_EQ(Line(), "-");
  EXPECT_EQ(E()->flashKey, 0);
  EXPECT_TRUE(Sounds().empty());
  // A typed character flashes the key of the label it matches.
  KeystrokeReader::TypeCharacter(editor(), 'c');
  EXPECT_EQ(E()->flashKey, 3);
  EXPECT_EQ(Sounds(), (std::vector<s32>{10004}));
}

TEST_F(TextEntryTest, TheReaderTakesOnlyKeysTypedWhileItListens) {
  text_entry_testing::ScriptedKeyboard keyboard;
  MakeContainer();
  keyboard.Type("x");
  Open("");
  Frame();  // drains the queue
  Frame();  // the element starts listening
  EXPECT_TRUE(keyboard.queue.empty());
  // Without a dialog owner nothing is read: the keys wait.
  keyboard.Type("ab");
  Frame();
  EXPECT_EQ(keyboard.queue.size(), 2u);
  EXPECT_EQ(Line(), "");
  PlantDialogOwner();
  Frame();
  EXPECT_EQ(Line(), "AB");
  // While a dialog is open typed keys are thrown away.
  SetDialogOpen(true);
  keyboard.Type("cd");
  Frame();
  EXPECT_TRUE(keyboard.queue.empty());
  SetDialogOpen(false);
  Frame();
  Frame();
  keyboard.Type("e");
  keyboard.Down(0x08);
  keyboard.Down(0x25);
  keyboard.Type("f");
  Frame();
  EXPECT_EQ(Line(), "AFB");
}

TEST_F(TextEntryTest, HeldButtonsRepeatDeleteAfterTheirThreshold) {
  MakeContainer();
  Open(std::string(20, 'A'));
  H()->element.held = 0x20;
  for (int i = 0; i < 100; ++i) KeyboardInputHandler::UpdateHoldRepeat(input());
  EXPECT_EQ(Line().size(), 20u);
  KeyboardInputHandler::UpdateHoldRepeat(input());
  KeyboardInputHandler::UpdateHoldRepeat(input());
  EXPECT_EQ(Line().size(), 18u);
  H()->element.held = 0;
  KeyboardInputHandler::UpdateHoldRepeat(input());
  EXPECT_EQ(H()->buttonHoldFrames, 0);

  // A on the delete key likewise; another key resets the count.
  KeyboardEditor::SelectKey(editor(), kKeyDelete);
  H()->element.held = 0x10;
  for (int i = 0; i < 100; ++i) KeyboardInputHandler::UpdateHoldRepeat(input());
  KeyboardEditor::SelectKey(editor(), 2);
  KeyboardInputHandler::UpdateHoldRepeat(input());
  EXPECT_EQ(H()->keyHoldFrames, 0);
  KeyboardEditor::SelectKey(editor(), kKeyDelete);
  for (int i = 0; i < 100; ++i) KeyboardInputHandler::UpdateHoldRepeat(input());
  EXPECT_EQ(Line().size(), 18u);
  KeyboardInputHandler::UpdateHoldRepeat(input());
  EXPECT_EQ(Line().size(), 17u);
}

TEST_F(TextEntryTest, AShoulderPressStepsTheTextCursorOnce) {
  MakeContainer();
  Open("abcd");
  H()->element.pressed = 0x100;
  H()->element.held = 0x100;
  KeyboardInputHandler::HandleCursorStepButtons(input());
  H()->element.pressed = 0;
  for (int i = 0; i < 5; ++i) KeyboardInputHandler::HandleCursorStepButtons(input());
  EXPECT_EQ(E()->textCursor, 3);
  EXPECT_EQ(E()->flashKey, kKeyCursorLeft);
}

TEST_F(TextEntryTest, BackDeletesOrCancelsAnEmptyText) {
  MakeContainer();
  Open("ab");
  KeyboardInputHandler::OnBack(input());
  EXPECT_EQ(Line(), "a");
  KeyboardInputHandler::OnBack(input());
  ClearSounds();
  KeyboardInputHandler::OnBack(input());
  EXPECT_EQ(Sounds(), (std::vector<s32>{10001}));
  Frame();
  Frame();
  EXPECT_EQ(TextEntryContainer::Poll(container_), 2);
}

TEST_F(TextEntryTest, TheRightStickStepsTheTextCursorNotTheKeys) {
  MakeContainer();
  Open("ab");
  KeyboardEditor::SetTextCursor(editor(), 0);
  const struct {
    u32 held;
    std::vector<s32> sounds;
  } cases[] = {{0x800000, {10004}}, {0x100000, {}}};
  for (const auto& c : cases) {
    H()->savedColumn = 0;
    H()->savedRow = 0;
    H()->element.cursorB.position = 1;
    H()->element.held = c.held;
    ClearSounds();
    KeyboardInputHandler::OnGridCursorMoved(input());
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_EQ(E()->textCursor, 0);
    EXPECT_EQ(H()->element.cursorB.position, 0);
    EXPECT_EQ(E()->selectedKey, 1);
  }
  // A grid move onto the second cell of the done key goes on to the next key.
  H()->element.held = 0;
  E()->cursorRow = 2;
  E()->cursorColumn = 12;
  H()->element.cursorA.position = 2;
  H()->element.cursorB.position = 13;
  ClearSounds();
  KeyboardInputHandler::OnGridCursorMoved(input());
  EXPECT_EQ(Sounds(), (std::vector<s32>{10003}));
  EXPECT_EQ(H()->element.cursorB.position, 0);
  EXPECT_EQ(E()->selectedKey, 24);
}

TEST_F(TextEntryTest, PressingAKeyGivesNoFrameworkCue) {
  MakeContainer();
  H()->element.cueMask = 0xFFFFFFFF;
  KeyboardInputHandler::NotifyInputBit(input(), 0x10);
  EXPECT_TRUE(framework_testing::PlayedSounds().empty());
  KeyboardInputHandler::NotifyInputBit(input(), 0x20);
  EXPECT_EQ(framework_testing::PlayedSounds().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// End to end with the pad.

TEST_F(TextEntryTest, ThePadTypesAKeyAndCommits) {
  MakeContainer();
  PlantDialogOwner();
  Open("");
  auto press = [this](u32 channel) {
    for (u32 p = 0; p < 4; ++p) {
      State(p)->pressed = 0;
      State(p)->repeated = 0;
      State(p)->held = 0;
    }
    if (channel < 32) {
      State(0)->pressed = 1u << channel;
      State(0)->repeated = 1u << channel;
      State(0)->held = 1u << channel;
    }
    Frame();
  };
  press(99);
  press(99);
  press(kDpadRight);
  EXPECT_EQ(E()->selectedKey, 2);
  press(kButtonA);
  EXPECT_EQ(Line(), "B");
  press(kStart);
  press(99);
  press(99);
  EXPECT_EQ(TextEntryContainer::Poll(container_), 1);
  EXPECT_EQ(std::string(console::crt::ConsoleString(C()->resultText)), "B");
}

// The window's keys as the platform delivers them: SDL events through the input source into the
// runtime's input system, read by the keystroke reader.
TEST_F(TextEntryTest, KeysTypedThroughTheWindowEndTheEntry) {
  zix::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  std::unique_ptr<zix::ui::SDLWindow> window = zix::ui::SDLWindow::Create(context, "entry", 320, 200);
  ASSERT_NE(window, nullptr);
  zix::input::DefaultInputSystem input{zix::input::KeyboardMap{}};
  zix::system::IInputSystem* previous = zix::system::ActiveInputSystem();
  zix::system::SetActiveInputSystem(&input);
  auto source = std::make_unique<zix::ui::SDLInputSource>(context, *window, input);
  auto pump = [&context] {
    SDL_Event event;
    while (SDL_PollEvent(&event)) context.DispatchEvent(event);
  };
  auto key = [](SDL_Scancode code, const char* text) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
    if (text != nullptr) {
      SDL_Event typed{};
      typed.type = SDL_TEXTINPUT;
      std::strncpy(typed.text.text, text, sizeof(typed.text.text) - 1);
      SDL_PushEvent(&typed);
    }
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
  };
  pump();

  MakeContainer();
  PlantDialogOwner();
  Open("");
  Frame();
  Frame();
  key(SDL_SCANCODE_A, "a");
  key(SDL_SCANCODE_B, "b");
  key(SDL_SCANCODE_BACKSPACE, nullptr);
  key(SDL_SCANCODE_C, "c");
  key(SDL_SCANCODE_RETURN, nullptr);
  pump();
  s32 poll = 0;
  for (int frame = 0; frame < 10 && poll == 0; ++frame) {
    Frame();
    poll = TextEntryContainer::Poll(container_);
  }
  EXPECT_EQ(poll, 1);
  EXPECT_EQ(std::string(console::crt::ConsoleString(C()->resultText)), "AC");

  source.reset();
  zix::system::SetActiveInputSystem(previous);
}

}  // namespace
}  // namespace game
