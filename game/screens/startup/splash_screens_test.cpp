#include "game/screens/startup/splash_screens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/mode_sequence.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/core/object_registry.h"
#include "game/core/region_settings.h"
#include "game/flow/component_host.h"
#include "game/flow/hmcl.h"
#include "game/render/render_node_test_support.h"
#include "game/screens/startup/startup_step.h"
#include "game/screens/startup/startup_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/graphics_trace.h"
#include "testing/pack_builder.h"
#include "tools/sample_game_data.h"

namespace game {
namespace {

u32 SplashTestTextsLoaded(u32) { return 1; }
void SplashTestRequestTexts(u32, u32, u32) {}
GUEST_FUNCTION_AUTO(SplashTestTextsLoaded);
GUEST_FUNCTION_AUTO(SplashTestRequestTexts);
GUEST_CLASS_TABLE(SplashTestTextTable, {nullptr, nullptr, nullptr, SplashTestRequestTexts, SplashTestTextsLoaded});

SplashPictureRequest* PictureOf(u32 screen) {
  const bool skippable = guest::Load32(screen) == SkippableSplashScreenTable.address();
  return guest::View<SplashPictureRequest>(screen + (skippable ? offsetof(SkippableSplashScreen, picture)
                                                               : offsetof(LoadWaitSplashScreen, picture)));
}
void MarkLoaded(u32 screen) {
  std::atomic_ref<u32>(*reinterpret_cast<u32*>(&PictureOf(screen)->loaded)).store(__builtin_bswap32(1));
}
f32 Fade(u32 screen, u32 entry) { return PictureOf(screen)->fadeTweens.tweens[entry].parameters.value; }
u32 Stage(u32 screen) { return guest::View<StagedObject>(screen)->stage; }

class SplashScreenTest : public startup_testing::StartupScreenTest {
 protected:
  void SetUp() override {
    StartupScreenTest::SetUp();
    *LocalizedStringTablePtr = FakeObject(SplashTestTextTable, 16);
  }
  void TearDown() override {
    DestroyComponentHostSingleton();
    StartupScreenTest::TearDown();
  }
  static void SetRegionCode(u32 code) {
    const u32 settings = OperatorNew(sizeof(RegionSettingsBase));
    std::memset(guest::HostAddress(settings), 0, sizeof(RegionSettingsBase));
    guest::View<RegionSettingsBase>(settings)->regionClass = code;
    *RegionSettingsPtr = settings;
  }
  // Frames until the screen leaves `stage`, at most `limit`.
  static u32 FramesIn(u32 screen, u32 stage, u32 limit, const std::function<void()>& before = {}) {
    u32 frames = 0;
    while (Stage(screen) == stage && frames < limit) {
      if (before) before();
      UpdateObjectRegistry();
      ++frames;
    }
    return frames;
  }
};

TEST_F(SplashScreenTest, TheSkippableSplashHolds181FramesUnlessStartIsPressed) {
  const u32 screen = Own(SkippableSplashScreen::Create());
  ASSERT_NE(screen, 0u);
  EXPECT_EQ(*BootScreensStarted, 1u);
  // Black until the picture arrives.
  EXPECT_EQ(FramesIn(screen, 0, 5), 5u);
  MarkLoaded(screen);
  EXPECT_EQ(FramesIn(screen, 0, 5), 1u);
  EXPECT_EQ(Fade(screen, 1), kSplashFullFade) << "the background starts opaque";
  FramesIn(screen, 1, 100);
  EXPECT_EQ(Stage(screen), 2u);
  EXPECT_EQ(FramesIn(screen, 2, 400), 182u) << "181 frames held, the fade-out starts on the 182nd";
  EXPECT_EQ(Stage(screen), 3u);
  // The picture fades first; the background only once it is gone.
  u32 frames = 0;
  while (PictureOf(screen)->fadeTweens.tweens[0].finished == 0 && frames++ < 100) {
    EXPECT_EQ(Fade(screen, 1), kSplashFullFade);
    UpdateObjectRegistry();
  }
  FramesIn(screen, 3, 100);
  EXPECT_EQ(StagedObject::IsFinished(screen), 1u);
  EXPECT_EQ(Fade(screen, 1), 0.0f);
  EXPECT_EQ(StartupStep::GetResult(screen), 1u);

  // Start pressed on the first frame shown: the fade-out starts on that frame.
  const u32 second = Own(SkippableSplashScreen::Create());
  MarkLoaded(second);
  FramesIn(second, 0, 5);
  FramesIn(second, 1, 100);
  EXPECT_EQ(FramesIn(second, 2, 400, [&] { guest::View<FrameworkElement>(second + kElementOffset)->pressed = kSplashSkipInput; }),
            1u);
}

TEST_F(SplashScreenTest, TheLoadWaitSplashesHoldAtLeast182And242Frames) {
  struct Case {
    u32 alternative;
    u32 region;
    u32 held;
  };
  for (const Case& c : {Case{0, 3, 182}, Case{1, 9, 242}}) {
    SetRegionCode(c.region);
    const u32 screen = Own(c.alternative != 0 ? LoadWaitSplashScreen::CreateAlt() : LoadWaitSplashScreen::Create());
    ASSERT_EQ(Stage(screen), 0u);
    MarkLoaded(screen);
    FramesIn(screen, 0, 5);
    FramesIn(screen, 1, 100);
    EXPECT_EQ(FramesIn(screen, 2, 400), c.held) << c.alternative;
    FramesIn(screen, 3, 100);
    EXPECT_EQ(StagedObject::IsFinished(screen), 1u);
    Release(screen);
  }
}

TEST_F(SplashScreenTest, TheLoadWaitSplashWaitsForTheTexts) {
  SetRegionCode(2);
  *LocalizedStringTablePtr = 0;
  const u32 screen = Own(LoadWaitSplashScreen::Create());
  MarkLoaded(screen);
  FramesIn(screen, 0, 5);
  FramesIn(screen, 1, 100);
  EXPECT_EQ(FramesIn(screen, 2, 300), 300u);
  *LocalizedStringTablePtr = FakeObject(SplashTestTextTable, 16);
  EXPECT_EQ(FramesIn(screen, 2, 10), 1u);
}

TEST_F(SplashScreenTest, TheRegionCodeChoosesOneOfTheTwinsAndAShownStepSkipsBoth) {
  struct Case {
    int region;  // -1: no region settings (code 8)
    bool shown;
    bool first, second;
  };
  const Case cases[] = {{2, false, true, false}, {6, false, true, false}, {1, false, false, true},
                        {7, false, false, true}, {-1, false, false, true}, {3, true, false, false},
                        {-1, true, false, false}};
  for (const Case& c : cases) {
    *RegionSettingsPtr = 0;
    if (c.region >= 0) SetRegionCode(static_cast<u32>(c.region));
    ModeSequenceState->visitedSteps[0] = c.shown ? 1 : 0;
    const u32 first = Own(LoadWaitSplashScreen::Create());
    const u32 second = Own(LoadWaitSplashScreen::CreateAlt());
    EXPECT_EQ(StagedObject::IsFinished(first), c.first ? 0u : 1u) << c.region << " shown " << c.shown;
    EXPECT_EQ(StagedObject::IsFinished(second), c.second ? 0u : 1u) << c.region << " shown " << c.shown;
    EXPECT_EQ(StartupStep::GetResult(first), c.first ? 0u : 1u);
    EXPECT_EQ(guest::View<LoadWaitSplashScreen>(first)->secondary.active, c.first ? 1u : 0u);
    Release(second);
    Release(first);
  }
}

// --- the draw, replayed through the trace backend ---

class SplashDrawTest : public render_testing::RenderNodeTest {
 protected:
  void SetUp() override {
    RenderNodeTest::SetUp();
    MakeDisplayRecord();
    LoadQuadEffects();
    CreateObjectRegistry(16);
    ConfigureObjectRegistry(31, 93, 16, 16, 4);
    DisplayRecordData->frameFactor = 1.0f;
    screen_ = SkippableSplashScreen::Construct(OperatorNew(sizeof(SkippableSplashScreen)));
  }
  void TearDown() override {
    guest::CallVirtual<void>(screen_, 0, 1u);
    DestroyObjectRegistry();
    RenderNodeTest::TearDown();
  }
  // The sample's picture delivered to the screen's request.
  void Deliver() {
    const std::vector<u8> pack =
        testing_support::PackBuilder().Add(0, sample_data::SampleSplashPicture(0xFFE0A020)).Build();
    const u32 block = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
    guest::WriteBytes(block, pack.data(), pack.size());
    const u32 request = screen_ + offsetof(SkippableSplashScreen, picture);
    guest::View<AsyncRequest>(request)->ownsData = 1;
    guest::CallVirtual<s32>(request, AsyncRequest::kOnDataSlot, block, static_cast<u32>(pack.size()));
  }
  void SetFades(f32 picture, f32 background) {
    SplashPictureRequest* p = PictureOf(screen_);
    p->fadeTweens.tweens[0].parameters.value = picture;
    p->fadeTweens.tweens[1].parameters.value = background;
  }
  // The quads of the replayed frame: each draw's four corners and the colour constant before it.
  struct Quad {
    std::vector<f32> corner0, corner2;
    f32 alpha;
  };
  std::vector<Quad> DrawnQuads() {
    std::vector<Quad> quads;
    f32 alpha = -1.0f;
    for (const auto& c : Commands()) {
      if (c.id == 19 && c.W(0) == 1) alpha = c.F(7);
      if (c.id == 18) quads.push_back({{c.F(4), c.F(5)}, {c.F(4 + 2 * (c.W(2) / 4)), c.F(5 + 2 * (c.W(2) / 4))}, alpha});
    }
    return quads;
  }
  u32 ReplayedDraws() {
    Replay();
    u32 draws = 0;
    for (const auto& frame : testing_support::ParseGraphicsTrace(trace_->Text())) {
      draws += static_cast<u32>(frame.Named("DrawVertices").size());
    }
    return draws;
  }
  u32 screen_ = 0;
};

TEST_F(SplashDrawTest, AtFullFadeTheBlackQuadThenThePictureAtItsSizeAtFullAlpha) {
  Deliver();
  ASSERT_EQ(SplashPictureRequest::IsLoaded(screen_ + offsetof(SkippableSplashScreen, picture)), 1u);
  ASSERT_NE(PictureOf(screen_)->renderObject, 0u);
  SetFades(kSplashFullFade, kSplashFullFade);
  Clear();
  SplashScreen::Draw(screen_);
  const std::vector<Quad> quads = DrawnQuads();
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].corner0, (std::vector<f32>{0, 0}));
  EXPECT_EQ(quads[0].corner2, (std::vector<f32>{1280, 720}));
  EXPECT_EQ(quads[0].alpha, 1.0f);
  EXPECT_EQ(quads[1].corner0, (std::vector<f32>{320, 180}));
  EXPECT_EQ(quads[1].corner2, (std::vector<f32>{320 + kSplashPictureWidth, 180 + kSplashPictureHeight}));
  EXPECT_EQ(quads[1].alpha, 1.0f) << "alpha 255";
  EXPECT_EQ(guest::View<RenderStateBase>(PictureOf(screen_)->renderObject)->colour[3], 255);
  EXPECT_EQ(ReplayedDraws(), 2u);

  SetFades(0.0f, kSplashFullFade);
  Clear();
  SplashScreen::Draw(screen_);
  EXPECT_EQ(DrawnQuads().size(), 1u) << "at fade 0.0 only the black quad";
  EXPECT_EQ(ReplayedDraws(), 1u);

  SetFades(0.0f, 0.0f);
  Clear();
  SplashScreen::Draw(screen_);
  EXPECT_EQ(DrawnQuads().size(), 0u) << "a faded-out background is not drawn";
}

TEST_F(SplashDrawTest, BeforeThePictureArrivesTheBackgroundIsOpaqueBlack) {
  SetFades(0.0f, 0.0f);
  Clear();
  SplashScreen::Draw(screen_);
  const std::vector<Quad> quads = DrawnQuads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].alpha, 1.0f);
}

}  // namespace
}  // namespace game
