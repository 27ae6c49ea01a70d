// Test support for the on-screen keyboard: the game's 48 heaps, the framework fixture (registry,
// four players, sound ids), a keyboard layout of 740 slot records in layout slot 0, a container in
// heap 1, a scripted keyboard on a chosen port, and the interface sounds read back from their log
// lines. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/core/framework_test_support.h"
#include "game/framework/slots/slot_table.h"
#include "game/input/keyboard_data.h"
#include "game/input/text_entry.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/system/input_system.h"
#include "testing/log_capture.h"

namespace game::text_entry_testing {

inline constexpr s32 kLayoutRecords = 740;

// A keyboard on one port whose keystrokes the test queues.
class ScriptedKeyboard final : public zix::system::IInputSystem {
 public:
  ScriptedKeyboard() : previous_(zix::system::ActiveInputSystem()) { zix::system::SetActiveInputSystem(this); }
  ~ScriptedKeyboard() override { zix::system::SetActiveInputSystem(previous_); }
  ScriptedKeyboard(const ScriptedKeyboard&) = delete;
  ScriptedKeyboard& operator=(const ScriptedKeyboard&) = delete;

  void AttachWindow(zix::ui::Window*) override {}
  void SetActiveCallback(std::function<bool()>) override {}
  u32 GetCapabilities(u32 user, u32, zix::system::InputCapabilities* capabilities) override {
    if (static_cast<s32>(user) != port) return zix::system::kInputNotConnected;
    capabilities->type = zix::system::kInputDeviceKeyboard;
    return zix::system::kInputSuccess;
  }
  u32 GetKeystroke(u32 user, u32, zix::system::Keystroke* keystroke) override {
    if (static_cast<s32>(user) != port) return zix::system::kInputNotConnected;
    if (queue.empty()) return zix::system::kInputEmpty;
    *keystroke = queue.front();
    queue.pop_front();
    return zix::system::kInputSuccess;
  }
  // A key going down: its virtual key and its character.
  void Down(u16 vk, u16 ch = 0) { queue.push_back({vk, ch, zix::system::kKeystrokeDown, 0, 0}); }
  void Type(const std::string& text) {
    for (char c : text) Down(static_cast<u16>(c >= 'a' && c <= 'z' ? c - 32 : c), static_cast<u16>(c));
  }

  s32 port = 0;  // -1: no keyboard anywhere
  std::deque<zix::system::Keystroke> queue;

 private:
  zix::system::IInputSystem* previous_;
};

class TextEntryTest : public framework_testing::FrameworkTest {
 protected:
  std::vector<s32> HeapSizes() const override {
    std::vector<s32> sizes(47, 64);
    sizes[0] = 1024;
    sizes[1] = 1024;
    return sizes;
  }
  u32 MaxHeaps() const override { return 48; }

  void SetUp() override {
    FrameworkTest::SetUp();
    MakeLayout();
  }
  void TearDown() override {
    if (container_ != 0) guest::CallVirtual<u32>(container_, 0, 1u);
    container_ = 0;
    *LayoutSlotOwnerInstance = 0;
    *DialogOwnerInstance = 0;
    FrameworkTest::TearDown();
  }

  // A layout of kLayoutRecords slots, its draw list built, in layout slot 0; every key face at its
  // rest scale.
  void MakeLayout() {
    layout_ = OperatorNew(sizeof(SlotTable));
    ASSERT_NE(layout_, 0u);
    SlotTable::Construct(layout_, 0);
    SlotTable* t = guest::View<SlotTable>(layout_);
    const u32 records = OperatorNewArray(kLayoutRecords * sizeof(SlotRecord));
    ASSERT_NE(records, 0u);
    for (u32 i = 0; i < kLayoutRecords * sizeof(SlotRecord); ++i) guest::Store8(records + i, 0);
    t->base.records = records;
    t->recordCount = kLayoutRecords;
    t->listBuilt = 1;
    for (u32 i = 0; i < kKeyCount; ++i) {
      const KeyTableEntry& k = (*KeyTable)[i];
      const bool special = k.code == kKeyDone || (k.code >= kKeyCursorLeft && k.code <= kKeyCursorRight);
      Slot(k.faceSlot)->scaleX = special ? 1.0f : 1.25f;
      Slot(k.faceSlot)->scaleY = special ? 1.0f : 1.25f;
      if (k.extraSlot >= 0) {
        Slot(k.extraSlot)->scaleX = 1.0f;
        Slot(k.extraSlot)->scaleY = 1.0f;
      }
    }
    owner_ = OperatorNew(sizeof(LayoutSlotOwner));
    ASSERT_NE(owner_, 0u);
    for (u32 i = 0; i < sizeof(LayoutSlotOwner); ++i) guest::Store8(owner_ + i, 0);
    guest::View<LayoutSlotOwner>(owner_)->layouts[0] = layout_;
    guest::View<LayoutSlotOwner>(owner_)->companions[0] = 0x1234;
    *LayoutSlotOwnerInstance = owner_;
  }
  // A dialog owner with no dialog open.
  void PlantDialogOwner() {
    dialogOwner_ = OperatorNew(2048);
    ASSERT_NE(dialogOwner_, 0u);
    for (u32 i = 0; i < 2048; ++i) guest::Store8(dialogOwner_ + i, 0);
    *DialogOwnerInstance = dialogOwner_;
  }
  void SetDialogOpen(bool open) { guest::Store32(dialogOwner_ + kDialogOwnerOpenWordOffset, open ? 1 : 0); }

  SlotRecord* Slot(s32 index) const {
    return guest::View<SlotRecord>(guest::View<SlotTable>(layout_)->base.records + index * sizeof(SlotRecord));
  }
  SlotRecord* KeySlot(s32 code, s32 SlotField) const {
    const KeyTableEntry& k = *guest::View<KeyTableEntry>(KeyboardEditor::FindKey(editor(), code));
    const s32 slots[] = {k.highlightSlot, k.normalSlot, k.faceSlot, k.extraSlot};
    return Slot(slots[SlotField]);
  }
  static constexpr s32 kHighlight = 0, kNormal = 1, kFace = 2, kExtra = 3;

  u32 MakeContainer(u32 heap = 1) {
    const u32 c = OperatorNew(sizeof(TextEntryContainer));
    EXPECT_NE(c, 0u);
    TextEntryContainer::Construct(c, heap);
    container_ = c;
    return c;
  }
  TextEntryContainer* C() const { return guest::View<TextEntryContainer>(container_); }
  u32 editor() const { return C()->editor; }
  u32 input() const { return C()->input; }
  KeyboardEditor* E() const { return guest::View<KeyboardEditor>(editor()); }
  KeyboardInputHandler* H() const { return guest::View<KeyboardInputHandler>(input()); }

  // Opens with the name screen's form: `bufferSize` bytes, `maxChars` characters.
  void Open(const std::string& initial = "", s32 bufferSize = 128, s32 maxChars = 22, u32 resultBuffer = 0,
            s32 player = 0) {
    const u32 text = Text(initial);
    TextEntryContainer::Open(container_, player, 1, initial.empty() ? 0 : text, resultBuffer, bufferSize, maxChars, 0);
  }
  // A text in scratch memory that lives as long as the test.
  u32 Text(const std::string& text) {
    const u32 a = system_data_testing::kScratch + 0x0040'0000 + scratchUsed_;
    for (size_t i = 0; i < text.size(); ++i) guest::Store8(a + static_cast<u32>(i), static_cast<u8>(text[i]));
    guest::Store8(a + static_cast<u32>(text.size()), 0);
    scratchUsed_ += static_cast<u32>(text.size()) + 16;
    return a;
  }
  std::string Line() const {
    const u32 line = E()->line;
    return line == 0 ? std::string("<none>") : std::string(console::crt::ConsoleString(line));
  }
  void SetLine(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) guest::Store8(E()->line + static_cast<u32>(i), static_cast<u8>(text[i]));
    guest::Store8(E()->line + static_cast<u32>(text.size()), 0);
  }

  // One frame: the input object's step, the editor's stage, the editor's draw.
  void Frame() {
    guest::CallVirtual<void>(input(), 1);
    guest::CallVirtual<void>(editor(), 1);
    guest::CallVirtual<void>(editor() + offsetof(KeyboardEditor, secondary), 1);
  }

  // The interface sounds played since the last ClearSounds.
  std::vector<s32> Sounds() const {
    std::vector<s32> ids;
    for (const std::string& m : log_.Messages("entity")) {
      if (m.rfind("Interface sound ", 0) == 0) ids.push_back(std::stoi(m.substr(16)));
    }
    ids.erase(ids.begin(), ids.begin() + static_cast<long>(std::min(soundsSeen_, ids.size())));
    return ids;
  }
  void ClearSounds() { soundsSeen_ += Sounds().size(); }

  testing_support::ScopedLogLevel debug_{"entity", spdlog::level::debug};
  testing_support::LogCapture log_;
  u32 container_ = 0;
  u32 layout_ = 0;
  u32 owner_ = 0;
  u32 dialogOwner_ = 0;
  u32 scratchUsed_ = 0;
  size_t soundsSeen_ = 0;
};

}  // namespace game::text_entry_testing
