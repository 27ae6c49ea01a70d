// Kind 1: the slot's text (or its number) through the bound text item label, one line at a time,
// each line case-changed, scaled to the slot's box, placed and drawn; and the fitting of a slot's
// text for code that measures outside the draw walk.
#include "game/framework/draw/text_element.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/core/utf8_case.h"
#include "game/framework/data/font_set.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/element_values.h"
#include "game/render/render_node.h"
#include "game/render/text_item_label.h"
#include "game/system/format_string.h"
#include "game/system/utf8.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_DATA(char[3], SlotNumberFormat, guest::kDataSegment, "%d");
GUEST_DATA(char[1], SlotEmptyText, guest::kDataSegment, "");

namespace {

constexpr u32 kNumberBufferSize = 64;
// A line goes into the table's line buffer when it and its zero fit.
constexpr u32 kLineBufferSize = kSlotLineBufferSize;
constexpr u8 kNewline = 10;
constexpr u32 kOneLineNodeFlag = 16;


enum class CaseChange { kNone, kUpper, kLower, kTitle };

TextLabel* Label(u32 label) { return guest::View<TextLabel>(label); }

CaseChange CaseOfLayout(u32 layout) {
  switch (layout) {
    case 0: case 5: case 9: return CaseChange::kUpper;
    case 2: case 6: case 10: return CaseChange::kLower;
    case 3: case 7: case 11: return CaseChange::kTitle;
    default: return CaseChange::kNone;
  }
}

CaseChange CaseOfStyle(u8 style) {
  switch (style) {
    case 1: return CaseChange::kUpper;
    case 2: return CaseChange::kLower;
    case 3: return CaseChange::kTitle;
    default: return CaseChange::kNone;
  }
}

void ApplyCase(CaseChange change, u32 text) {
  switch (change) {
    case CaseChange::kUpper: ToUpperUtf8(text); break;
    case CaseChange::kLower: ToLowerUtf8(text); break;
    case CaseChange::kTitle: ToTitleCaseUtf8(text); break;
    case CaseChange::kNone: break;
  }
}

void GiveText(u32 label, u32 text) { TextLabel::GiveNarrowText(label, text); }

void SetLayoutFlag(u32 label, u32 layout) { Label(label)->spare = layout < 4 ? 1 : 0; }

// The node slot of each placement mode: 1 right-aligned, 4 centred, any other left-aligned.
u32 PlacementSlot(u32 mode) {
  if (mode == 1) return kNodeSlotPlaceTopRight;
  if (mode == 4) return kNodeSlotPlaceCentred;
  return kNodeSlotPlaceTopLeft;
}

// The scale of the slot's own text: slot factor, slot scale, running scale.
f32 SlotScaleX(u32 table, u32 record) {
  return element::R(record)->scaleFactor[0] * element::T(table)->drawScale[0] * element::R(record)->scaleX;
}
f32 SlotScaleY(u32 table, u32 record) {
  return element::R(record)->scaleFactor[1] * element::T(table)->drawScale[1] * element::R(record)->scaleY;
}

}  // namespace

u32 SlotTextObject(u32 table, u32 binding) {
  if (binding >= kSlotSourceBindings) return 0;
  const SlotTable* t = element::T(table);
  const u32 set = t->sourceObjects[binding];
  if (set == 0) return 0;
  const FontSet* s = guest::View<FontSet>(set);
  const s32 index = t->sourceEntries[binding];
  if (s->fonts == 0 || index < 0 || static_cast<u32>(index) >= s->fontCount) return 0;
  return guest::View<Font>(s->fonts + static_cast<u32>(index) * sizeof(Font))->textObject;
}

void DrawTextElement(u32 table, u32 record) {
  ThreadHeapScope heap(GetLastHeapIndex(), kAllocateTopDown);
  const u32 binding = element::R(record)->entryIndex;
  const u32 label = SlotTextObject(table, binding);
  if (label == 0) return;
  const element::Colour c = element::EvaluateColour(table, record, false);
  if (!c.Visible()) return;
  element::StoreColour(label, c);

  element::Point p = element::EvaluatePosition(table, record);
  const f32 a = *ElementAnchorFactor;
  const u32 mode = element::R(record)->placementMode;
  if (mode != 4) {
    if (mode == 1) {
      p.x = std::fma(static_cast<f32>(element::T(table)->drawAnchor[0]), a, p.x);
    } else {
      p.x = std::fma(-static_cast<f32>(element::T(table)->drawAnchor[0]), a, p.x);
    }
    p.y = std::fma(-static_cast<f32>(element::T(table)->drawAnchor[1]), a, p.y);
  }

  const u32 layout = element::R(record)->textLayout;
  const bool oneLine = (element::R(record)->nodeFlags & kOneLineNodeFlag) != 0 || (layout >= 8 && layout <= 11);
  const u8 caseStyle = element::R(record)->textStyle[0];
  const CaseChange change = caseStyle != 0 ? CaseOfStyle(caseStyle) : CaseOfLayout(layout);
  const u8 fixedStep = element::R(record)->textStyle[1];
  const u8 style = element::R(record)->textStyle[2];
  SetLayoutFlag(label, layout);

  guest::StackFrame frame;
  u32 text = element::R(record)->text;
  u32 lines = 1;
  if (text != 0 && !oneLine) {
    for (const u8* at = guest::HostAddress(text); *at != 0; ++at) {
      if (*at != kNewline) continue;
      if (layout == 12) break;
      ++lines;
    }
  }
  if (element::R(record)->numberMode != 0) {
    const u32 number = frame.Alloc(kNumberBufferSize);
    FormatString(number, kNumberBufferSize, SlotNumberFormat.address(),
                 static_cast<s32>(element::R(record)->numberValue));
    text = number;
    lines = 1;
    SetLayoutFlag(label, layout);
  } else if (text == 0) {
    return;
  }
  GiveText(label, text);

  f32 sx = SlotScaleX(table, record);
  f32 sy = SlotScaleY(table, record);
  if (mode == 4) {
    TextLabel::SetScale(label, sx, sy, 1.0f);
    const f32 step = fixedStep != 0 ? static_cast<f32>(fixedStep)
                                    : static_cast<f32>(TextLabel::GetTextHeight(label)) * element::R(record)->scaleY;
    p.y = std::fma(-(static_cast<f32>(lines - 1) * step), a, p.y);
  }

  const u32 position = frame.Alloc(16);
  const u32 lineBuffer = table + offsetof(SlotTable, lineBuffer);
  u32 at = text;
  while (guest::Load8(at) != 0) {
    // The walk gives 0 for a text past its character limit and may step over the zero inside a
    // cut-short character: the line never runs past the zero, and always advances.
    const u32 bytes = static_cast<u32>(std::strlen(reinterpret_cast<const char*>(guest::HostAddress(at))));
    u32 rest = MultiByteStringLength(at);
    if (rest == 0 || rest > bytes) rest = bytes;
    u32 n = rest;
    bool endsWithNewline = false;
    if (!oneLine) {
      const s32 newline = FindMultiByteChar(at, kNewline);
      if (newline >= 0 && static_cast<u32>(newline) < rest) {
        n = static_cast<u32>(newline) + 1;
        endsWithNewline = true;
      }
    }
    std::memset(guest::HostAddress(lineBuffer), 0, kLineBufferSize);
    u32 line = lineBuffer;
    u32 block = 0;
    u32 copied = n;
    if (n + 1 >= kLineBufferSize) {
      block = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(n + 1, 2)
                                                : AllocateHeapUnits(HeapUnitsForBytes(n + 1), 2);
      if (block != 0) {
        line = block;
      } else {
        // Without a block the line is cut to what the line buffer holds.
        copied = kLineBufferSize - 1;
      }
    }
    std::memmove(guest::HostAddress(line), guest::HostAddress(at), copied);
    const u32 end = endsWithNewline && copied == n ? n - 1 : copied;
    guest::Store8(line + end, 0);
    at += n;
    ApplyCase(change, line);

    GiveText(label, line);
    Label(label)->spacing = element::T(table)->sourceValues[binding];
    if (style != 0) {
      TextLabel::SetFixedPitch(label, style);
      Label(label)->spacing = 0;
    }

    TextLabel::SetScale(label, 1.0f, 1.0f, 1.0f);
    const f32 h0 = static_cast<f32>(TextLabel::GetTextHeight(label));
    sx = SlotScaleX(table, record);
    sy = SlotScaleY(table, record);
    TextLabel::SetScale(label, sx, sy, 1.0f);
    f32 h = static_cast<f32>(TextLabel::GetTextHeight(label));
    const f32 boxHeight = element::R(record)->height;
    // A line that measures no height cannot be fitted to one.
    if (boxHeight != 0.0f && h0 != 0.0f) {
      sy = boxHeight / h0;
      h = boxHeight;
      TextLabel::SetScale(label, sx, sy, 1.0f);
    }
    if (element::R(record)->width > 0.0f) TextLabel::FitToWidth(label, element::R(record)->width);

    guest::StoreF32(position, p.x);
    guest::StoreF32(position + 4, p.y);
    guest::StoreF32(position + 8, p.z);
    guest::StoreF32(position + 12, 1.0f);
    guest::CallVirtual<void>(label, PlacementSlot(mode), position);
    const f32 rotation = element::R(record)->rotation;
    if (rotation != 0.0f) {
      RenderStateBase::SetRotation(label, 0.0f, 0.0f, rotation * static_cast<f32>(*ElementAngleFactor));
      TextItemLabel::DrawRotated(label, 1, 0, -1);
    } else {
      guest::CallVirtual<void>(label, kNodeSlotDraw);
    }
    p.y = fixedStep != 0 ? p.y + static_cast<f32>(fixedStep) : std::fma(h, sy, p.y);
    if (block != 0) FreeHeapBlock(block, 2);
    if (layout == 12) break;
  }
  if (style != 0) TextLabel::SetFixedPitch(label, 0);
  // The lines given to the label are gone or will be overwritten: it keeps an empty text.
  GiveText(label, SlotEmptyText.address());
}

namespace {

// The common part of the fit: the label prepared with the slot's text and scale, fitted to the
// box. False when the slot is no text slot, has no label or no text.
struct Fit {
  u32 label;
  f32 sx, sy;
  bool narrowed;
};

bool FitCommon(u32 table, u32 record, Fit& fit) {
  const u32 type = element::R(record)->typeRecord;
  if (type == 0 || element::Type(type)->kind != kSlotKindText) return false;
  const u32 binding = element::R(record)->entryIndex;
  const u32 label = SlotTextObject(table, binding);
  if (label == 0 || element::R(record)->text == 0) return false;
  GiveText(label, element::R(record)->text);
  Label(label)->spacing = element::T(table)->sourceValues[binding];
  f32 sx = element::T(table)->drawScale[0] * element::R(record)->scaleFactor[0] * element::R(record)->scaleX;
  f32 sy = element::T(table)->drawScale[1] * element::R(record)->scaleFactor[1] * element::R(record)->scaleY;
  TextLabel::SetScale(label, sx, sy, 1.0f);
  const f32 height = element::R(record)->height;
  if (height != 0.0f || std::isnan(height)) {
    const s32 h = TextLabel::GetTextHeight(label);
    // A text that measures no height keeps its scale: the fit would be infinite.
    if (h != 0) {
      sy = height / static_cast<f32>(h);
      TextLabel::SetScale(label, sx, sy, 1.0f);
    }
  }
  bool narrowed = false;
  const f32 width = element::R(record)->width;
  if (width != 0.0f || std::isnan(width)) {
    const f32 w = static_cast<f32>(TextLabel::GetTextWidth(label));
    if (width < w) {
      sx = sx * (width / w);
      narrowed = true;
    }
  }
  fit = {label, sx, sy, narrowed};
  return true;
}

}  // namespace

f32 FitSlotText(u32 table, u32 record) {
  Fit fit{};
  if (!FitCommon(table, record, fit)) return 0.0f;
  if (fit.narrowed) TextLabel::SetScale(fit.label, fit.sx, fit.sy, 1.0f);
  return static_cast<f32>(TextLabel::GetTextWidth(fit.label));
}

f32 MeasureTextInSlot(u32 table, u32 record, u32 text) {
  Fit fit{};
  if (!FitCommon(table, record, fit)) return 1.0f;
  GiveText(fit.label, text);
  Label(fit.label)->spacing = element::T(table)->sourceValues[element::R(record)->entryIndex];
  TextLabel::SetScale(fit.label, fit.sx, fit.sy, 1.0f);
  return static_cast<f32>(TextLabel::GetTextWidth(fit.label));
}

}  // namespace game
