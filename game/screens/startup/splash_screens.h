// The start-up splash screens: a full-screen picture loaded from a named pack, faded in, held,
// faded out. SkippableSplashScreen (a framework object) can be cut short with the press of start
// and fades its black background out after the picture; LoadWaitSplashScreen and its twin
// LoadWaitSplashScreenAlt (one of the two runs, chosen by the console's region code) stay until
// the sound bank, the texts and the file requests are ready. Stages: 0 loading, 1 fading in,
// 2 showing, 3 fading out, then 5.
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/framework_object.h"
#include "game/screens/startup/splash_picture_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct SkippableSplashScreen {
  /*0x000*/ FrameworkObject bases;
  /*0x110*/ SplashPictureRequest picture;
  /*0x338*/ be<u32> fadeOutPhase;  // 0: the picture fades, 1: the background
  /*0x33C*/ u8 pad_33C[4];

  static u32 Create();
  static u32 Construct(u32 screen);
  static u32 DeletingDestructor(u32 screen, u32 flags);
  static void SetFadeEntries(u32 screen);
  static void SetElementFlag(u32 element);
  static void ClearElementFlag(u32 element);
  static void NotifyInput(u32 element, u32 bit);
  static void NotifyInputForced(u32 element, u32 bit);
};
GUEST_OFFSET(SkippableSplashScreen, picture, 0x110);
GUEST_SIZE(SkippableSplashScreen, 832);

struct LoadWaitSplashScreen {
  /*0x000*/ StagedObject base;
  /*0x01C*/ RegisteredObjectSecondary secondary;
  /*0x02C*/ SplashPictureRequest picture;
  /*0x254*/ u8 pad_254[4];

  static u32 Create();
  static u32 CreateAlt();
  static u32 Construct(u32 screen, u32 alternative);
  static u32 DeletingDestructor(u32 screen, u32 flags);
};
GUEST_OFFSET(LoadWaitSplashScreen, picture, 0x2C);
GUEST_SIZE(LoadWaitSplashScreen, 600);
// The twin shares the layout; only its class tables and constants differ.
using LoadWaitSplashScreenAlt = LoadWaitSplashScreen;

// The operations the three share: the stage handlers, the fades, the draw and the picture's
// delivery. Each takes the whole screen object; the later bases' tables reach them through
// adjusting entries.
struct SplashScreen {
  static void BeginFadeIn(u32 screen);
  static void OnFadeInDone(u32 screen);
  static void BeginFadeOut(u32 screen);
  static void UpdateLoading(u32 screen);
  static void UpdateFadingIn(u32 screen);
  static void UpdateShowing(u32 screen);
  static void UpdateFadingOut(u32 screen);
  static void Draw(u32 screen);
  static s32 OnLoaded(u32 screen, u32 data, u32 size);
};

// Frames a screen holds its picture before it may fade out: 181 (the skippable screen and the
// load-wait screen) and 241 (its twin).
inline constexpr s32 kSplashHoldFrames = 180;
inline constexpr s32 kSplashHoldFramesAlt = 240;
// The press that cuts the skippable screen short.
inline constexpr u32 kSplashSkipInput = 0x4000;
// A fade's end value (the picture's full alpha) and its length in frames at 60 Hz.
inline constexpr f32 kSplashFullFade = 255.0f;
inline constexpr f32 kSplashFadeFrames = 30.0f;
// The picture's size on the 1280x720 screen, centred.
inline constexpr f32 kSplashPictureWidth = 640.0f;
inline constexpr f32 kSplashPictureHeight = 360.0f;

extern guest::Constant<char[10]> SkippableSplashPackName;
extern guest::Constant<char[10]> LoadWaitSplashPackName;
extern guest::Constant<char[10]> LoadWaitSplashAltPackName;
extern guest::ClassTable SkippableSplashScreenTable;
extern guest::ClassTable LoadWaitSplashScreenTable;
extern guest::ClassTable LoadWaitSplashScreenAltTable;
extern guest::ClassTable SkippableSplashElementTable;
extern guest::ClassTable SkippableSplashSecondaryTable;
extern guest::ClassTable SkippableSplashRequestTable;
extern guest::ClassTable LoadWaitSplashSecondaryTable;
extern guest::ClassTable LoadWaitSplashRequestTable;
extern guest::ClassTable LoadWaitSplashAltSecondaryTable;
extern guest::ClassTable LoadWaitSplashAltRequestTable;

}  // namespace game
