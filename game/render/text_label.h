// Text labels: the render object that shows one string of a bitmap font on the 2-D screens. A
// label holds a UTF-8 or a 16-bit text, a font (a font-table handle for the page textures and the
// BitmapFont for glyphs and kerning), a position, colour and scale; it turns the text into one
// GlyphRecord per printable character (a code of 32 or more other than 127), measures it (with a
// one-entry cache), places it against an anchor and draws the records as filtered quads with
// their page textures. Codes from 0xE000 are icons: they keep their own colour and take only the
// label's alpha.
//
//   TextLabel::Construct(label, 0);
//   TextLabel::SetFont(label, fontHandle, font);
//   label->narrowText = text; label->narrowLength = bytes; label->dirtyFlags |= kTextDirtyRebuild;
//   TextMeasureCache::Invalidate(label + offsetof(TextLabel, measureCache));
//   guest::CallVirtual<void>(label, kNodeSlotPlaceCentred, anchor);
//   guest::CallVirtual<void>(label, kNodeSlotDraw);   // applies the dirty flags, then draws
//
// The display record is the current ScreenTransform: its halving flag is the labels' half mode
// (sizes times the half factor, spacings doubled), its scale and offset flags move the glyphs.
#pragma once

#include "game/render/handle_table.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Dirty flags. The rebuild runs alone; the partial updates run in the order 0x02, 0x04, 0x01,
// 0x08, 0x10.
inline constexpr u32 kTextDirtyPlacement = 0x01;
inline constexpr u32 kTextDirtyUpdate2 = 0x02;
inline constexpr u32 kTextDirtyUpdate4 = 0x04;
inline constexpr u32 kTextDirtyColour = 0x08;
inline constexpr u32 kTextDirtyAlpha = 0x10;
inline constexpr u32 kTextDirtyRebuild = 0x20;

// Texts are used up to this many bytes (narrow) or characters (wide) unless told otherwise, and
// BuildGlyphQuads converts a narrow text into at most this many characters.
inline constexpr s32 kTextDefaultLength = 1024;
// The measure cache keeps texts of at most this many bytes or characters.
inline constexpr u32 kTextCacheCapacity = 64;
// Drawn in a glyph quad list for a character the font has no glyph for.
inline constexpr u32 kGlyphQuadReplacement = '*';
// The first icon code.
inline constexpr s32 kTextIconCodeFirst = 0xE000;

// One printable character of a label, ready to draw.
struct GlyphRecord {
  /*0x00*/ be<f32> corners[4][4];  // (left, top), (left, bottom), (right, top), (right, bottom): x, y, depth, 1.0
  /*0x40*/ be<f32> textureRect[4];  // copied from the glyph
  /*0x50*/ be<s32> colour[4];       // R, G, B, A, 0..255
  /*0x60*/ Handle page;             // the page texture (render-object table)
  /*0x68*/ be<s32> code;            // 0: the record was left empty and is not drawn
  /*0x6C*/ be<u32> pad_6C;
};
GUEST_OFFSET(GlyphRecord, textureRect, 0x40);
GUEST_OFFSET(GlyphRecord, colour, 0x50);
GUEST_OFFSET(GlyphRecord, page, 0x60);
GUEST_OFFSET(GlyphRecord, code, 0x68);
GUEST_SIZE(GlyphRecord, 112);

// The font's four measures of a text: the label's width is scale x (m0 + m1) + base scale x m2,
// its height base scale y x m3.
struct TextMeasureResult {
  /*0x00*/ be<s32> m[4];
};
GUEST_SIZE(TextMeasureResult, 16);

// The last text a label measured and its result. Each area's first element tells which kind of
// text the entry holds: storing one kind clears the other area.
struct TextMeasureCache {
  /*0x00*/ TextMeasureResult result;
  /*0x10*/ char narrow[kTextCacheCapacity];
  /*0x50*/ be<u16> wide[kTextCacheCapacity];
  /*0xD0*/ be<s32> length;  // bytes or characters; -1 = empty

  static void Invalidate(u32 cache);
  // 1 and the result at `out` when the entry holds exactly `text`, else 0.
  static u32 LookUpNarrow(u32 cache, u32 text, u32 out);
  static u32 LookUpWide(u32 cache, u32 text, u32 out);
  // 1 after storing; 0 (nothing stored) for a text longer than the capacity.
  static u32 StoreNarrow(u32 cache, u32 text, u32 result);
  static u32 StoreWide(u32 cache, u32 text, u32 result);
};
GUEST_OFFSET(TextMeasureCache, narrow, 0x10);
GUEST_OFFSET(TextMeasureCache, wide, 0x50);
GUEST_OFFSET(TextMeasureCache, length, 0xD0);
GUEST_SIZE(TextMeasureCache, 212);

// The pen of a glyph layout: BeginGlyphLayout fills it, LayoutGlyph advances it.
struct GlyphLayoutState {
  /*0x00*/ be<f32> scaleX;
  /*0x04*/ be<f32> scaleY;
  /*0x08*/ be<f32> offsetX;
  /*0x0C*/ be<f32> offsetY;
  /*0x10*/ be<f32> adjustScaleX;
  /*0x14*/ be<f32> adjustScaleY;
  /*0x18*/ be<u32> adjust;  // 1 when a display offset or scale was taken
  /*0x1C*/ be<s32> spacing;
  /*0x20*/ be<f32> baseline;
  /*0x24*/ be<f32> spacingAccumulated;
  /*0x28*/ be<f32> pen;
};
GUEST_SIZE(GlyphLayoutState, 44);

// One glyph of a caller-owned quad list; also the record DrawRecordList draws (corners, the four
// texture-rectangle values, the resource to bind).
struct GlyphQuad {
  /*0x00*/ be<f32> corners[4][4];
  /*0x40*/ be<f32> textureRect[4];
  /*0x50*/ Handle page;
  /*0x58*/ be<u32> pad_58[2];
};
GUEST_OFFSET(GlyphQuad, page, 0x50);
GUEST_SIZE(GlyphQuad, 96);
using DrawRecord = GlyphQuad;

struct GlyphQuadList {
  /*0x00*/ be<s32> count;
  /*0x04*/ be<u32> quads;  // GlyphQuad array (operator new[]), or 0
};
GUEST_SIZE(GlyphQuadList, 8);
using DrawRecords = GlyphQuadList;

// Makes and frees glyph records for labels that do not use the game heap. Slots (allocator first):
enum TextRecordAllocatorSlot : u32 {
  kRecordAllocatorArray = 0,       // (bytes) -> address or 0
  kRecordAllocatorFreeArray = 1,   // (address)
  kRecordAllocatorRecord = 2,      // (bytes) -> address or 0
  kRecordAllocatorFreeRecord = 3,  // (address)
};

// The label's own class-table slots, after the render nodes' (RenderNodeSlot).
enum TextLabelSlot : u32 {
  kLabelSlotApplyPlacement = kNodeSlotCount,  // (label): dirty 0x01
  kLabelSlotApplyUpdate2,                     // (label): dirty 0x02
  kLabelSlotApplyUpdate4,                     // (label): dirty 0x04
  kLabelSlotApplyColour,                      // (label): dirty 0x08
  kLabelSlotApplyAlpha,                       // (label): dirty 0x10
  kLabelSlotRebuild,                          // (label): dirty 0x20
  kLabelSlotSetGlyphCount,                    // (label, count)
  kLabelSlotReleaseGlyphRecords,              // (label)
  kLabelSlotMeasure,                          // (label, width, height, result, spacing)
  kLabelSlotBeginGlyphLayout,                 // (label, state, pen, baseline, no-adjust, baseline offset)
  kLabelSlotLayoutGlyph,                      // (label, state, kerning, glyph)
  kLabelSlotDrawGlyphQuad,                    // (label, code, texture rect, anchor size or 0, a, b)
  kLabelSlotCount,
};

struct TextLabel {
  /*0x000*/ RenderObjectC base;
  /*0x150*/ be<u32> glyphRecords;     // array of GlyphRecord addresses, or 0
  /*0x154*/ be<s32> glyphCount;
  /*0x158*/ be<u32> recordAllocator;  // 0: the game heap
  /*0x15C*/ be<u32> dirtyFlags;
  /*0x160*/ be<u32> iconTint;         // 0: DrawGlyphQuad draws icons white with the label's alpha
  /*0x164*/ Handle font;              // font table: the page texture handles
  /*0x16C*/ Handle pageTexture;       // the page DrawGlyphQuad drew last
  /*0x174*/ be<u32> fontData;         // BitmapFont, or 0: nothing is built or drawn
  /*0x178*/ be<u32> narrowText;       // UTF-8, or 0
  /*0x17C*/ be<u32> wideText;         // big-endian 16-bit, used when narrowText is 0
  /*0x180*/ be<s32> narrowLength;     // bytes of the narrow text to use
  /*0x184*/ be<s32> wideLength;       // characters of the wide text to use
  /*0x188*/ be<s32> spacing;          // extra advance after each character
  /*0x18C*/ be<s32> fixedPitch;       // above 0: every character this wide
  /*0x190*/ be<u32> spare;            // kept for derived classes
  /*0x194*/ be<s32> spareIndices[2];  // -1, -1; kept for derived classes
  /*0x19C*/ be<f32> baseScale[2];     // the scale before any fitting
  /*0x1A4*/ TextMeasureCache measureCache;

  static u32 Construct(u32 label, u32 recordAllocator);
  static void Destruct(u32 label);
  static u32 DeletingDestructor(u32 label, u32 flags);

  // Records.
  static void SetGlyphCount(u32 label, s32 count);
  static void ReleaseGlyphRecords(u32 label);
  static void ApplyDirtyFlags(u32 label);
  static void RebuildAll(u32 label);
  static void ApplyPlacement(u32 label);
  static void ApplyUpdate2(u32 label);
  static void ApplyUpdate4(u32 label);
  static void ApplyColour(u32 label);
  static void ApplyAlpha(u32 label);
  static void RebuildGlyphRecords(u32 label);
  static void SetFixedPitch(u32 label, s32 value);
  // A new narrow text, used up to kTextDefaultLength bytes: rebuilt at the next draw and measured
  // afresh.
  static void GiveNarrowText(u32 label, u32 text);
  static void SetScale(u32 label, f32 sx, f32 sy, f32 sz);
  // The handle at `handle` is copied; `fontData` is the BitmapFont (0: no glyphs).
  static void SetFont(u32 label, u32 handle, u32 fontData);
  // 1 with the glyph address and kerning (s32) stored at the two outputs, else 0.
  static u32 LookUpGlyph(u32 label, u32 previous, u32 code, u32 outGlyph, u32 outKerning);
  static u32 CountPrintableChars(u32 label, u32 text);
  static u32 FontHasGlyphsFor(u32 label, u32 text);

  // Measurement. Null outputs are skipped.
  static void Measure(u32 label, u32 outWidth, u32 outHeight, u32 outResult, u32 outSpacing);
  // {width x H, height x H, 0.0, 1.0} (result first, as the node slots take it).
  static void GetHalfExtents(u32 result, u32 label);
  static s32 GetTextWidth(u32 label);
  static s32 GetTextHeight(u32 label);
  static void FitToWidth(u32 label, f32 maximum);

  // Placement (node slots 2 and 5, 3, 4) and glyph layout.
  static void PlaceCentred(u32 label, u32 anchor);
  static void PlaceLeft(u32 label, u32 anchor);
  // Reads x, y, z at `anchor`.
  static void PlaceRight(u32 label, u32 anchor);
  // The three-float position operation (node slot 6) with x, y and z.
  static void CallWithVectorComponents(u32 label, f32 x, f32 y, f32 z);
  // The rotated draw (node slot 13) with 1, 0 and -1; a label class without one traps.
  static void CallWithDefaults(u32 label);
  static void BeginGlyphLayout(u32 label, u32 state, s32 penStart, s32 baseline, u32 noAdjust, f32 baselineOffset);
  static void LayoutGlyph(u32 label, u32 state, s32 kerning, u32 glyph);

  // Quads.
  static u32 BuildGlyphQuads(u32 label, u32 list);
  static u32 ReleaseGlyphQuads(u32 label, u32 list);
  static void DrawGlyphQuad(u32 label, u32 code, u32 textureRect, u32 anchorSize, u32 a, u32 b);
  // Slot 1: the dirty flags, then every filled record as a filtered quad with its page texture.
  static void Draw(u32 label);
};
GUEST_OFFSET(TextLabel, glyphRecords, 0x150);
GUEST_OFFSET(TextLabel, dirtyFlags, 0x15C);
GUEST_OFFSET(TextLabel, iconTint, 0x160);
GUEST_OFFSET(TextLabel, font, 0x164);
GUEST_OFFSET(TextLabel, pageTexture, 0x16C);
GUEST_OFFSET(TextLabel, fontData, 0x174);
GUEST_OFFSET(TextLabel, narrowLength, 0x180);
GUEST_OFFSET(TextLabel, fixedPitch, 0x18C);
GUEST_OFFSET(TextLabel, baseScale, 0x19C);
GUEST_OFFSET(TextLabel, measureCache, 0x1A4);
GUEST_SIZE(TextLabel, 0x278);

// 1 for codes from 0xE000 as a signed value (negative codes are not icons). The label is not used.
u32 IsIconCharacter(u32 label, s32 code);
// Binds each record's resource into `item`, gives the item the record's four texture-rectangle
// values and records it as a filtered quad with the item's colour. 0 for an empty list, else 1.
u32 DrawRecordList(u32 item, u32 list);
// Writes (0, 0) at `out`; 1.
u32 WriteZeroPair(u32 object, u32 out);

// H: the half factor (half extents, half mode, and the rounding offset of the corner snap); F: the
// full-extent factor of the left and right placements; C: a halved glyph's top factor.
extern guest::Constant<be<f32>> TextHalfFactor;
extern guest::Constant<be<f32>> TextFullExtentFactor;
extern guest::Constant<be<f32>> TextHalfModeTopFactor;

extern guest::ClassTable TextLabelTable;

// Views of console memory as these objects.
inline GlyphRecord* GlyphRecordAt(u32 address) { return guest::View<GlyphRecord>(address); }
inline TextLabel* TextLabelAt(u32 address) { return guest::View<TextLabel>(address); }

}  // namespace game
