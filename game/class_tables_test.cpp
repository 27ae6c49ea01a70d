// The class tables that derive from a base table, as written into console memory: every slot of
// each, listed whole as it was when these tables were still written out slot by slot, so that a
// change to a base table or to a derived table's overrides that moves a slot shows here.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/framework/core/adjustor.h"
#include "game/framework/core/framework_object.h"
#include "game/framework/family_a/screen_object.h"
#include "game/framework/screens_a/category_menu_screen.h"
#include "game/framework/screens_a/inventory_list_screen.h"
#include "game/framework/screens_a/item_list_screen.h"
#include "game/framework/screens_a/item_slot_screen.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/render/text_item_label.h"
#include "game/render/text_label.h"
#include "game/screens/startup/launch_notice.h"
#include "game/screens/startup/load_start_step.h"
#include "game/screens/startup/platform_task_sequence.h"
#include "game/screens/startup/progress_reload_sequence.h"
#include "game/screens/startup/renderer_bring_up_step.h"
#include "game/screens/startup/splash_screens.h"
#include "game/screens/startup/startup_check_step.h"
#include "game/screens/startup/startup_sequence.h"
#include "game/screens/startup/title_screen.h"
#include "game/services/service_task_object.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using ClassTablesTest = testing_support::ConsoleMemoryTest;

// A slot that holds the table's own trap for a missing operation.
constexpr const char* kTrap = nullptr;

// The registration name of a later base's entry that moves to the whole object first.
template <u32 Offset, auto Fn>
const char* Adjusted() {
  return BaseAdjustor<Offset, Fn>::Name();
}

struct WrittenTable {
  const guest::ClassTable* table;
  std::vector<const char*> slots;  // the registration name of the function in each slot
};

// Slots are compared by the registration name of the function whose address they hold, not by
// the address: automatic function addresses follow the sorted names of every registered function
// (tests' included), so they move whenever a function is added anywhere; the tables' own addresses
// move the same way in the data segment.
const std::vector<WrittenTable>& WrittenTables() {
  static const std::vector<WrittenTable> tables = {
    {&ScreenObjectElementTable,
     {Adjusted<kElementOffset, &ScreenObject::DeletingDestructor>(), "FrameworkElement::PollInput",
      "FrameworkElement::DispatchInput", "ScreenObject::OnListInput", "ScreenObject::TakeInput",
      "ScreenObject::GiveInput", "FrameworkElement::DoNothingWithCode", "FrameworkElement::DoNothingWithCode",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "ScreenObject::StepPulse", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow"}},
    {&CategoryMenuScreenTable,
     {"CategoryMenuScreen::DeletingDestructor", "ScreenObject::DispatchStage", "ScreenObject::EnterStage1",
      "ScreenObject::EnterStage2", "ScreenObject::DoNothing", "ScreenObject::OnFadeFinished",
      "ScreenObject::EnterNext", "ScreenObject::EnterPrevious", "ScreenObject::OnCloseFailed",
      "ScreenObject::IsFinished", "ScreenObject::EnterStage3", "ScreenObject::EnterStage4",
      "ScreenObject::WantsNextScreen", "ScreenObject::EnterStage0", "ScreenObject::DoNothing",
      "CategoryMenuScreen::Activate", "CategoryMenuScreen::Update", "CategoryMenuScreen::Advance",
      "CategoryMenuScreen::Advance", "ScreenObject::DoNothing", "StagedObject::OnStageChange",
      "ScreenObject::OnLeave", "CategoryMenuScreen::Resume", "ScreenObject::OnEnter", "ScreenObject::EnterStage5",
      "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing",
      "ScreenObject::DoNothing", "ScreenObject::ReturnZero", "ScreenObject::DoNothing", "ScreenObject::DoNothing",
      "ScreenObject::ReturnZero", "ScreenObject::DoNothing", "ScreenObject::OnCloseStep", "ScreenObject::DoNothing",
      "ScreenObject::SubmitRequest", "ScreenObject::ShowMessage", "ScreenObject::DoNothing",
      "ScreenObject::ReturnZero", "CategoryMenuScreen::RefreshRows", "ScreenObject::DoNothing",
      "ScreenObject::DoNothing", "ScreenObject::DoNothing"}},
    {&CategoryMenuScreenElementTable,
     {Adjusted<kElementOffset, &CategoryMenuScreen::DeletingDestructor>(), "FrameworkElement::PollInput",
      "FrameworkElement::DispatchInput", "ScreenObject::OnListInput", "ScreenObject::TakeInput",
      "ScreenObject::GiveInput", "FrameworkElement::DoNothingWithCode", "FrameworkElement::DoNothingWithCode",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "CategoryMenuScreen::OnExtraScreen",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "CategoryMenuScreen::OnAccept", "CategoryMenuScreen::OnBack",
      "CategoryMenuScreen::OnCursorMoved", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "CategoryMenuScreen::CanAccept", "FrameworkElement::Allow", "FrameworkElement::Allow"}},
    {&CategoryMenuScreenSecondaryTable,
     {Adjusted<kSecondaryOffset, &CategoryMenuScreen::DeletingDestructor>(), "ScreenObject::DrawLayer"}},
    {&InventoryListScreenTable,
     {"InventoryListScreen::DeletingDestructor", "ScreenObject::DispatchStage", "ScreenObject::EnterStage1",
      "ScreenObject::EnterStage2", "ScreenObject::DoNothing", "ScreenObject::OnFadeFinished",
      "ScreenObject::EnterNext", "ScreenObject::EnterPrevious", "ScreenObject::OnCloseFailed",
      "ScreenObject::IsFinished", "ScreenObject::EnterStage3", "ScreenObject::EnterStage4",
      "ScreenObject::WantsNextScreen", "ScreenObject::EnterStage0", "ScreenObject::DoNothing",
      "InventoryListScreen::Activate", "InventoryListScreen::Update", "ScreenObject::AdvanceClose",
      "ScreenObject::AdvanceClose", "ScreenObject::DoNothing", "StagedObject::OnStageChange", "ScreenObject::OnLeave",
      "InventoryListScreen::Resume", "ScreenObject::OnEnter", "ScreenObject::EnterStage5", "ScreenObject::DoNothing",
      "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing",
      "ScreenObject::ReturnZero", "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::ReturnZero",
      "ScreenObject::DoNothing", "ScreenObject::OnCloseStep", "ScreenObject::DoNothing",
      "ScreenObject::SubmitRequest", "ScreenObject::ShowMessage", "ScreenObject::DoNothing",
      "ScreenObject::ReturnZero", "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing",
      "ScreenObject::DoNothing"}},
    {&InventoryListScreenElementTable,
     {Adjusted<kElementOffset, &InventoryListScreen::DeletingDestructor>(), "FrameworkElement::PollInput",
      "FrameworkElement::DispatchInput", "ScreenObject::OnListInput", "ScreenObject::TakeInput",
      "ScreenObject::GiveInput", "FrameworkElement::DoNothingWithCode", "FrameworkElement::DoNothingWithCode",
      "InventoryListScreen::OnCycleSort", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "InventoryListScreen::OnAccept", "FrameworkElement::DoNothing",
      "InventoryListScreen::OnItemFocus", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow"}},
    {&InventoryListScreenSecondaryTable,
     {Adjusted<kSecondaryOffset, &InventoryListScreen::DeletingDestructor>(), "ScreenObject::DrawLayer"}},
    {&ItemListScreenTable,
     {"ItemListScreen::DeletingDestructor", "ScreenObject::DispatchStage", "ScreenObject::EnterStage1",
      "ScreenObject::EnterStage2", "ItemListScreen::OnCommand", "ScreenObject::OnFadeFinished",
      "ScreenObject::EnterNext", "ScreenObject::EnterPrevious", "ScreenObject::OnCloseFailed",
      "ScreenObject::IsFinished", "ScreenObject::EnterStage3", "ScreenObject::EnterStage4",
      "ScreenObject::WantsNextScreen", "ScreenObject::EnterStage0", "ScreenObject::DoNothing",
      "ItemListScreen::Resume", "ItemListScreen::Update", "ScreenObject::AdvanceClose", "ScreenObject::AdvanceClose",
      "ScreenObject::DoNothing", "StagedObject::OnStageChange", "ScreenObject::OnLeave", "ItemListScreen::Resume",
      "ScreenObject::OnEnter", "ScreenObject::EnterStage5", "ScreenObject::DoNothing", "ScreenObject::DoNothing",
      "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::ReturnZero",
      "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::ReturnZero", "ScreenObject::DoNothing",
      "ScreenObject::OnCloseStep", "ScreenObject::DoNothing", "ScreenObject::SubmitRequest",
      "ScreenObject::ShowMessage", "ScreenObject::DoNothing", "ScreenObject::ReturnZero",
      "ItemListScreen::RefreshRows", "ItemListScreen::UpdateSelection", "ScreenObject::DoNothing",
      "ItemListScreen::ApplyChoice"}},
    {&ItemListScreenElementTable,
     {Adjusted<kElementOffset, &ItemListScreen::DeletingDestructor>(), "FrameworkElement::PollInput",
      "FrameworkElement::DispatchInput", "ScreenObject::OnListInput", "ScreenObject::TakeInput",
      "ScreenObject::GiveInput", "FrameworkElement::DoNothingWithCode", "FrameworkElement::DoNothingWithCode",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "ItemListScreen::OnAccept", "ItemListScreen::OnBack",
      "ItemListScreen::OnCursorMoved", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow"}},
    {&ItemListScreenSecondaryTable,
     {Adjusted<kSecondaryOffset, &ItemListScreen::DeletingDestructor>(), "ScreenObject::DrawLayer"}},
    {&ItemSlotScreenTable,
     {"ItemSlotScreen::DeletingDestructor", "ScreenObject::DispatchStage", "ScreenObject::EnterStage1",
      "ScreenObject::EnterStage2", "ScreenObject::DoNothing", "ScreenObject::OnFadeFinished",
      "ScreenObject::EnterNext", "ScreenObject::EnterPrevious", "ScreenObject::OnCloseFailed",
      "ScreenObject::IsFinished", "ScreenObject::EnterStage3", "ScreenObject::EnterStage4",
      "ScreenObject::WantsNextScreen", "ScreenObject::EnterStage0", "ScreenObject::DoNothing",
      "ItemSlotScreen::Activate", "ItemSlotScreen::Update", "ScreenObject::AdvanceClose",
      "ScreenObject::AdvanceClose", "ScreenObject::DoNothing", "StagedObject::OnStageChange", "ScreenObject::OnLeave",
      "ItemSlotScreen::Resume", "ScreenObject::OnEnter", "ScreenObject::EnterStage5", "ScreenObject::DoNothing",
      "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::DoNothing",
      "ScreenObject::ReturnZero", "ScreenObject::DoNothing", "ScreenObject::DoNothing", "ScreenObject::ReturnZero",
      "ScreenObject::DoNothing", "ScreenObject::OnCloseStep", "ScreenObject::DoNothing",
      "ScreenObject::SubmitRequest", "ScreenObject::ShowMessage", "ScreenObject::DoNothing",
      "ScreenObject::ReturnZero", "ItemSlotScreen::RefreshRows", "ScreenObject::DoNothing", "ScreenObject::DoNothing",
      "ScreenObject::DoNothing"}},
    {&ItemSlotScreenElementTable,
     {Adjusted<kElementOffset, &ItemSlotScreen::DeletingDestructor>(), "FrameworkElement::PollInput",
      "FrameworkElement::DispatchInput", "ScreenObject::OnListInput", "ScreenObject::TakeInput",
      "ScreenObject::GiveInput", "FrameworkElement::DoNothingWithCode", "FrameworkElement::DoNothingWithCode",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "ItemSlotScreen::OnAccept", "ItemSlotScreen::OnBack", "ScreenObject::StepPulse",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow"}},
    {&ItemSlotScreenSecondaryTable,
     {Adjusted<kSecondaryOffset, &ItemSlotScreen::DeletingDestructor>(), "ScreenObject::DrawLayer"}},
    {&RenderItemBaseTable,
     {"RenderStateBase::DeletingDestructor", kTrap, "RenderItemBase::SetPosition",
      "RenderItemBase::SetPositionTopLeft", "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition",
      "SetPositionXYZ", "SetColourFromArray", kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap,
      kTrap, kTrap, "GetScaledSize", "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues",
      "IgnoreCornerColour"}},
    {&RenderStateATable,
     {"RenderStateA::DeletingDestructor", kTrap, "RenderItemBase::SetPosition", "RenderItemBase::SetPositionTopLeft",
      "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition", "SetPositionXYZ", "SetColourFromArray",
      kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap, kTrap, kTrap, "GetScaledSize",
      "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues", "IgnoreCornerColour"}},
    {&NamedRenderResourceTable,
     {"RenderStateA::DeletingDestructor", "DrawRenderItem", "RenderItemBase::SetPosition",
      "RenderItemBase::SetPositionTopLeft", "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition",
      "SetPositionXYZ", "SetColourFromArray", kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap,
      kTrap, kTrap, "GetScaledSize", "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues",
      "IgnoreCornerColour"}},
    {&GradientRenderResourceTable,
     {"RenderStateA::DeletingDestructor", "DrawRenderItemAlt", "RenderItemBase::SetPosition",
      "RenderItemBase::SetPositionTopLeft", "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition",
      "SetPositionXYZ", "SetColourFromArray", kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap,
      kTrap, kTrap, "GetScaledSize", "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues",
      "SetCornerColour"}},
    {&RenderStateBTable,
     {"RenderStateB::DeletingDestructor", kTrap, "RenderItemBase::SetPosition", "RenderItemBase::SetPositionTopLeft",
      "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition", "SetPositionXYZ", "SetColourFromArray",
      kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap, kTrap, kTrap, "GetScaledSize",
      "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues", "IgnoreCornerColour"}},
    {&RenderObjectCTable,
     {"RenderStateB::DeletingDestructor", "DrawRenderItemVirtual", "RenderItemBase::SetPosition",
      "RenderItemBase::SetPositionTopLeft", "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition",
      "SetPositionXYZ", "SetColourFromArray", kTrap, "GetBoundsCentre", "SetSecondPrepare",
      "RenderObjectC::BeginEffectPass", "RenderObjectC::EndEffectPass", kTrap, kTrap, kTrap, "GetScaledSize",
      "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues", "IgnoreCornerColour"}},
    {&RenderStateETable,
     {"RenderStateE::DeletingDestructor", kTrap, "RenderItemBase::SetPosition", "RenderItemBase::SetPositionTopLeft",
      "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition", "SetPositionXYZ", "SetColourFromArray",
      kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap, kTrap, kTrap, "GetScaledSize",
      "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues", "SetCornerColour"}},
    {&GradientTextureObjectTable,
     {"RenderStateE::DeletingDestructor", "DrawBlurredItem", "RenderItemBase::SetPosition",
      "RenderItemBase::SetPositionTopLeft", "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition",
      "SetPositionXYZ", "SetColourFromArray", kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap,
      kTrap, kTrap, "GetScaledSize", "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues",
      "SetCornerColour"}},
    {&RenderStateFTable,
     {"RenderStateF::DeletingDestructor", "DrawThreeTextureItem", "RenderItemBase::SetPosition",
      "RenderItemBase::SetPositionTopLeft", "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition",
      "SetPositionXYZ", "SetColourFromArray", kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap,
      kTrap, kTrap, "GetScaledSize", "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues",
      "IgnoreCornerColour"}},
    {&RenderStateGTable,
     {"RenderStateG::DeletingDestructor", "DrawFourTextureItem", "RenderItemBase::SetPosition",
      "RenderItemBase::SetPositionTopLeft", "RenderItemBase::SetPositionTopRight", "RenderItemBase::SetPosition",
      "SetPositionXYZ", "SetColourFromArray", kTrap, "GetBoundsCentre", "SetSecondPrepare", kTrap, kTrap, kTrap,
      kTrap, kTrap, "GetScaledSize", "GetHalfExtent", kTrap, "TransformCorners", "IgnoreExtraValues",
      "IgnoreCornerColour"}},
    {&TextLabelTable,
     {"TextLabel::DeletingDestructor", "TextLabel::Draw", "TextLabel::PlaceCentred", "TextLabel::PlaceLeft",
      "TextLabel::PlaceRight", "TextLabel::PlaceCentred", "SetPositionXYZ", "SetColourFromArray", kTrap,
      "GetBoundsCentre", "SetSecondPrepare", "RenderObjectC::BeginEffectPass", "RenderObjectC::EndEffectPass", kTrap,
      kTrap, kTrap, "GetScaledSize", "TextLabel::GetHalfExtents", kTrap, "TransformCorners", "IgnoreExtraValues",
      "IgnoreCornerColour", "TextLabel::ApplyPlacement", "TextLabel::ApplyUpdate2", "TextLabel::ApplyUpdate4",
      "TextLabel::ApplyColour", "TextLabel::ApplyAlpha", "TextLabel::RebuildGlyphRecords", "TextLabel::SetGlyphCount",
      "TextLabel::ReleaseGlyphRecords", "TextLabel::Measure", "TextLabel::BeginGlyphLayout", "TextLabel::LayoutGlyph",
      "TextLabel::DrawGlyphQuad"}},
    {&TextItemLabelTable,
     {"TextItemLabel::DeletingDestructor", "TextLabel::Draw", "TextLabel::PlaceCentred", "TextLabel::PlaceLeft",
      "TextLabel::PlaceRight", "TextLabel::PlaceCentred", "SetPositionXYZ", "SetColourFromArray", kTrap,
      "GetBoundsCentre", "SetSecondPrepare", "RenderObjectC::BeginEffectPass", "RenderObjectC::EndEffectPass",
      // 13: moved on purpose from its own slot 35 (one slot fewer): labels call the rotated draw here.
      "TextItemLabel::DrawRotated",
      kTrap, kTrap, "GetScaledSize", "TextLabel::GetHalfExtents", kTrap, "TransformCorners", "IgnoreExtraValues",
      "IgnoreCornerColour", "TextLabel::ApplyPlacement", "TextLabel::ApplyUpdate2", "TextLabel::ApplyUpdate4",
      "TextLabel::ApplyColour", "TextLabel::ApplyAlpha", "TextLabel::RebuildGlyphRecords", "TextLabel::SetGlyphCount",
      "TextLabel::ReleaseGlyphRecords", "TextLabel::Measure", "TextLabel::BeginGlyphLayout", "TextLabel::LayoutGlyph",
      "TextLabel::DrawGlyphQuad", "TextItemLabel::DrawItems"}},
    // The start-up steps and screens, and the service task.
    {&LaunchNoticeTable,
     {"LaunchNotice::DeletingDestructor", "StagedObject::DispatchStateMethod", "StagedObject::SetStage1",
      "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "StagedObject::IsFinished",
      "StagedObject::SetStage3", "StagedObject::SetStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "LaunchNotice::Update", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&LoadStartStepTable,
     {"LoadStartStep::DeletingDestructor", "StagedObject::DispatchStateMethod", "StagedObject::SetStage1",
      "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "StagedObject::IsFinished",
      "StagedObject::SetStage3", "StagedObject::SetStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "LoadStartStep::Update", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&PlatformTaskSequenceTable,
     {"PlatformTaskSequence::DeletingDestructor", "StagedObject::DispatchStateMethod", "StagedObject::SetStage1",
      "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "StagedObject::IsFinished",
      "StagedObject::SetStage3", "StagedObject::SetStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "PlatformTaskSequence::UpdateWaiting", "StagedObject::OnStage",
      "PlatformTaskSequence::UpdateRunning", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&ProgressReloadSequenceTable,
     {"ProgressReloadSequence::DeletingDestructor", "StagedObject::DispatchStateMethod",
      "StagedObject::SetStage1", "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap,
      "StagedObject::IsFinished", "StagedObject::SetStage3", "StagedObject::SetStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "ProgressReloadSequence::UpdateWaiting", "StagedObject::OnStage",
      "ProgressReloadSequence::UpdateReload", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&RendererBringUpStepTable,
     {"RendererBringUpStep::DeletingDestructor", "StagedObject::DispatchStateMethod", "StagedObject::SetStage1",
      "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "StagedObject::IsFinished",
      "StagedObject::SetStage3", "StagedObject::SetStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "RendererBringUpStep::Update", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStageChange"}},
    {&StartupCheckStepTable,
     {"StartupCheckStep::DeletingDestructor", "StagedObject::DispatchStateMethod", "StagedObject::SetStage1",
      "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "StagedObject::IsFinished",
      "StagedObject::SetStage3", "StagedObject::SetStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "StartupCheckStep::Update", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&StartupSequenceTable,
     {"StartupSequence::DeletingDestructor", "StagedObject::DispatchStateMethod", "StagedObject::SetStage1",
      "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "StagedObject::IsFinished",
      "StagedObject::SetStage3", "StagedObject::SetStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "StartupSequence::UpdateWaiting", "StagedObject::OnStage",
      "StartupSequence::UpdateSubStates", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&TitleScreenTable,
     {"TitleScreen::DeletingDestructor", "StagedObject::DispatchStateMethod", "TitleScreen::EnterStage1",
      "TitleScreen::EnterStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "StagedObject::IsFinished",
      "TitleScreen::EnterStage3", "TitleScreen::EnterStage4", "StartupStep::GetResult",
      "StartupStep::FinishAtStage5", "TitleScreen::RunOpening", "TitleScreen::TickFrame", "TitleScreen::Update",
      "TitleScreen::TickFade", "TitleScreen::TickFade", "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&TitleScreenElementTable,
     {Adjusted<offsetof(TitleScreen, element), &TitleScreen::DeletingDestructor>(), "FrameworkElement::PollInput",
      "FrameworkElement::DispatchInput", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothingWithCode", "FrameworkElement::DoNothingWithCode",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Refuse"}},
    {&SkippableSplashElementTable,
     {Adjusted<kElementOffset, &SkippableSplashScreen::DeletingDestructor>(), "FrameworkElement::PollInput",
      "FrameworkElement::DispatchInput", "FrameworkElement::DoNothing", "SkippableSplashScreen::ClearElementFlag",
      "SkippableSplashScreen::SetElementFlag", "SkippableSplashScreen::NotifyInput",
      "SkippableSplashScreen::NotifyInputForced", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::DoNothing",
      "FrameworkElement::DoNothing", "FrameworkElement::DoNothing", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow",
      "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Allow", "FrameworkElement::Refuse"}},
    {&ServiceTaskObjectTable,
     {"ServiceTaskObject::DeletingDestructor", "StagedObject::DispatchStateMethod", "StagedObject::SetStage1",
      "StagedObject::SetStage2", kTrap, kTrap, kTrap, kTrap, kTrap, "ServiceTaskObject::IsFinished",
      "StagedObject::SetStage3", "StagedObject::SetStage4", kTrap, kTrap, "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStage",
      "StagedObject::OnStage", "StagedObject::OnStageChange", "ServiceTaskObject::Start",
      "ServiceTaskObject::Service"}},
    {&SkippableSplashScreenTable,
     {"SkippableSplashScreen::DeletingDestructor", "StagedObject::DispatchStateMethod",
      "SplashScreen::BeginFadeIn", "SplashScreen::OnFadeInDone", kTrap, kTrap, kTrap, kTrap, kTrap,
      "StagedObject::IsFinished", "SplashScreen::BeginFadeOut", "StagedObject::SetStage4",
      "StartupStep::GetResult", "StartupStep::FinishAtStage5", "SplashScreen::UpdateLoading",
      "SplashScreen::UpdateFadingIn", "SplashScreen::UpdateShowing", "SplashScreen::UpdateFadingOut",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&LoadWaitSplashScreenTable,
     {"LoadWaitSplashScreen::DeletingDestructor", "StagedObject::DispatchStateMethod",
      "SplashScreen::BeginFadeIn", "SplashScreen::OnFadeInDone", kTrap, kTrap, kTrap, kTrap, kTrap,
      "StagedObject::IsFinished", "SplashScreen::BeginFadeOut", "StagedObject::SetStage4",
      "StartupStep::GetResult", "StartupStep::FinishAtStage5", "SplashScreen::UpdateLoading",
      "SplashScreen::UpdateFadingIn", "SplashScreen::UpdateShowing", "SplashScreen::UpdateFadingOut",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStageChange"}},
    {&LoadWaitSplashScreenAltTable,
     {"LoadWaitSplashScreen::DeletingDestructor", "StagedObject::DispatchStateMethod",
      "SplashScreen::BeginFadeIn", "SplashScreen::OnFadeInDone", kTrap, kTrap, kTrap, kTrap, kTrap,
      "StagedObject::IsFinished", "SplashScreen::BeginFadeOut", "StagedObject::SetStage4",
      "StartupStep::GetResult", "StartupStep::FinishAtStage5", "SplashScreen::UpdateLoading",
      "SplashScreen::UpdateFadingIn", "SplashScreen::UpdateShowing", "SplashScreen::UpdateFadingOut",
      "StagedObject::OnStage", "StagedObject::OnStage", "StagedObject::OnStageChange"}},
  };
  return tables;
}

TEST_F(ClassTablesTest, EverySlotHoldsTheFunctionItHeldWhenTheTablesWereListedWhole) {
  const guest::FunctionRegistry& functions = guest::FunctionRegistry::Global();
  for (const WrittenTable& row : WrittenTables()) {
    const guest::ClassTable& table = *row.table;
    SCOPED_TRACE(table.name());
    EXPECT_EQ(table.slot_count(), row.slots.size());
    if (table.slot_count() != row.slots.size()) continue;
    for (u32 slot = 0; slot < table.slot_count(); ++slot) {
      const std::string expected =
          row.slots[slot] != kTrap ? row.slots[slot] : fmt::format("{} slot {} (missing)", table.name(), slot);
      EXPECT_EQ(functions.NameOf(guest::Load32(table.address() + 4 * slot)), expected) << "slot " << slot;
    }
  }
}

}  // namespace
}  // namespace game
