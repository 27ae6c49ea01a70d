// Test support for the customisation menu screens: the sample menu layout (every slot id the screens
// name, each a small quad of its own place, and the screens' element groups), the layout slot
// owner, a planted context singleton, planted fakes of the request owner and the entity assembler
// with test class tables, building a screen from a creation record, and drawing it: the replayed
// trace says which slots were drawn. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/assembler/entity_presenter.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_draw_test_support.h"
#include "game/framework/family_a/screen_create_params.h"
#include "game/framework/family_a/screen_object.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/framework/slots/slot_table.h"
#include "game/save/progress_model.h"
#include "game/system/global_table.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game::family_a_testing {

// Slot ids 0..kSampleSlotCount - 1 are slot records of group 0; each is a plain quad of
// kSampleSlotSize texels at SamplePosition(id).
inline constexpr s32 kSampleSlotCount = 800;
inline constexpr s32 kSampleColumns = 50;
inline constexpr f32 kSampleSlotStep = 20.0f;
inline constexpr f32 kSampleSlotSize = 10.0f;
inline constexpr f32 kSampleOrigin = 20.0f;
// Type records 0..kSampleTypeCount - 1: type 1 is the slots' quad; the screens' element groups
// (their screen codes) are top-level groups of group 0; every other type is a plain record whose
// hidden flag the screens may set.
inline constexpr s32 kSampleTypeCount = 200;
inline constexpr s32 kSampleQuadType = 1;
inline constexpr s32 kSampleElementGroups[] = {140, 144, 151, 152};
inline constexpr u32 kSampleQueueUnits = 65536;

struct SamplePlace {
  f32 x;
  f32 y;
};
inline SamplePlace SamplePosition(s32 id) {
  return {kSampleOrigin + kSampleSlotStep * static_cast<f32>(id % kSampleColumns),
          kSampleOrigin + kSampleSlotStep * static_cast<f32>(id / kSampleColumns)};
}

// ---------------------------------------------------------------------------------------------
// The planted request owner: operation 29 and 28 calls are counted, the requests kept; operation 9
// answers `notice`.

struct FakeRequestOwner {
  be<u32> classTable;
  be<u32> prepared;
  be<u32> handled;
  be<u32> notice;
  be<s32> last[12];  // the last request handed over
};

inline std::vector<std::vector<s32>>& HandledRequests() {
  static std::vector<std::vector<s32>> requests;
  return requests;
}

// The entity assembler planted as the screens need it: ready, with a design work area holding a
// build record, a primary whose current entity the test chooses and an idle secondary.
struct PlantedAssembler {
  u32 assembler = 0;
  u32 designWorkArea = 0;
  u32 primary = 0;
  u32 secondary = 0;
  u32 partBuffers = 0;
  // The build record under assembly (the SaveSlot layout).
  u32 BuildRecord() const { return GetPointerPlus1856(designWorkArea); }
  u16 PartId(u32 k) const { return guest::View<SaveSlot>(BuildRecord())->partIds[k]; }
  void SetPartId(u32 k, u16 v) const { guest::View<SaveSlot>(BuildRecord())->partIds[k] = v; }
};

class FamilyAScreenTest : public draw_testing::ElementDrawTest {
 protected:
  void SetUp() override {
    ElementDrawTest::SetUp();
    // Room for a frame that draws every slot of the sample layout.
    queue_ = MakeQueue(kSampleQueueUnits);
    RenderCommandQueue::ResetLists(queue_);
    mark_ = List()->writePosition;
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(64, 64, 16, 16, 4);
    HandledRequests().clear();
    savedColours_ = *GlobalTable16Instance;
    BuildSampleLayout();
    PlantSlotOwner();
    PlantContext();
  }
  void TearDown() override {
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it) {
      guest::CallVirtual<u32>(*it, ScreenObject::kDeletingDestructorSlot, 1u);
    }
    screens_.clear();
    *ScreenObjectContextInstance = 0;
    *LayoutSlotOwnerInstance = 0;
    *DialogOwnerInstance = 0;
    *EntityAssemblerInstance = 0;
    *EntityPresenterInstance = 0;
    *GlobalTable16Instance = savedColours_;
    HandledRequests().clear();
    DestroyObjectRegistry();
    ElementDrawTest::TearDown();
  }

  // Installs `count` colour records, record i = {i + first, i + first + 1, i + first + 2, alpha}, so
  // a tint tells which entry it came from; tear-down puts the previous table back.
  void PlantColourRecords(u32 count, u32 first, u32 alpha) {
    const u32 colours = OperatorNew(count * sizeof(GlobalTableRecord));
    for (u32 i = 0; i < count; ++i) {
      GlobalTableRecord* r = guest::View<GlobalTableRecord>(colours + i * sizeof(GlobalTableRecord));
      r->words[0] = i + first;
      r->words[1] = i + first + 1;
      r->words[2] = i + first + 2;
      r->words[3] = alpha;
    }
    SetGlobalTable(colours, static_cast<s32>(count));
  }

  // ---- The sample layout.
  void BuildSampleLayout() {
    std::vector<draw_testing::TypeSpec> types(kSampleTypeCount, draw_testing::TypeSpec{0, 0});
    for (s32 i = 0; i < kSampleTypeCount; ++i) types[i].id = static_cast<u32>(i);
    types[kSampleQuadType] = {static_cast<u32>(kSampleQuadType), kSlotKindQuad};
    for (s32 g : kSampleElementGroups) types[g] = {static_cast<u32>(g), kSlotKindTopGroup, 0};
    table_ = MakeTable(types, {kSampleSlotCount});
    for (s32 i = 0; i < kSampleSlotCount; ++i) {
      const SamplePlace p = SamplePosition(i);
      Place(Rec(table_, i), kSampleQuadType, p.x, p.y, kSampleSlotSize, kSampleSlotSize);
    }
    BuildElementDrawList(table_, 0, 0);
  }
  void PlantSlotOwner() {
    owner_ = OperatorNew(sizeof(LayoutSlotOwner));
    ASSERT_NE(owner_, 0u);
    std::memset(guest::HostAddress(owner_), 0, sizeof(LayoutSlotOwner));
    guest::View<LayoutSlotOwner>(owner_)->layouts[0] = table_;
    *LayoutSlotOwnerInstance = owner_;
  }
  // A context as the mode object leaves it: everything 0, the screen memory reset, the state words
  // at their defaults; active save slot `selection`.
  void PlantContext(u32 selection = 0) {
    context_ = OperatorNew(sizeof(ScreenObjectContext));
    ASSERT_NE(context_, 0u);
    std::memset(guest::HostAddress(context_), 0, sizeof(ScreenObjectContext));
    ScreenObjectContext::ResetScreenMemory(context_);
    ScreenObjectContext::ResetStateWords(context_);
    SaveSlot::Clear(context_ + offsetof(ScreenObjectContext, workSlot));
    Ctx()->selection = selection;
    *ScreenObjectContextInstance = context_;
  }
  ScreenObjectContext* Ctx() const { return guest::View<ScreenObjectContext>(context_); }
  SelectionRecord Selection() const { return ScreenObjectContext::ReadSelection(context_); }
  void SetSelectionWord(u32 word, s32 value) {
    SelectionRecord r = Selection();
    r.words[word] = value;
    ScreenObjectContext::WriteSelection(context_, r);
  }
  s32 Memory(s32 row, s32 column) const { return ScreenObjectContext::GetScreenMemory(context_, row, column); }
  void SetMemory(s32 row, s32 column, s32 value) { ScreenObjectContext::SetScreenMemory(context_, row, column, value); }

  // ---- Planted singletons.
  u32 PlantRequestOwner(u32 notice = 0);
  FakeRequestOwner* Owner() const { return guest::View<FakeRequestOwner>(*DialogOwnerInstance); }
  PlantedAssembler PlantAssembler(u32 currentEntity = 0);

  // ---- Screens.
  // A creation record of screen type `type` with `words` ({word, value}) written over the defaults.
  static u32 MakeParams(s32 type, const std::vector<std::pair<u32, s32>>& words = {}) {
    const u32 record = OperatorNew(sizeof(ScreenCreateParams));
    ScreenCreateParams::Init(record);
    ScreenCreateParams* p = guest::View<ScreenCreateParams>(record);
    p->Set(ScreenCreateParams::kType, type);
    for (const auto& [word, value] : words) p->Set(word, value);
    return record;
  }
  // Memory for a screen of `size` bytes in the family's heap; the test deletes it at the end unless
  // it calls Forget first.
  u32 NewScreenMemory(u32 size) {
    const u32 memory = OperatorNew(size);
    EXPECT_NE(memory, 0u) << size;
    if (memory != 0) screens_.push_back(memory);
    return memory;
  }
  void Forget(u32 screen) { std::erase(screens_, screen); }
  // Builds a screen with `constructor` (memory, record[, extra...]) registered in the function table.
  template <typename... Extra>
  u32 Build(u32 size, u32 constructorAddress, u32 params, Extra... extra) {
    const u32 memory = NewScreenMemory(size);
    guest::Call<u32>(constructorAddress, memory, params, extra...);
    return memory;
  }
  static ScreenObject* Screen(u32 screen) { return guest::View<ScreenObject>(screen); }
  static FrameworkElement* Element(u32 screen) { return guest::View<FrameworkElement>(screen + kElementOffset); }
  SlotRecord* Slot(s32 id) const { return Rec(table_, id); }
  SlotTypeRecord* Type(s32 id) const { return Ty(table_, id); }
  void HideAllSlots() {
    for (s32 i = 0; i < kSampleSlotCount; ++i) Slot(i)->hidden = 1;
  }

  // ---- Drawing.
  // Draws `screen` through its draw table at full opacity and replays the frame; the ids of the
  // slots drawn.
  std::set<s32> DrawnSlots(u32 screen) {
    Clear();
    Screen(screen)->fade.parameters.value = 1.0f;
    guest::CallVirtual<void>(screen + kSecondaryOffset, 1);
    std::set<s32> drawn;
    for (const draw_testing::Quad& q : ReplayQuads()) {
      f32 left = q[0].first, top = q[0].second;
      for (const auto& [x, y] : q) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
      drawn.insert(SlotAt(left, top));
    }
    return drawn;
  }
  // The slot whose quad has its top-left corner at (x, y) on the trace; -1 when none does.
  s32 SlotAt(f32 x, f32 y) const {
    const s32 column = static_cast<s32>(std::lround((x - traceOrigin_.x) / traceStep_.x));
    const s32 row = static_cast<s32>(std::lround((y - traceOrigin_.y) / traceStep_.y));
    if (column < 0 || column >= kSampleColumns || row < 0) return -1;
    const s32 id = row * kSampleColumns + column;
    return id < kSampleSlotCount ? id : -1;
  }
  // Where slot 0 lands on the trace and how far apart neighbouring slots land (the draw may scale
  // the layout); SampleLayoutDrawsEverySlotWhereTheTraceSaysTest checks these.
  SamplePlace traceOrigin_{kSampleOrigin, kSampleOrigin};
  SamplePlace traceStep_{kSampleSlotStep, kSampleSlotStep};

  u32 table_ = 0;
  u32 owner_ = 0;
  u32 context_ = 0;
  GlobalTable16 savedColours_{};
  std::vector<u32> screens_;
};

}  // namespace game::family_a_testing
