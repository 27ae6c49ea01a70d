#include "game/screens/startup/splash_screens.h"

#include <cstddef>

#include "game/app/game_instance.h"
#include "game/app/mode_sequence.h"
#include "game/core/heap.h"
#include "game/core/region_settings.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/record72_table.h"
#include "game/entity/tables/string_table_base.h"
#include "game/flow/component_host.h"
#include "game/flow/hmcl.h"
#include "game/framework/core/adjustor.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_state_block.h"
#include "game/screens/startup/common_resource_loader.h"
#include "game/screens/startup/startup_check_step.h"
#include "game/screens/startup/startup_step.h"
#include "game/services/platform_request_object.h"
#include "game/services/startup_service_object.h"
#include "game/system/io_services.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The packs and the pictures' resource names of the three screens.
GUEST_DATA(char[10], SkippableSplashPackName, guest::kDataSegment, "SYST/SPL0");
GUEST_DATA(char[10], LoadWaitSplashPackName, guest::kDataSegment, "SYST/SPL1");
GUEST_DATA(char[10], LoadWaitSplashAltPackName, guest::kDataSegment, "SYST/SPL2");
GUEST_DATA(char[12], SkippableSplashResourceName, guest::kDataSegment, "splash_skip");
GUEST_DATA(char[12], LoadWaitSplashResourceName, guest::kDataSegment, "splash_wait");
GUEST_DATA(char[16], LoadWaitSplashAltResourceName, guest::kDataSegment, "splash_wait_alt");

namespace {

constexpr u32 kSplashCategory = 0;
constexpr u32 kSplashDrawCategory = 51;
// The screen's extent on the 1280x720 screen.
constexpr f32 kSplashScreenWidth = 1280.0f;
constexpr f32 kSplashScreenHeight = 720.0f;
constexpr u32 kSplashOpaque = 255;

struct SplashTraits {
  u32 pictureOffset;
  s32 holdFrames;
  bool skippable;
  s32 red, green, blue;  // the background
  u32 resourceName;
  const char* title;
};

SplashTraits TraitsOf(u32 screen) {
  const u32 table = guest::Load32(screen);
  if (table == SkippableSplashScreenTable.address()) {
    return {offsetof(SkippableSplashScreen, picture), kSplashHoldFrames, true, 0, 0, 0,
            SkippableSplashResourceName.address(), "skippable splash"};
  }
  if (table == LoadWaitSplashScreenAltTable.address()) {
    return {offsetof(LoadWaitSplashScreen, picture), kSplashHoldFramesAlt, false, 40, 40, 40,
            LoadWaitSplashAltResourceName.address(), "load-wait splash (alternative)"};
  }
  return {offsetof(LoadWaitSplashScreen, picture), kSplashHoldFrames, false, 255, 255, 255,
          LoadWaitSplashResourceName.address(), "load-wait splash"};
}

u32 PictureOf(u32 screen) { return screen + TraitsOf(screen).pictureOffset; }
SplashPictureRequest* PictureRequestAt(u32 screen) { return guest::View<SplashPictureRequest>(PictureOf(screen)); }
u32 FadeEntry(u32 screen, u32 index) {
  return PictureOf(screen) + offsetof(SplashPictureRequest, fadeTweens) + index * sizeof(Tween);
}
bool FadeDone(u32 screen, u32 index) { return guest::View<Tween>(FadeEntry(screen, index))->finished != 0; }
f32 FadeValue(u32 screen, u32 index) { return guest::View<Tween>(FadeEntry(screen, index))->parameters.value; }

void StartFade(u32 screen, u32 index, f32 from, f32 to) {
  guest::StackFrame frame;
  const u32 parameters = frame.Alloc(sizeof(TweenParameters));
  *guest::View<TweenParameters>(parameters) = TweenParameters{from, from, to, kSplashFadeFrames, 0.0f, 0.0f};
  TweenTable::StartEntry(PictureOf(screen) + offsetof(SplashPictureRequest, fadeTweens), index, parameters);
}

u32 StackVector(guest::StackFrame& frame, f32 x, f32 y) {
  const u32 v = frame.Alloc(16);
  guest::StoreF32(v, x);
  guest::StoreF32(v + 4, y);
  guest::StoreF32(v + 8, 0.0f);
  guest::StoreF32(v + 12, 1.0f);
  return v;
}

// The creators' common part: the last heap, the block, the construction; the thread's heap is put
// back.
u32 AllocateSplash(u32 size) { return StartupStep::AllocateInLastHeap(size); }

}  // namespace

// --- the skippable screen ---

u32 SkippableSplashScreen::Create() {
  const u32 block = AllocateSplash(sizeof(SkippableSplashScreen));
  const u32 screen = block != 0 ? Construct(block) : 0;
  *BootScreensStarted = 1;
  return screen;
}

u32 SkippableSplashScreen::Construct(u32 screen) {
  FrameworkObject::ConstructBases(screen, kSplashCategory, kSplashCategory, 0, kSplashDrawCategory);
  const u32 picture = screen + offsetof(SkippableSplashScreen, picture);
  SplashPictureRequest::Construct(picture);
  FrameworkObject::InstallTables(screen, SkippableSplashScreenTable.address(), SkippableSplashElementTable.address(),
                                 SkippableSplashSecondaryTable.address());
  guest::View<AsyncRequest>(picture)->classTable = SkippableSplashRequestTable.address();
  guest::View<SkippableSplashScreen>(screen)->fadeOutPhase = 0;
  {
    ThreadHeapScope heap(GetLastHeapIndex());
    AsyncRequest::Start(picture, SkippableSplashPackName.address(), 0);
  }
  const u32 element = screen + kElementOffset;
  SetElementFlag(element);
  FrameworkElement::SetBitMaskFromIndex(element, -1);
  guest::View<FrameworkElement>(element)->cueMask = 0;
  StagedObject::SetStage0(screen);
  zix::ScreensLog().info("Start-up splash: skippable splash (pack {})", *SkippableSplashPackName);
  return screen;
}

u32 SkippableSplashScreen::DeletingDestructor(u32 screen, u32 flags) {
  FrameworkObject::InstallTables(screen, SkippableSplashScreenTable.address(), SkippableSplashElementTable.address(),
                                 SkippableSplashSecondaryTable.address());
  SplashPictureRequest::Destruct(screen + offsetof(SkippableSplashScreen, picture));
  FrameworkObject::DestructBases(screen);
  if ((flags & 1) != 0) FreeHeapBlock(screen, 1);
  return screen;
}

void SkippableSplashScreen::SetFadeEntries(u32 screen) { StartFade(screen, 1, kSplashFullFade, kSplashFullFade); }

void SkippableSplashScreen::SetElementFlag(u32 element) { guest::View<FrameworkElement>(element)->inputState = 1; }

void SkippableSplashScreen::ClearElementFlag(u32 element) { guest::View<FrameworkElement>(element)->inputState = 0; }

void SkippableSplashScreen::NotifyInput(u32 element, u32 bit) { FrameworkElement::NotifyInputBitCategory(element, bit, 0); }

void SkippableSplashScreen::NotifyInputForced(u32 element, u32 bit) {
  FrameworkElement::NotifyInputBitCategory(element, bit, 1);
}

// --- the load-wait screens ---

namespace {

u32 CreateLoadWait(u32 alternative) {
  if (*BootScreensStarted == 0) {
    guest::View<GlobalGameRecord>(GetGlobalGameRecord())->gameFlag = 0;
    EnterGamePhase();
  }
  const u32 block = AllocateSplash(sizeof(LoadWaitSplashScreen));
  const u32 screen = block != 0 ? LoadWaitSplashScreen::Construct(block, alternative) : 0;
  *BootScreensStarted = 1;
  return screen;
}

}  // namespace

u32 LoadWaitSplashScreen::Create() { return CreateLoadWait(0); }
u32 LoadWaitSplashScreen::CreateAlt() { return CreateLoadWait(1); }

u32 LoadWaitSplashScreen::Construct(u32 screen, u32 alternative) {
  StagedObject::Construct(screen, kSplashCategory);
  RegisteredObjectSecondary::Construct(screen + offsetof(LoadWaitSplashScreen, secondary), kSplashDrawCategory, 1);
  const u32 picture = screen + offsetof(LoadWaitSplashScreen, picture);
  SplashPictureRequest::Construct(picture);
  LoadWaitSplashScreen* s = guest::View<LoadWaitSplashScreen>(screen);
  s->base.base.classTable = alternative != 0 ? LoadWaitSplashScreenAltTable.address() : LoadWaitSplashScreenTable.address();
  s->secondary.classTable =
      alternative != 0 ? LoadWaitSplashAltSecondaryTable.address() : LoadWaitSplashSecondaryTable.address();
  s->picture.request.classTable =
      alternative != 0 ? LoadWaitSplashAltRequestTable.address() : LoadWaitSplashRequestTable.address();
  const u32 regionFits = alternative != 0 ? IsRegionCodeOutsideMidRange() : IsRegionCodeInMidRange();
  const char* title = TraitsOf(screen).title;
  if (IsBootStepShown(GetBootStepIndex()) == 0 && regionFits == 1) {
    AsyncRequest::Start(picture, alternative != 0 ? LoadWaitSplashAltPackName.address() : LoadWaitSplashPackName.address(),
                        0);
    CommonResourceLoader::Create(*CommonResourceSlot);
    if (*ComponentHostInstance == 0) CreateComponentHostSingleton(1);
    if (const u32 request = *PlatformRequestObjectInstance) PlatformRequestObject::ResetRequestWords(request);
    zix::ScreensLog().info("Start-up splash: {} (region code {})", title, GetRegionCode());
  } else {
    StagedObject::SetStage3(screen);
    StagedObject::SetStage5(screen);
    guest::View<LoadWaitSplashScreen>(screen)->secondary.active = 0;
    zix::ScreensLog().info("Start-up splash: {} skipped (region code {}{})", title, GetRegionCode(),
                           IsBootStepShown(GetBootStepIndex()) != 0 ? ", shown before" : "");
  }
  return screen;
}

u32 LoadWaitSplashScreen::DeletingDestructor(u32 screen, u32 flags) {
  SplashPictureRequest::Destruct(screen + offsetof(LoadWaitSplashScreen, picture));
  RegisteredObjectSecondary::Destruct(screen + offsetof(LoadWaitSplashScreen, secondary));
  StagedObject::Destruct(screen);
  if ((flags & 1) != 0) FreeHeapBlock(screen, 1);
  return screen;
}

// --- the shared operations ---

void SplashScreen::BeginFadeIn(u32 screen) {
  StartFade(screen, 0, 0.0f, kSplashFullFade);
  if (TraitsOf(screen).skippable) SkippableSplashScreen::SetFadeEntries(screen);
  StagedObject::SetStage1(screen);
}

void SplashScreen::OnFadeInDone(u32 screen) { StagedObject::SetStage2(screen); }

void SplashScreen::BeginFadeOut(u32 screen) {
  StartFade(screen, 0, kSplashFullFade, 0.0f);
  StagedObject::SetStage3(screen);
}

void SplashScreen::UpdateLoading(u32 screen) {
  if (SplashPictureRequest::IsLoaded(PictureOf(screen)) == 1) StartupStep::Begin(screen);
}

void SplashScreen::UpdateFadingIn(u32 screen) {
  if (FadeDone(screen, 0)) StartupStep::OnShown(screen);
}

void SplashScreen::UpdateShowing(u32 screen) {
  const SplashTraits traits = TraitsOf(screen);
  SplashPictureRequest* picture = PictureRequestAt(screen);
  if (traits.skippable) {
    if (SplashPictureRequest::IsLoaded(PictureOf(screen)) == 0) return;
    const bool skip = (guest::View<FrameworkElement>(screen + kElementOffset)->pressed & kSplashSkipInput) != 0;
    if (picture->holdFrames <= traits.holdFrames) {
      picture->holdFrames = picture->holdFrames + 1;
      if (!skip) return;
    }
    StartupStep::End(screen);
    return;
  }
  if (picture->holdFrames <= traits.holdFrames) {
    picture->holdFrames = picture->holdFrames + 1;
  } else {
    if (IsStartupSoundBankReady() == 0 || IsStringTableLoaded() == 0) return;
    if (CountActiveIoRequests() == 0) StartupStep::End(screen);
  }
  const u32 request = *PlatformRequestObjectInstance;
  if (*Record72TablePtr != 0 && request != 0 && GetPlatformRequestState() == 0) {
    PlatformRequestObject::QueueRequest(request);
  }
}

void SplashScreen::UpdateFadingOut(u32 screen) {
  if (!TraitsOf(screen).skippable) {
    if (FadeDone(screen, 0)) StartupStep::Finish(screen);
    return;
  }
  SkippableSplashScreen* s = guest::View<SkippableSplashScreen>(screen);
  if (s->fadeOutPhase == 0) {
    if (!FadeDone(screen, 0)) return;
    StartFade(screen, 1, kSplashFullFade, 0.0f);
    guest::View<SkippableSplashScreen>(screen)->fadeOutPhase = 1;
  } else if (FadeDone(screen, 1)) {
    StartupStep::Finish(screen);
  }
}

void SplashScreen::Draw(u32 screen) {
  const SplashTraits traits = TraitsOf(screen);
  const s32 alpha = guest::SaturatingCast<s32>(FadeValue(screen, 0));
  guest::StackFrame frame;
  const u32 view = *CurrentScreenTransform;
  const u32 keptView = frame.Alloc(sizeof(ScreenTransform));
  if (view != 0) {
    CopyMemory32(keptView, view);
    InitRenderRecord32(view, 1);
  }
  const u32 context = *RenderStateBlockInstance;
  u32 saved7 = 0, saved6 = 0;
  if (traits.skippable && context != 0) {
    saved7 = GetRenderState7(context);
    saved6 = GetRenderState6(context);
    SetRenderState7(context, 0);
    SetRenderState6(context, 0);
  }
  const bool loaded = SplashPictureRequest::IsLoaded(PictureOf(screen)) != 0;
  const s32 backgroundAlpha =
      traits.skippable ? (loaded ? guest::SaturatingCast<s32>(FadeValue(screen, 1)) : static_cast<s32>(kSplashOpaque))
                       : static_cast<s32>(kSplashOpaque);
  const u32 background = NamedRenderResource::Construct(frame.Alloc(sizeof(NamedRenderResource), 16));
  RenderStateBase* b = guest::View<RenderStateBase>(background);
  b->size[0] = kSplashScreenWidth;
  b->size[1] = kSplashScreenHeight;
  guest::CallVirtual<void>(background, kNodeSlotPlaceTopLeft, StackVector(frame, 0.0f, 0.0f));
  SetColourRGB(background, traits.red, traits.green, traits.blue);
  guest::View<RenderStateBase>(background)->colour[3] = backgroundAlpha;
  if (!traits.skippable || backgroundAlpha > 0) DrawRenderItem(background);
  const u32 picture = PictureRequestAt(screen)->renderObject;
  if (alpha >= 1 && loaded && picture != 0) {
    guest::View<RenderStateBase>(picture)->colour[3] = alpha;
    guest::CallVirtual<void>(picture, kNodeSlotPlaceCentred,
                             StackVector(frame, kSplashScreenWidth / 2.0f, kSplashScreenHeight / 2.0f));
    guest::CallVirtual<void>(picture, kNodeSlotDraw);
  }
  guest::CallVirtual<void>(background, kNodeSlotDeletingDestructor, 0u);
  if (traits.skippable && context != 0) {
    SetRenderState7(context, saved7);
    SetRenderState6(context, saved6);
  }
  if (view != 0) CopyMemory32(view, keptView);
}

s32 SplashScreen::OnLoaded(u32 screen, u32 data, u32 size) {
  const SplashTraits traits = TraitsOf(screen);
  SplashPictureRequest::BuildPicture(PictureOf(screen), data, size,
                                     {kSplashPictureWidth, kSplashPictureHeight, traits.resourceName});
  return 0;
}

GUEST_FUNCTION_AUTO(SkippableSplashScreen::Create);
GUEST_FUNCTION_AUTO(SkippableSplashScreen::DeletingDestructor);
GUEST_FUNCTION_AUTO(SkippableSplashScreen::SetElementFlag);
GUEST_FUNCTION_AUTO(SkippableSplashScreen::ClearElementFlag);
GUEST_FUNCTION_AUTO(SkippableSplashScreen::NotifyInput);
GUEST_FUNCTION_AUTO(SkippableSplashScreen::NotifyInputForced);
GUEST_FUNCTION_AUTO(LoadWaitSplashScreen::Create);
GUEST_FUNCTION_AUTO(LoadWaitSplashScreen::CreateAlt);
GUEST_FUNCTION_AUTO(LoadWaitSplashScreen::DeletingDestructor);
GUEST_FUNCTION_AUTO(SplashScreen::BeginFadeIn);
GUEST_FUNCTION_AUTO(SplashScreen::OnFadeInDone);
GUEST_FUNCTION_AUTO(SplashScreen::BeginFadeOut);
GUEST_FUNCTION_AUTO(SplashScreen::UpdateLoading);
GUEST_FUNCTION_AUTO(SplashScreen::UpdateFadingIn);
GUEST_FUNCTION_AUTO(SplashScreen::UpdateShowing);
GUEST_FUNCTION_AUTO(SplashScreen::UpdateFadingOut);

// The staged table of every splash screen: Begin, OnShown and End are its fades; stages 0 to 3
// its handlers.
#define SPLASH_PRIMARY_TABLE(name, destructor)                                                    \
  GUEST_CLASS_TABLE_DERIVED(name, StartupStepTable, StagedObject::kSlotCount,                      \
                            {{StagedObject::kDeletingDestructorSlot, destructor},                  \
                             {StartupStep::kBeginSlot, SplashScreen::BeginFadeIn},                 \
                             {StartupStep::kOnShownSlot, SplashScreen::OnFadeInDone},              \
                             {StartupStep::kEndSlot, SplashScreen::BeginFadeOut},                  \
                             {StagedObject::kFirstOnStageSlot, SplashScreen::UpdateLoading},       \
                             {StagedObject::kFirstOnStageSlot + 1, SplashScreen::UpdateFadingIn},  \
                             {StagedObject::kFirstOnStageSlot + 2, SplashScreen::UpdateShowing},   \
                             {StagedObject::kFirstOnStageSlot + 3, SplashScreen::UpdateFadingOut}})

SPLASH_PRIMARY_TABLE(SkippableSplashScreenTable, SkippableSplashScreen::DeletingDestructor);
SPLASH_PRIMARY_TABLE(LoadWaitSplashScreenTable, LoadWaitSplashScreen::DeletingDestructor);
SPLASH_PRIMARY_TABLE(LoadWaitSplashScreenAltTable, LoadWaitSplashScreen::DeletingDestructor);
#undef SPLASH_PRIMARY_TABLE

using FE = FrameworkElement;
GUEST_CLASS_TABLE_DERIVED(SkippableSplashElementTable, FrameworkElementTable, FE::kSlotCount,
                          {{FE::kDeletingDestructorSlot,
                            BASE_ADJUSTOR(kElementOffset, SkippableSplashScreen::DeletingDestructor)},
                           {FE::kOwnerOperationASlot, SkippableSplashScreen::ClearElementFlag},
                           {FE::kOwnerOperationBSlot, SkippableSplashScreen::SetElementFlag},
                           {FE::kOnInputAcceptedSlot, SkippableSplashScreen::NotifyInput},
                           {FE::kOnInputRefusedSlot, SkippableSplashScreen::NotifyInputForced}});
GUEST_CLASS_TABLE(SkippableSplashSecondaryTable,
                  {BASE_ADJUSTOR(kSecondaryOffset, SkippableSplashScreen::DeletingDestructor),
                   BASE_ADJUSTOR(kSecondaryOffset, SplashScreen::Draw)});
GUEST_CLASS_TABLE(SkippableSplashRequestTable,
                  {BASE_ADJUSTOR(offsetof(SkippableSplashScreen, picture), SkippableSplashScreen::DeletingDestructor),
                   BASE_ADJUSTOR(offsetof(SkippableSplashScreen, picture), SplashScreen::OnLoaded),
                   SplashPictureRequest::OnRequestNotice});

#define LOAD_WAIT_TABLES(secondaryTable, requestTable)                                                                      \
  GUEST_CLASS_TABLE(secondaryTable,                                                                               \
                    {BASE_ADJUSTOR(offsetof(LoadWaitSplashScreen, secondary), LoadWaitSplashScreen::DeletingDestructor), \
                     BASE_ADJUSTOR(offsetof(LoadWaitSplashScreen, secondary), SplashScreen::Draw)});               \
  GUEST_CLASS_TABLE(requestTable,                                                                                 \
                    {BASE_ADJUSTOR(offsetof(LoadWaitSplashScreen, picture), LoadWaitSplashScreen::DeletingDestructor), \
                     BASE_ADJUSTOR(offsetof(LoadWaitSplashScreen, picture), SplashScreen::OnLoaded),             \
                     SplashPictureRequest::OnRequestNotice})

LOAD_WAIT_TABLES(LoadWaitSplashSecondaryTable, LoadWaitSplashRequestTable);
LOAD_WAIT_TABLES(LoadWaitSplashAltSecondaryTable, LoadWaitSplashAltRequestTable);
#undef LOAD_WAIT_TABLES

}  // namespace game
