// The HMCl display elements' own data: the text bar's and the list panel's definitions (the texts
// shown for each value), and the scales, fade times and ticker settings of the three elements.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// A text id of a definition that stands for no text.
inline constexpr u16 kHmclNoText = 0xFFFF;

inline constexpr u32 kBarSegmentCount = 5;
inline constexpr u32 kListRowCount = 8;

// What the text bar shows for one value: per segment one or two texts side by side.
struct BarDefinition {
  /*0x00*/ be<u16> texts[kBarSegmentCount][2];  // first, second string id
  /*0x14*/ be<u16> value;                       // the key
  /*0x16*/ u8 unused16;
  /*0x17*/ u8 spacing;  // gap between segments
  /*0x18*/ u8 style;    // handed to SetStyle
  /*0x19*/ u8 pad_19[3];
};
GUEST_OFFSET(BarDefinition, value, 0x14);
GUEST_OFFSET(BarDefinition, spacing, 0x17);
GUEST_SIZE(BarDefinition, 28);

// What the list panel shows for one value: a title and up to eight rows of a key and a label.
struct ListDefinition {
  /*0x00*/ be<u16> rows[kListRowCount][2];  // key-text id, label-text id
  /*0x20*/ be<u16> value;                   // the key
  /*0x22*/ s8 title;                        // -1: the default title text
  /*0x23*/ u8 style;                        // handed to SetStyle
};
GUEST_OFFSET(ListDefinition, value, 0x20);
GUEST_SIZE(ListDefinition, 36);

inline constexpr u32 kHintDefinitionCount = 11;
inline constexpr u32 kListDefinitionCount = 2;

struct HintDefinitionTable {
  BarDefinition entries[kHintDefinitionCount];
};
struct ListDefinitionTable {
  ListDefinition entries[kListDefinitionCount];
};

// The hint texts, in the front end's string bank (20000-24999) beside the list's default title.
enum HmclHintText : u16 {
  kHintIconA = 24980,
  kHintIconB = 24981,
  kHintIconX = 24982,
  kHintIconY = 24983,
  kHintIconPad = 24984,
  kHintIconShoulders = 24985,
  kHintIconStart = 24986,
  kHintSelect = 24990,
  kHintBack = 24991,
  kHintMove = 24992,
  kHintChange = 24993,
  kHintShowList = 24994,
  kHintType = 24995,
  kHintDone = 24996,
  kHintDelete = 24997,
  kHintDetails = 24998,
};
// The list panel's title when its definition names none.
inline constexpr u32 kListDefaultTitleText = 24999;

extern guest::Constant<HintDefinitionTable> HintDefinitions;
extern guest::Constant<ListDefinitionTable> ListDefinitions;

// The scale of an element's texts and the full opacity of its draw records.
extern guest::Constant<be<f32>> DefaultElementScale;
// Fade times, in frames of a 60 Hz display: the elements' shows and hides, and the message text's.
extern guest::Constant<be<f32>> ElementFadeTime;
extern guest::Constant<be<f32>> MessageFadeTime;
// The range every fade tween runs through, and the factor that makes it an opacity.
extern guest::Constant<be<f32>> FadeRange;
extern guest::Constant<be<f32>> FadeToOpacity;
// Where texts start on the left (the message text and the bar's uncentred segments), and where
// the message text stops being visible on the right.
extern guest::Constant<be<f32>> TextStartX;
extern guest::Constant<be<f32>> TickerVisibleWidth;
// The message ticker: seconds before a scroll starts, and its speed in pixels a second.
extern guest::Constant<be<f32>> TickerDelay;
extern guest::Constant<be<f32>> TickerSpeed;
// The text bar: its text scale, its centre, the height of its texts and the half of a width.
extern guest::Constant<be<f32>> BarScaleFactor;
extern guest::Constant<be<f32>> BarCentre;
extern guest::Constant<be<f32>> BarAnchor;
extern guest::Constant<be<f32>> BarHalfFactor;
// The list panel: the scale of both layout variants, its frame's scale and place, the end of its
// layout transition while it animates, and the shortest width-based slide.
extern guest::Constant<be<f32>> ListVariantScale;
extern guest::Constant<be<f32>> ListFrameScaleX;
extern guest::Constant<be<f32>> ListFrameScaleY;
extern guest::Constant<be<f32>> ListFrameA;
extern guest::Constant<be<f32>> ListFrameB;
extern guest::Constant<be<f32>> ListLayoutEnd;
extern guest::Constant<be<f32>> ListMinimumTravel;

}  // namespace game
