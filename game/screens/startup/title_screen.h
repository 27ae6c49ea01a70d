// The title screen: it stands between the start-up and the game proper. Its opening prepares the
// screen, checks the user and shows a resumed relaunch's message; it fades in, waits for the press
// of start, signs the player in, loads content and progress through platform task sequences and
// runs its 21-state check sequence; FinishSequence (its End) fades it out.
//
// Modes (its Update, run in stage 2): 0 platform task sequence, 1 the platform request state,
// 2 waiting for the press, 3 a countdown, 4 sign-in, 5 the initial check, 6 content and
// progress, 7 the check sequence.
#pragma once

#include "console/sysapi/message_box_ui.h"
#include "game/core/registered_object.h"
#include "game/framework/core/framework_element.h"
#include "game/framework/core/framework_object.h"
#include "game/framework/core/tween.h"
#include "game/online/net_embedded_record.h"
#include "game/services/platform_task.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kTitleTextChars = 256;
inline constexpr u32 kTitleBodyChars = 512;

struct TitleScreen {
  /*0x000*/ StagedObject base;
  /*0x01C*/ RegisteredObjectSecondary secondary;
  /*0x02C*/ Tween tween;
  /*0x05C*/ FrameworkElement element;
  /*0x140*/ be<u32> word140;
  /*0x144*/ be<u32> frameCounter;
  /*0x148*/ be<u32> word148;
  /*0x14C*/ be<u32> phase;  // 4 opening, 1 fading in, 3 running, 2 fading out
  /*0x150*/ be<u32> fiveSecondFrames;
  /*0x154*/ be<u32> openStep;
  /*0x158*/ be<u32> fadeStep;
  /*0x15C*/ be<u32> fadeCounter;
  /*0x160*/ be<f32> blank;
  /*0x164*/ be<f32> scaled;
  /*0x168*/ be<u32> inputReady;
  /*0x16C*/ be<s32> player;
  /*0x170*/ u8 tweenArray[0x30];  // a TweenArray of one record
  /*0x1A0*/ be<u32> buttonList;
  /*0x1A4*/ be<u16> buttonText[kTitleTextChars];
  /*0x3A4*/ be<u16> titleText[kTitleTextChars];
  /*0x5A4*/ be<u16> bodyText[kTitleBodyChars];
  /*0x9A4*/ be<u32> messageResult;
  /*0x9A8*/ console::sysapi::XOverlapped messageOverlapped;
  /*0x9C4*/ be<s32> countdown;
  /*0x9C8*/ be<u32> mode;
  /*0x9CC*/ be<u32> mode1Step;
  /*0x9D0*/ be<u32> sequenceState;
  /*0x9D4*/ be<u32> reloadStep;
  /*0x9D8*/ be<u32> flowObject;
  /*0x9DC*/ be<u32> mode4Step;
  /*0x9E0*/ be<u32> mode5Step;
  /*0x9E4*/ be<u32> furtherWords[5];
  /*0x9F8*/ NetEmbeddedRecord onlineRecord;
  /*0xA0C*/ be<u32> mode0Step;
  /*0xA10*/ be<u32> mode6Step;
  /*0xA14*/ be<u32> taskSequence;
  /*0xA18*/ PlatformTask task;

  static constexpr u32 kCategory = 14;
  static constexpr u32 kDrawCategory = 48;
  static constexpr u32 kElementTickerCategory = 2;
  // The flow object's heap while the check sequence runs it.
  static constexpr u32 kFlowHeapIndex = 42;

  static u32 Create();
  static u32 Construct(u32 screen);
  static u32 DeletingDestructor(u32 screen, u32 flags);
  // Stage 2: the mode handler, then the input and service words.
  static void Update(u32 screen);
  static void RunMode0(u32 screen);
  static void RunMode1(u32 screen);
  static void RunMode2(u32 screen);
  static void RunMode3(u32 screen);
  static void RunMode4(u32 screen);
  static void RunMode5(u32 screen);
  static void RunMode6(u32 screen);
  static void RunCheckSequence(u32 screen);
  // Stage handlers.
  static void RunOpening(u32 screen);
  static void TickFrame(u32 screen);
  static void TickFade(u32 screen);
  // The staged operations: Begin, OnShown, End (the check sequence's FinishSequence) and
  // EndAlternative.
  static void EnterStage1(u32 screen);
  static void EnterStage2(u32 screen);
  static void EnterStage3(u32 screen);
  static void EnterStage4(u32 screen);
  static void FinishSequence(u32 screen);
  static void DrawOverlay(u32 screen);
  static void PrepareOpening(u32 screen);
  static void StartOpening(u32 screen);
  static u32 ShowRelaunchMessage(u32 screen);
  static void UpdateFlowLayout(u32 screen, s32 value);
  // The check sequence's flow object: made in the last heap from the top (state 1 also activates
  // it and moves it to heap 42); none without room (logged once).
  static void CreateFlowObject(u32 screen, bool activate);
  static void DeleteFlowObject(u32 screen);
  static void CreateTaskSequence(u32 screen, u32 kind);
  static void DeleteTaskSequence(u32 screen);
};
GUEST_OFFSET(TitleScreen, element, 0x5C);
GUEST_OFFSET(TitleScreen, messageOverlapped, 0x9A8);
GUEST_OFFSET(TitleScreen, flowObject, 0x9D8);
GUEST_OFFSET(TitleScreen, task, 0xA18);
GUEST_SIZE(TitleScreen, 0xA70);

// Set while the game returns to the title; the menu's start clears it.
extern guest::Global<be<u32>> TitleReturnFlag;
extern guest::ClassTable TitleScreenTable;
extern guest::ClassTable TitleScreenSecondaryTable;
extern guest::ClassTable TitleScreenElementTable;

// Ids and values the title uses.
inline constexpr u32 kTitlePressInput = 0x4000;
inline constexpr u32 kTitlePressSound = 60174;
inline constexpr s32 kTitlePressCountdown = 180;
inline constexpr u32 kTitleSignInMessage = 30528;
inline constexpr u32 kTitleNoticeMessage = 30526;
inline constexpr u32 kTitleRequestRow0Category = 46;
inline constexpr u32 kTitleEffectValue = 70175;
// The player-settings template in save block B and the bytes the title applies.
inline constexpr u32 kSettingsTemplateOffset = 2296;
inline constexpr u32 kBrightnessByte = 72;
inline constexpr u32 kVolumeByteSlot0 = 49;
inline constexpr u32 kVolumeByteSlot1 = 47;
inline constexpr u32 kVolumeByteSlots23 = 51;

}  // namespace game
