#include "game/render/display_modes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/sysapi/video.h"
#include "game/render/render_test_support.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

using DisplayModesTest = render_testing::RenderTest;

const DisplayRecord& D() { return *DisplayRecordData; }

TEST_F(DisplayModesTest, OutputFlagsSelectTheOutputSizeAndOthersChangeNothing) {
  struct Case {
    u32 flags, width, height, half;
    f32 scale;
  };
  const Case cases[] = {{1, 640, 480, 240, 1.0f},    {2, 640, 480, 240, 1.0f},    {4, 640, 576, 288, 0.0f},
                        {8, 720, 480, 240, 1.0f},    {16, 720, 576, 288, 1.0f},   {32, 1920, 1080, 540, 1.0f},
                        {128, 1920, 1080, 540, 1.0f}, {64, 1280, 720, 360, 1.0f}, {256, 480, 272, 136, 1.0f}};
  for (const Case& c : cases) {
    SetOutputSize(64);
    SetOutputSize(c.flags);
    EXPECT_EQ(D().outputFlags, c.flags);
    EXPECT_EQ(D().outputWidth, c.width) << c.flags;
    EXPECT_EQ(D().outputHeight, c.height) << c.flags;
    EXPECT_EQ(D().halfHeight, c.half) << c.flags;
    EXPECT_EQ(D().outputScale, c.scale) << c.flags;
  }
  SetOutputSize(4);
  SetOutputSize(3);
  EXPECT_EQ(D().outputFlags, 3u);
  EXPECT_EQ(D().outputWidth, 640u);
  EXPECT_EQ(D().outputHeight, 576u);
  EXPECT_EQ(D().outputScale, 0.0f);
}

TEST_F(DisplayModesTest, TheStartUpRecordGivesRateTimingAndOutput) {
  MakeDisplayRecord(32, 60);
  EXPECT_EQ(*DisplayRecordInitialised, 1u);
  EXPECT_EQ(D().aspectSelector, 1u);
  EXPECT_EQ(D().word4, 70u);
  EXPECT_EQ(D().refreshRate, 60u);
  EXPECT_EQ(D().msPerFrame, 16u);
  EXPECT_FLOAT_EQ(D().frameStep, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(D().rateOverStep, 60.0f);
  EXPECT_EQ(D().frameFactor, 1.0f);
  EXPECT_EQ(D().durationScale, 1.0f);
  EXPECT_EQ(D().outputWidth, 1920u);
  EXPECT_EQ(D().outputHeight, 1080u);

  // Rate 0 means 60; a rate not listed leaves the rate and step as they were.
  SetDisplayRefreshRate(50);
  EXPECT_EQ(D().msPerFrame, 20u);
  EXPECT_FLOAT_EQ(D().frameFactor, 1.2f);
  SetDisplayRefreshRate(0);
  EXPECT_EQ(D().refreshRate, 60u);
  SetDisplayRefreshRate(75);
  EXPECT_EQ(D().refreshRate, 60u);
  EXPECT_FLOAT_EQ(D().frameStep, 1.0f / 60.0f);
  EXPECT_EQ(D().msPerFrame, 16u);
}

TEST_F(DisplayModesTest, HalvingAndRestoringTheRefreshRate) {
  MakeDisplayRecord(64, 60);
  HalveRefreshRate();
  EXPECT_EQ(D().refreshRate, 30u);
  EXPECT_EQ(D().msPerFrame, 33u);
  EXPECT_FLOAT_EQ(D().frameStep, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(D().frameFactor, 2.0f);
  EXPECT_FLOAT_EQ(D().durationScale, 2.0f);
  EXPECT_FLOAT_EQ(D().rateOverStep, 30.0f);
  HalveRefreshRate();  // 30 is not halved again
  EXPECT_EQ(D().refreshRate, 30u);

  DisplayRecordData->fullRateLock = 1;
  RestoreFullRefreshRate();
  EXPECT_EQ(D().refreshRate, 30u);
  DisplayRecordData->fullRateLock = 0;
  RestoreFullRefreshRate();
  EXPECT_EQ(D().refreshRate, 60u);
  EXPECT_EQ(D().msPerFrame, 16u);
  EXPECT_EQ(D().frameFactor, 1.0f);
  EXPECT_EQ(D().durationScale, 1.0f);

  SetDisplayRefreshRate(50);
  HalveRefreshRate();
  EXPECT_EQ(D().refreshRate, 25u);
  EXPECT_EQ(D().msPerFrame, 40u);
  RestoreFullRefreshRate();
  EXPECT_EQ(D().refreshRate, 50u);
  EXPECT_EQ(D().msPerFrame, 20u);
}

TEST_F(DisplayModesTest, TheVideoModeRecordAndScalerFollowTheDisplay) {
  struct Case {
    const char* name;
    u32 height, interlaced, wide, hiDef, standard, standard43;
    u32 mode, width, recordHeight, pal50;
    u32 scaler[7];
  };
  const Case cases[] = {
      {"high definition", 720, 0, 1, 1, 1, 0, 5, 1280, 720, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"PAL 576i wide", 576, 1, 1, 0, 3, 0, 5, 640, 432, 1, {0, 0, 1280, 720, 640, 432, 0}},
      {"NTSC wide", 480, 1, 1, 0, 1, 0, 5, 1280, 720, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"4:3 NTSC", 480, 1, 0, 0, 1, 1, 0, 640, 480, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"4:3 PAL 576i", 576, 1, 0, 0, 3, 1, 1, 640, 576, 1, {0, 0, 0, 0, 0, 0, 0}},
      {"letterboxed NTSC", 480, 1, 0, 0, 1, 0, 5, 640, 360, 0, {0, 0, 1280, 720, 640, 360, 0}},
      {"letterboxed PAL 576i", 576, 1, 0, 0, 3, 0, 5, 640, 432, 1, {0, 0, 1280, 720, 640, 432, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDisplayRecord(2, 60, c.standard43);
    guest::StackFrame frame;
    const u32 mode = frame.Alloc(sizeof(console::sysapi::VideoMode));
    std::memset(guest::HostAddress(mode), 0, sizeof(console::sysapi::VideoMode));
    auto* m = guest::View<console::sysapi::VideoMode>(mode);
    m->displayHeight = c.height;
    m->isInterlaced = c.interlaced;
    m->isWideScreen = c.wide;
    m->isHiDef = c.hiDef;
    m->videoStandard = c.standard;
    const u32 record = frame.Alloc(sizeof(DisplayModeRecord));
    FillDisplayModeRecord(record, mode);
    const DisplayModeRecord* r = guest::View<DisplayModeRecord>(record);
    EXPECT_EQ(r->modeIndex, c.mode);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->height, c.recordHeight);
    EXPECT_EQ(r->pal50, c.pal50);
    const u32 scaler = frame.Alloc(sizeof(ScalerParameters));
    std::memset(guest::HostAddress(scaler), 0xCD, sizeof(ScalerParameters));
    BuildScalerParameters(record, scaler);
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(guest::Load32(scaler + 4 * i), c.scaler[i]) << "word " << i;
  }
}

TEST_F(DisplayModesTest, AModeBeyondTheTableHasNoScaling) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(DisplayModeRecord));
  *guest::View<DisplayModeRecord>(record) = {};
  guest::View<DisplayModeRecord>(record)->modeIndex = 9;
  guest::View<DisplayModeRecord>(record)->height = 100;
  const u32 scaler = frame.Alloc(sizeof(ScalerParameters));
  std::memset(guest::HostAddress(scaler), 0xCD, sizeof(ScalerParameters));
  BuildScalerParameters(record, scaler);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(guest::Load32(scaler + 4 * i), 0u);
}

TEST_F(DisplayModesTest, TargetSurfacesFollowEachOtherInEdram) {
  const TargetSurfaceLayout hd = ComputeTargetSurfaceLayout(1280, 720, 0x18280186);
  EXPECT_EQ(hd.tilesAcross, 16u);
  EXPECT_EQ(hd.paddedWidth, 1280u);
  EXPECT_EQ(hd.paddedHeight, 720u);
  EXPECT_EQ(hd.bytesPerSample, 4u);
  EXPECT_EQ(hd.colourTiles, 720u);
  // 640 x 360 pads to 640 x 368; a 64-bit format (low bits 32) doubles the tiles.
  const TargetSurfaceLayout wide = ComputeTargetSurfaceLayout(641, 360, 0x00000020);
  EXPECT_EQ(wide.tilesAcross, 9u);
  EXPECT_EQ(wide.paddedWidth, 720u);
  EXPECT_EQ(wide.paddedHeight, 368u);
  EXPECT_EQ(wide.bytesPerSample, 8u);
  EXPECT_EQ(wide.colourTiles, 720u * 368u * 8u / 5120u);
}

}  // namespace
}  // namespace game
