#include "game/screens/hmcl/hmcl_data.h"

#include <initializer_list>
#include <utility>

namespace game {

namespace {

using HintPair = std::pair<u16, u16>;

// A bar definition: the segments' text pairs in order, the rest without text.
BarDefinition HintBar(u16 value, std::initializer_list<HintPair> segments) {
  BarDefinition d{};
  u32 k = 0;
  for (const HintPair& s : segments) {
    d.texts[k][0] = s.first;
    d.texts[k][1] = s.second;
    ++k;
  }
  for (; k < kBarSegmentCount; ++k) d.texts[k][0] = d.texts[k][1] = kHmclNoText;
  d.value = value;
  // The bar's own gap after a clear, so that every value spaces its hints alike.
  d.spacing = 32;
  d.style = 0;
  return d;
}

// A list definition: rows of (key text, label text), the rest without text.
ListDefinition HintList(u16 value, s8 title, u8 style, std::initializer_list<HintPair> rows) {
  ListDefinition d{};
  u32 k = 0;
  for (const HintPair& r : rows) {
    d.rows[k][0] = r.first;
    d.rows[k][1] = r.second;
    ++k;
  }
  for (; k < kListRowCount; ++k) d.rows[k][0] = d.rows[k][1] = kHmclNoText;
  d.value = value;
  d.title = title;
  d.style = style;
  return d;
}

HintDefinitionTable MakeHintDefinitions() {
  return {{
      HintBar(2, {{kHintIconA, kHintSelect}, {kHintIconB, kHintBack}}),
      // The on-screen keyboard.
      HintBar(4, {{kHintIconA, kHintType}, {kHintIconX, kHintDelete}, {kHintIconStart, kHintDone},
                  {kHintIconB, kHintBack}}),
      HintBar(5, {{kHintIconPad, kHintMove}, {kHintIconA, kHintSelect}}),
      HintBar(6, {{kHintIconA, kHintSelect}, {kHintIconB, kHintBack}, {kHintIconY, kHintShowList}}),
      HintBar(8, {{kHintIconPad, kHintChange}, {kHintIconA, kHintSelect}, {kHintIconB, kHintBack}}),
      // The sub-screen menu.
      HintBar(9, {{kHintIconPad, kHintMove}, {kHintIconA, kHintSelect}, {kHintIconB, kHintBack}}),
      HintBar(12, {{kHintIconA, kHintSelect}}),
      // The customisation screens: their lists and their menus.
      HintBar(50, {{kHintIconPad, kHintMove}, {kHintIconA, kHintSelect}, {kHintIconB, kHintBack},
                   {kHintIconY, kHintDetails}}),
      HintBar(52, {{kHintIconPad, kHintMove}, {kHintIconA, kHintSelect}, {kHintIconB, kHintBack},
                   {kHintIconShoulders, kHintChange}}),
      HintBar(53, {{kHintIconA, kHintSelect}, {kHintIconB, kHintBack}, {kHintIconX, kHintChange}}),
      HintBar(102, {{kHintIconB, kHintBack}}),
  }};
}

ListDefinitionTable MakeListDefinitions() {
  return {{
      // The controls of a screen: the default title, rows fading in with a slide by their width.
      HintList(2, -1, 1,
               {{kHintIconPad, kHintMove}, {kHintIconA, kHintSelect}, {kHintIconB, kHintBack},
                {kHintIconY, kHintDetails}}),
      // The keyboard's controls, more than four rows: the second layout variant.
      HintList(3, -1, 2,
               {{kHintIconPad, kHintMove}, {kHintIconA, kHintType}, {kHintIconX, kHintDelete},
                {kHintIconShoulders, kHintChange}, {kHintIconStart, kHintDone}, {kHintIconB, kHintBack}}),
  }};
}

}  // namespace

GUEST_DATA(HintDefinitionTable, HintDefinitions, guest::kDataSegment, MakeHintDefinitions());
GUEST_DATA(ListDefinitionTable, ListDefinitions, guest::kDataSegment, MakeListDefinitions());

// Texts at the font's own size, records at full opacity.
GUEST_CONST(be<f32>, DefaultElementScale, guest::kDataSegment, 1.0f);
// A fifth of a second to show or hide an element, a little longer for a message to cross-fade.
GUEST_CONST(be<f32>, ElementFadeTime, guest::kDataSegment, 12.0f);
GUEST_CONST(be<f32>, MessageFadeTime, guest::kDataSegment, 18.0f);
// Fades run through a colour channel's range: the bar draws the value as its texts' alpha.
GUEST_CONST(be<f32>, FadeRange, guest::kDataSegment, 255.0f);
GUEST_CONST(be<f32>, FadeToOpacity, guest::kDataSegment, 1.0f / 255.0f);
// The message text runs between the screen's safe margins of 160 pixels on a 1280-wide screen.
GUEST_CONST(be<f32>, TextStartX, guest::kDataSegment, 160.0f);
GUEST_CONST(be<f32>, TickerVisibleWidth, guest::kDataSegment, 1120.0f);
// Two seconds to read the start of a long message, then a scroll of 90 pixels a second to the left.
GUEST_CONST(be<f32>, TickerDelay, guest::kDataSegment, 2.0f);
GUEST_CONST(be<f32>, TickerSpeed, guest::kDataSegment, -90.0f);
// The bar's texts at the font's own size, centred on the screen, their middle 40 pixels above the
// bottom of a 720-high screen.
GUEST_CONST(be<f32>, BarScaleFactor, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, BarCentre, guest::kDataSegment, 640.0f);
GUEST_CONST(be<f32>, BarAnchor, guest::kDataSegment, 680.0f);
GUEST_CONST(be<f32>, BarHalfFactor, guest::kDataSegment, 0.5f);
// Both list layouts at full size; the frame at its own size, at the right of the screen's upper
// half, where it covers no menu.
GUEST_CONST(be<f32>, ListVariantScale, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, ListFrameScaleX, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, ListFrameScaleY, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, ListFrameA, guest::kDataSegment, 860.0f);
GUEST_CONST(be<f32>, ListFrameB, guest::kDataSegment, 200.0f);
// An animated panel's layout transition runs through the rows' fade range, so both end together.
GUEST_CONST(be<f32>, ListLayoutEnd, guest::kDataSegment, 255.0f);
// A width-based slide moves at least a row's height, so that even the widest panel is seen moving.
GUEST_CONST(be<f32>, ListMinimumTravel, guest::kDataSegment, 64.0f);

}  // namespace game
