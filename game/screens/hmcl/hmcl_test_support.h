// Test support for the HMCl component and its display elements: the element draw fixture with an
// object registry, a planted component host (its component list and a text holder of one font
// whose glyphs have known widths), the shared screen layout with the slots and elements the
// elements use, localized texts, the global sub-object owner, and a frame of the registry.
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/core/object_registry.h"
#include "game/flow/hmcl.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/core/framework_hold_word.h"
#include "game/framework/draw/element_draw_test_support.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/system/async_request.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"
#include "tools/system_data_images.h"

namespace game::hmcl_testing {

// The glyph widths of the host's font: every letter 10 wide, 'i' 1 and 'W' 100, so that a text's
// width tells its letters.
inline constexpr s16 kLetterWidth = 10;
inline constexpr s16 kNarrowWidth = 1;
inline constexpr s16 kWideWidth = 100;
inline constexpr s16 kGlyphHeight = 16;

// The shared layout: records 0..57 unused, 58 the message frame (a quad), 59 the message text, 60
// the bar frame's quad (the group of element 205), 61 the instance of element 205 in element 365.
inline constexpr s32 kLayoutTypeCount = 367;
inline constexpr s32 kQuadType = 0;
inline constexpr s32 kTextType = 1;
inline constexpr s32 kBarFrameRecord = 60;

// A component host with an empty component list (and no text holder), published.
inline u32 PlantComponentHost() {
  const u32 host = OperatorNew(0x100);
  std::memset(guest::HostAddress(host), 0, 0x100);
  TaggedNode::Reinit(host + kComponentHostListOffset, host);
  *ComponentHostInstance = host;
  return host;
}

// `strings` ({id, text}) in the localized string table, made when there is none.
inline void PlantLocalizedStrings(std::vector<sample_data::StringSpec> strings) {
  // The archive is searched by id: its texts in id order.
  std::sort(strings.begin(), strings.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  if (*LocalizedStringTablePtr == 0) CreateLocalizedStringTable();
  const testing_support::Bytes bytes =
      testing_support::PackBuilder().Add(0, sample_data::StringArchiveEntry(strings)).Build();
  const u32 data = AllocateHeapBlock(static_cast<u32>(bytes.size()), 0);
  guest::WriteBytes(data, bytes.data(), bytes.size());
  guest::CallVirtual<s32>(*LocalizedStringTablePtr, AsyncRequest::kOnDataSlot, data, static_cast<u32>(bytes.size()));
  FreeHeapBlock(data, 0);
}

// The HMCl component as the game flow makes it, in a planted host, for the tests of screens that
// talk to it (they bring the object registry); both go at the end of the scope.
class ScopedHmclComponent {
 public:
  ScopedHmclComponent() {
    PlantComponentHost();
    CreateHmclComponent(0, 4, 85, 19, 86, 1);
    component_ = GetHmclComponent();
  }
  ~ScopedHmclComponent() {
    DestroyHmclComponent();
    *ComponentHostInstance = 0;
  }
  ScopedHmclComponent(const ScopedHmclComponent&) = delete;
  ScopedHmclComponent& operator=(const ScopedHmclComponent&) = delete;

  const HmclMessageLine* MessageLine() const {
    return HmclMessageLineAt(component_ + offsetof(HmclComponent, textLayer));
  }
  std::string MessageText() const { return MessageLine()->currentText; }

 private:
  u32 component_ = 0;
};

class HmclTest : public draw_testing::ElementDrawTest {
 public:
  static u32 Text(const std::string& text) {
    const u32 address = OperatorNewArray(static_cast<u32>(text.size()) + 1);
    std::memcpy(guest::HostAddress(address), text.c_str(), text.size() + 1);
    return address;
  }
  static std::string At(u32 address) { return std::string(reinterpret_cast<const char*>(guest::HostAddress(address))); }

 protected:
  void SetUp() override {
    ElementDrawTest::SetUp();
    CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, kSecondRenderTableCount, 0);
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(128, 128, 64, 64, 4);
  }
  void TearDown() override {
    DestroyHmclComponent();
    *ComponentHostInstance = 0;
    *LayoutSlotOwnerInstance = 0;
    *DialogOwnerInstance = 0;
    *GlobalSubObjectOwnerInstance = 0;
    *FrameworkHoldWord = 0;
    if (*LocalizedStringTablePtr != 0) DestroyLocalizedStringTable();
    DestroyObjectRegistry();
    ElementDrawTest::TearDown();
  }

  // ---- The host.
  u32 PlantHost() {
    host_ = PlantComponentHost();
    return host_;
  }
  // The host with its text holder: a set of one font of the widths above.
  void PlantTextHolder() {
    if (host_ == 0) PlantHost();
    guest::Store32(host_ + kComponentHostTextHolderOffset, MakeFontSet());
  }
  static u32 MakeFontSet() {
    std::vector<u16> codes = {' ', '*', '.'};
    for (u16 c = '0'; c <= '9'; ++c) codes.push_back(c);
    for (u16 c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
    for (u16 c = 'a'; c <= 'z'; ++c) codes.push_back(c);
    std::vector<sample_data::FontGlyphSpec> glyphs;
    for (size_t i = 0; i < codes.size(); ++i) {
      const s16 width = codes[i] == 'W' ? kWideWidth : (codes[i] == 'i' ? kNarrowWidth : kLetterWidth);
      glyphs.push_back({codes[i], static_cast<s16>(2 * i), 0, width, kGlyphHeight});
    }
    return ElementDrawTest::MakeFontSet(glyphs);
  }
  static u32 HostRecord() { return GetHostTextRecord(0); }

  // ---- The component as the game flow makes it.
  u32 MakeComponent(u32 withSelection = 1) {
    if (host_ == 0) PlantHost();
    CreateHmclComponent(0, 4, 85, 19, 86, withSelection);
    return GetHmclComponent();
  }
  static HmclComponent* C(u32 component) { return HmclComponentAt(component); }
  static u32 Bar(u32 component) { return component + offsetof(HmclComponent, valueLayer); }
  static u32 Line(u32 component) { return component + offsetof(HmclComponent, textLayer); }
  static u32 List(u32 component) { return C(component)->selectionLayer; }

  // ---- Texts: `strings` ({id, text}) in the localized string table.
  static void PlantStrings(const std::vector<sample_data::StringSpec>& strings) { PlantLocalizedStrings(strings); }
  // ---- The shared layout in layout slot 0.
  u32 PlantSharedLayout() {
    std::vector<draw_testing::TypeSpec> types(kLayoutTypeCount, draw_testing::TypeSpec{0, 0});
    for (s32 i = 0; i < kLayoutTypeCount; ++i) types[i].id = static_cast<u32>(i);
    types[kQuadType] = {0, kSlotKindQuad};
    types[kTextType] = {1, kSlotKindText};
    types[kBarFrameFadeElement] = {static_cast<u32>(kBarFrameFadeElement), kSlotKindGroup, 2};
    types[kBarFrameElement] = {static_cast<u32>(kBarFrameElement), kSlotKindTopGroup, 3};
    types[kMessageLineElement] = {static_cast<u32>(kMessageLineElement), kSlotKindTopGroup, 1};
    layout_ = MakeTable(types, {58, 2, 1, 1});
    Place(Rec(layout_, kMessageFrameSlot), kQuadType, 640, 600, 1000, 30);
    Place(Rec(layout_, kMessageTextSlot), kTextType, 160, 590, 0, 0);
    Place(Rec(layout_, kBarFrameRecord), kQuadType, 640, 680, 1200, 40);
    Place(Rec(layout_, kBarFrameRecord + 1), kBarFrameFadeElement, 0, 0, 0, 0);
    BuildElementDrawList(layout_, 0, 0);
    const u32 owner = OperatorNew(sizeof(LayoutSlotOwner));
    std::memset(guest::HostAddress(owner), 0, sizeof(LayoutSlotOwner));
    guest::View<LayoutSlotOwner>(owner)->layouts[0] = layout_;
    *LayoutSlotOwnerInstance = owner;
    return layout_;
  }
  // The layout's text slots draw with the host's font (binding 0).
  void BindLayoutFont() {
    Tab(layout_)->sourceObjects[0] = GetHostTextHolder();
    Tab(layout_)->sourceEntries[0] = 0;
  }

  // ---- Singletons the draws wait for.
  void PlantSubObjectOwner() {
    const u32 owner = OperatorNew(sizeof(GlobalSubObjectOwner));
    std::memset(guest::HostAddress(owner), 0, sizeof(GlobalSubObjectOwner));
    *GlobalSubObjectOwnerInstance = owner;
  }
  // A dialog owner whose open word is `open`.
  void PlantDialogOwner(u32 open) {
    const u32 owner = OperatorNew(kDialogOwnerOpenWordOffset + 4);
    std::memset(guest::HostAddress(owner), 0, kDialogOwnerOpenWordOffset + 4);
    guest::Store32(owner + kDialogOwnerOpenWordOffset, open);
    *DialogOwnerInstance = owner;
  }

  // One pass of the object registry's update table.
  static void Frame(u32 frames = 1) {
    for (u32 i = 0; i < frames; ++i) ObjectRegistry::Process(*ObjectRegistryInstance);
  }

  u32 host_ = 0;
  u32 layout_ = 0;
};

}  // namespace game::hmcl_testing
