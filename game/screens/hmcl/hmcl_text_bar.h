// The HMCl component's text bar: the button hints of the screen on show. Its value names a bar
// definition of up to five segments, each one or two localized texts side by side, which the bar
// measures, lays out (centred) and draws over its frame, element 365 of the shared layout. The
// frame opens and closes with its own tween; the segments fade with the element's tweens.
#pragma once

#include "game/framework/core/tween.h"
#include "game/screens/hmcl/hmcl_data.h"
#include "game/screens/hmcl/hmcl_element.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

inline constexpr u32 kBarSegmentSize = 145;
// A segment holds at most this many bytes of text: its buffer less room to spare.
inline constexpr s32 kBarSegmentTextLimit = 142;
inline constexpr s32 kBarDefaultSpacing = 32;
inline constexpr s32 kBarFrameElement = 365;
// Its alpha is put back to full before every draw of the frame.
inline constexpr s32 kBarFrameFadeElement = 205;

struct HmclTextBar {
  /*0x000*/ HmclElement base;
  /*0x22C*/ char segments[kBarSegmentCount][kBarSegmentSize];
  /*0x501*/ u8 pad_501[3];
  /*0x504*/ Tween frameTween;
  /*0x534*/ be<s32> framePhase;  // 0 steady, 1 opening, 2 closing
  /*0x538*/ be<f32> segmentX[kBarSegmentCount];
  /*0x54C*/ be<s32> spacing;
  /*0x550*/ be<f32> totalWidth;
  /*0x554*/ be<s32> centred;    // 1: the segments are centred after every append
  /*0x558*/ be<s32> fontIndex;  // the host's text element the bar draws with
  /*0x55C*/ be<f32> segmentScaleX[kBarSegmentCount];
  /*0x570*/ be<f32> segmentScaleY[kBarSegmentCount];

  static void Construct(u32 bar, u32 category, u32 drawCategory);
  static void Destruct(u32 bar);
  static u32 DeletingDestructor(u32 bar, u32 flags);

  static void ClearContent(u32 bar);
  static void ApplyTarget(u32 bar);
  // 1 when `text` was appended to segment `segment` (0..4), else 0.
  static u32 AppendToSegment(u32 bar, u32 text, s32 segment);
  // With nothing changing, the request becomes `value` and every phase steady.
  static void ForceSteady(u32 bar, s32 value);
  // 1 while the frame or the segments open, else 2 while either closes, else 0.
  static s32 GetPhase(u32 bar);
  static void StartFrameTransition(u32 bar, u32 open);
  static void BeginTransition(u32 bar, u32 show);
  static void Update(u32 bar);
  static void Draw(u32 drawPart);
};
GUEST_OFFSET(HmclTextBar, segments, 0x22C);
GUEST_OFFSET(HmclTextBar, frameTween, 0x504);
GUEST_OFFSET(HmclTextBar, segmentX, 0x538);
GUEST_OFFSET(HmclTextBar, segmentScaleY, 0x570);
GUEST_SIZE(HmclTextBar, 0x584);

extern guest::ClassTable HmclTextBarTable;
extern guest::ClassTable HmclTextBarDrawTable;

inline HmclTextBar* HmclTextBarAt(u32 bar) { return guest::View<HmclTextBar>(bar); }

}  // namespace game
