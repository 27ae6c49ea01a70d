#include "game/render/text_label.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/render/render_item_quads.h"
#include "game/system/bitmap_font.h"
#include "game/system/data_block_allocation.h"
#include "game/system/utf8.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// H = 0.5: half extents are half the measured size, and the corner snap rounds half away from 0.
GUEST_CONST(be<f32>, TextHalfFactor, guest::kDataSegment, 0.5f);
// F = 2.0: turns half extents back into the full width and height for the left and right anchors.
GUEST_CONST(be<f32>, TextFullExtentFactor, guest::kDataSegment, 2.0f);
// C = 0.25 = H x H: a halved glyph hangs from its halved half height.
GUEST_CONST(be<f32>, TextHalfModeTopFactor, guest::kDataSegment, 0.25f);

namespace {
const FontGlyph* G(u32 glyph) { return guest::View<FontGlyph>(glyph); }

constexpr u32 kGlyphArrayLimit = 0x3FFF'FFFF;  // count x 4 must not wrap
constexpr u32 kQuadListLimit = 0x2AA'AAAA;     // (count + 1) x 96 must not wrap
constexpr u32 kImpossibleSize = 0xFFFF'FFFF;

bool Printable(s32 code) { return code >= 32 && code != 127; }

// The current display record, or null.
const ScreenTransform* Display() {
  const u32 record = *CurrentScreenTransform;
  return record != 0 ? guest::View<ScreenTransform>(record) : nullptr;
}

f32 Depth(u32 label) { return static_cast<f32>(static_cast<s32>(RenderStateBaseAt(label)->layer)); }

// The label's texts, walked character by character: the narrow text stepping by the lead-byte
// table up to its NUL (a character cut short by the NUL is invalid and ends the walk), or the
// wide text up to its terminator and never past `limit` characters.
class TextWalk {
 public:
  static TextWalk Narrow(u32 text) {
    TextWalk w;
    w.narrow_ = true;
    w.base_ = text;
    if (text != 0) w.bytes_ = console::crt::ConsoleString(text);
    return w;
  }
  static TextWalk Wide(u32 text, s32 limit) {
    TextWalk w;
    w.base_ = text;
    w.limit_ = text == 0 || limit < 0 ? 0 : static_cast<u32>(limit);
    return w;
  }
  // The label's own text: narrow when set, else wide.
  static TextWalk Of(u32 label) {
    const TextLabel* l = TextLabelAt(label);
    if (l->narrowText != 0) return Narrow(l->narrowText);
    return Wide(l->wideText, l->wideLength);
  }

  bool empty() const { return base_ == 0; }
  // The next character; false at the end.
  bool Next(s32* code) {
    if (base_ == 0) return false;
    if (narrow_) {
      if (pos_ >= bytes_.size() || count_ >= kMultiByteWalkLimit) return false;
      const u32 step = LeadByteStepTable->step[static_cast<u8>(bytes_[pos_])];
      const bool broken = step > bytes_.size() - pos_;
      *code = broken ? 0 : DecodeUtf8Char(base_ + static_cast<u32>(pos_));
      pos_ = broken ? bytes_.size() : pos_ + step;
      ++count_;
      return true;
    }
    if (count_ >= limit_) return false;
    const u16 unit = guest::Load16(base_ + 2 * count_);
    if (unit == 0) return false;
    ++count_;
    *code = unit;
    return true;
  }

 private:
  bool narrow_ = false;
  u32 base_ = 0;
  std::string_view bytes_;
  size_t pos_ = 0;
  u32 count_ = 0;
  u32 limit_ = 0;
};

u32 CountPrintable(TextWalk walk) {
  u32 n = 0;
  for (s32 code = 0; walk.Next(&code);) n += Printable(code) ? 1 : 0;
  return n;
}

// Copies the page texture handle of the page holding `code` into `out`, when the label's font
// handle resolves and the page is one the font has a handle for. False when nothing was copied.
bool CopyPageHandle(u32 label, u32 code, u32 out) {
  const u32 fontHandle = label + offsetof(TextLabel, font);
  Handle::RefreshFont(fontHandle);
  const u32 object = guest::View<Handle>(fontHandle)->object;
  const u32 font = TextLabelAt(label)->fontData;
  if (object == 0 || font == 0) return false;
  const s32 page = BitmapFont::FindPage(font, code);
  if (page < 0 || static_cast<u32>(page) >= guest::View<BitmapFont>(font)->pageCount) return false;
  const u32 handles = guest::Load32(object + 4);
  const s32 handleCount = static_cast<s32>(guest::Load32(object + 8));
  if (handles == 0 || page >= handleCount) return false;
  std::memmove(guest::HostAddress(out), guest::HostAddress(handles + 8 * static_cast<u32>(page)), sizeof(Handle));
  return true;
}

void SaveBounds(u32 label, u8 (&saved)[32]) { std::memcpy(saved, RenderItemBaseAt(label)->boundsMin, 32); }
void RestoreBounds(u32 label, const u8 (&saved)[32]) { std::memcpy(RenderItemBaseAt(label)->boundsMin, saved, 32); }

void WriteCorners(u32 corners, f32 left, f32 top, f32 right, f32 bottom, f32 depth) {
  be<f32>* c = guest::View<be<f32>>(corners);
  const f32 values[16] = {left, top, depth, 1.0f, left, bottom, depth, 1.0f,
                          right, top, depth, 1.0f, right, bottom, depth, 1.0f};
  for (u32 i = 0; i < 16; ++i) c[i] = values[i];
}

void CopyGlyphRect(u32 out, u32 glyph) {
  be<f32>* r = guest::View<be<f32>>(out);
  r[0] = static_cast<f32>(G(glyph)->uLeft);
  r[1] = static_cast<f32>(G(glyph)->vTop);
  r[2] = static_cast<f32>(G(glyph)->uRight);
  r[3] = static_cast<f32>(G(glyph)->vBottom);
}

// s32 arithmetic that wraps as the console's did.
s32 Add(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }
s32 Mul(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

// Characters (narrow: by the lead-byte table; wide: 16-bit units), bounded as TextWalk is.
u32 CountChars(TextWalk walk) {
  u32 n = 0;
  for (s32 code = 0; walk.Next(&code);) ++n;
  return n;
}

// Bytes (narrow) or units (wide) before the terminator, counted no further than `stop`.
u32 BoundedLength(u32 text, bool wide, u32 stop) {
  u32 n = 0;
  while (n < stop && (wide ? guest::Load16(text + 2 * n) : guest::Load8(text + n)) != 0) ++n;
  return n;
}

}  // namespace

// --- construction ---

u32 TextLabel::Construct(u32 label, u32 recordAllocator) {
  RenderObjectC::Construct(label);
  TextLabel* l = TextLabelAt(label);
  l->base.base.base.base.classTable = TextLabelTable.address();
  l->glyphRecords = 0;
  l->glyphCount = 0;
  l->recordAllocator = recordAllocator;
  l->dirtyFlags = 0;
  l->iconTint = 0;
  Handle* font = &l->font;
  font->id = 0;
  font->object = 0;
  l->pageTexture.id = 0;
  l->pageTexture.object = 0;
  l->fontData = 0;
  l->narrowText = 0;
  l->wideText = 0;
  l->narrowLength = kTextDefaultLength;
  l->wideLength = kTextDefaultLength;
  l->spacing = 0;
  l->fixedPitch = 0;
  l->spare = 0;
  l->spareIndices[0] = -1;
  l->spareIndices[1] = -1;
  l->baseScale[0] = 1.0f;
  l->baseScale[1] = 1.0f;
  const u32 cache = label + offsetof(TextLabel, measureCache);
  ZeroMemory(cache + offsetof(TextMeasureCache, narrow), kTextCacheCapacity);
  ZeroMemory(cache + offsetof(TextMeasureCache, wide), 2 * kTextCacheCapacity);
  TextMeasureCache::Invalidate(cache);
  return label;
}

void TextLabel::Destruct(u32 label) {
  RenderStateBaseAt(label)->classTable = TextLabelTable.address();
  ReleaseGlyphRecords(label);
  RenderStateB::Destruct(label);
}

u32 TextLabel::DeletingDestructor(u32 label, u32 flags) {
  Destruct(label);
  if (flags & 1) FreeHeapBlock(label, kHeapBlockObject);
  return label;
}

// --- records ---

void TextLabel::SetGlyphCount(u32 label, s32 count) {
  if (TextLabelAt(label)->glyphCount == count) return;
  guest::CallVirtual<void>(label, kLabelSlotReleaseGlyphRecords);
  if (count < 1) return;
  const u32 allocator = TextLabelAt(label)->recordAllocator;
  const u32 n = static_cast<u32>(count);
  const u32 arrayBytes = n > kGlyphArrayLimit ? kImpossibleSize : 4 * n;
  const u32 array = allocator != 0 ? guest::CallVirtual<u32>(allocator, kRecordAllocatorArray, arrayBytes)
                                   : AllocateDataBlock(arrayBytes);
  // A refused allocation leaves the label without records, never with null ones.
  if (array == 0) return;
  ZeroMemory(array, arrayBytes);
  TextLabelAt(label)->glyphRecords = array;
  for (u32 i = 0; i < n; ++i) {
    const u32 record = allocator != 0 ? guest::CallVirtual<u32>(allocator, kRecordAllocatorRecord, u32{sizeof(GlyphRecord)})
                                      : AllocateDataBlock(sizeof(GlyphRecord));
    if (record == 0) {
      TextLabelAt(label)->glyphCount = static_cast<s32>(i);
      ReleaseGlyphRecords(label);
      return;
    }
    ZeroMemory(record, sizeof(GlyphRecord));
    guest::Store32(array + 4 * i, record);
  }
  TextLabelAt(label)->glyphCount = count;
}

void TextLabel::ReleaseGlyphRecords(u32 label) {
  const u32 array = TextLabelAt(label)->glyphRecords;
  const u32 allocator = TextLabelAt(label)->recordAllocator;
  if (array != 0) {
    const s32 count = TextLabelAt(label)->glyphCount;
    for (s32 i = 0; i < count; ++i) {
      const u32 record = guest::Load32(array + 4 * static_cast<u32>(i));
      if (record == 0) continue;
      if (allocator != 0) {
        guest::CallVirtual<void>(allocator, kRecordAllocatorFreeRecord, record);
      } else {
        FreeHeapBlock(record, kHeapBlockData);
      }
    }
    if (allocator != 0) {
      guest::CallVirtual<void>(allocator, kRecordAllocatorFreeArray, array);
    } else {
      FreeHeapBlock(array, kHeapBlockData);
    }
  }
  TextLabelAt(label)->glyphCount = 0;
  TextLabelAt(label)->glyphRecords = 0;
}

void TextLabel::ApplyDirtyFlags(u32 label) {
  if (TextLabelAt(label)->dirtyFlags == 0) return;
  if (TextLabelAt(label)->dirtyFlags & kTextDirtyRebuild) {
    guest::CallVirtual<void>(label, kLabelSlotRebuild);
    return;
  }
  // Each update may clear further bits, so the word is read again before each test.
  const struct {
    u32 bit, slot;
  } order[] = {{kTextDirtyUpdate2, kLabelSlotApplyUpdate2},
               {kTextDirtyUpdate4, kLabelSlotApplyUpdate4},
               {kTextDirtyPlacement, kLabelSlotApplyPlacement},
               {kTextDirtyColour, kLabelSlotApplyColour},
               {kTextDirtyAlpha, kLabelSlotApplyAlpha}};
  for (const auto& step : order) {
    if (TextLabelAt(label)->dirtyFlags & step.bit) guest::CallVirtual<void>(label, step.slot);
  }
}

void TextLabel::RebuildAll(u32 label) { guest::CallVirtual<void>(label, kLabelSlotRebuild); }

// A placed label's glyphs follow its new bounds: they are built again.
void TextLabel::ApplyPlacement(u32 label) { guest::CallVirtual<void>(label, kLabelSlotRebuild); }
// Nothing of the plain label depends on these two bits; derived classes give them a meaning.
void TextLabel::ApplyUpdate2(u32 label) {
  TextLabelAt(label)->dirtyFlags = TextLabelAt(label)->dirtyFlags & ~kTextDirtyUpdate2;
}
void TextLabel::ApplyUpdate4(u32 label) {
  TextLabelAt(label)->dirtyFlags = TextLabelAt(label)->dirtyFlags & ~kTextDirtyUpdate4;
}

void TextLabel::ApplyColour(u32 label) {
  const u32 array = TextLabelAt(label)->glyphRecords;
  const s32 count = TextLabelAt(label)->glyphCount;
  for (s32 i = 0; array != 0 && i < count; ++i) {
    const u32 record = guest::Load32(array + 4 * static_cast<u32>(i));
    if (record == 0) continue;
    if (GlyphRecordAt(record)->code < kTextIconCodeFirst) {
      for (u32 k = 0; k < 4; ++k)
        GlyphRecordAt(record)->colour[k] = static_cast<s32>(RenderStateBaseAt(label)->colour[k]);
    } else {
      GlyphRecordAt(record)->colour[3] = static_cast<s32>(RenderStateBaseAt(label)->colour[3]);
    }
  }
  TextLabelAt(label)->dirtyFlags = TextLabelAt(label)->dirtyFlags & ~(kTextDirtyColour | kTextDirtyAlpha);
}

void TextLabel::ApplyAlpha(u32 label) {
  const u32 array = TextLabelAt(label)->glyphRecords;
  const s32 count = TextLabelAt(label)->glyphCount;
  for (s32 i = 0; array != 0 && i < count; ++i) {
    const u32 record = guest::Load32(array + 4 * static_cast<u32>(i));
    if (record != 0) GlyphRecordAt(record)->colour[3] = static_cast<s32>(RenderStateBaseAt(label)->colour[3]);
  }
  TextLabelAt(label)->dirtyFlags = TextLabelAt(label)->dirtyFlags & ~kTextDirtyAlpha;
}

void TextLabel::SetFixedPitch(u32 label, s32 value) {
  TextLabelAt(label)->fixedPitch = ScreenTransformHalves() ? Mul(value, 2) : value;
}

void TextLabel::GiveNarrowText(u32 label, u32 text) {
  TextLabel* l = TextLabelAt(label);
  l->dirtyFlags = l->dirtyFlags | kTextDirtyRebuild;
  l->narrowText = text;
  l->wideText = 0;
  l->narrowLength = kTextDefaultLength;
  l->wideLength = 0;
  TextMeasureCache::Invalidate(label + offsetof(TextLabel, measureCache));
}

void TextLabel::SetScale(u32 label, f32 sx, f32 sy, f32 sz) {
  TextLabelAt(label)->baseScale[0] = sx;
  TextLabelAt(label)->baseScale[1] = sy;
  RenderStateBaseAt(label)->scale[0] = sx;
  RenderStateBaseAt(label)->scale[1] = sy;
  RenderStateBaseAt(label)->scale[2] = sz;
}

void TextLabel::SetFont(u32 label, u32 handle, u32 fontData) {
  std::memmove(&TextLabelAt(label)->font, guest::HostAddress(handle), sizeof(Handle));
  TextLabelAt(label)->fontData = fontData;
}

u32 TextLabel::LookUpGlyph(u32 label, u32 previous, u32 code, u32 outGlyph, u32 outKerning) {
  const TextLabel* l = TextLabelAt(label);
  if (l->narrowText == 0 && l->wideText == 0) return 0;
  const u32 font = l->fontData;
  if (font == 0) return 0;
  const u32 glyph = BitmapFont::FindGlyph(font, code);
  if (glyph == 0) return 0;
  guest::Store32(outGlyph, glyph);
  guest::Store32(outKerning, BitmapFont::GetKerning(font, previous, code) & 0xFFFF);
  return 1;
}

u32 TextLabel::CountPrintableChars(u32, u32 text) { return CountPrintable(TextWalk::Narrow(text)); }

u32 TextLabel::FontHasGlyphsFor(u32 label, u32 text) {
  TextWalk walk = TextWalk::Narrow(text);
  guest::StackFrame frame;
  const u32 glyph = frame.Alloc(4);
  const u32 kerning = frame.Alloc(4);
  s32 previous = 0;
  for (u32 i = 0; i < 3; ++i) {
    s32 code = 0;
    if (!walk.Next(&code)) return 0;
    if (LookUpGlyph(label, static_cast<u32>(previous), static_cast<u32>(code), glyph, kerning) == 0) return 0;
    previous = code;
  }
  return 1;
}

void TextLabel::RebuildGlyphRecords(u32 label) {
  const u32 n = CountPrintable(TextWalk::Of(label));
  const u32 font = TextLabelAt(label)->fontData;
  if (font == 0 || n == 0) {
    guest::CallVirtual<void>(label, kLabelSlotReleaseGlyphRecords);
    return;
  }
  s32 x = guest::SaturatingCast<s32>(static_cast<f32>(RenderItemBaseAt(label)->boundsMin[0]));
  const s32 y = guest::SaturatingCast<s32>(static_cast<f32>(RenderItemBaseAt(label)->boundsMin[1]));
  guest::StackFrame frame;
  const u32 half = frame.Alloc(16);
  GetHalfExtents(half, label);
  const f32 halfY = guest::LoadF32(half + 4);
  u8 saved[32];
  SaveBounds(label, saved);
  guest::CallVirtual<void>(label, kLabelSlotSetGlyphCount, static_cast<s32>(n > 0x7FFF'FFFF ? 0x7FFF'FFFF : n));

  const f32 sx = RenderStateBaseAt(label)->scale[0];
  const f32 sy = RenderStateBaseAt(label)->scale[1];
  const f32 H = *TextHalfFactor;
  const f32 C = *TextHalfModeTopFactor;
  const bool halved = ScreenTransformHalves();
  const ScreenTransform* display = Display();
  const u32 glyphOut = frame.Alloc(4);
  const u32 kerningOut = frame.Alloc(4);
  const f32 depth = Depth(label);
  s32 previous = 0;
  s32 accumulated = 0;

  // Only records that really exist are filled; a shorter array (a refused allocation) ends it.
  const u32 array = TextLabelAt(label)->glyphRecords;
  const u32 records =
      array == 0 || TextLabelAt(label)->glyphCount < 0 ? 0 : static_cast<u32>(TextLabelAt(label)->glyphCount);
  for (u32 i = 0; i < records; ++i) {
    const u32 record = guest::Load32(array + 4 * i);
    if (record != 0) ZeroMemory(record, sizeof(GlyphRecord));
  }
  TextWalk walk = TextWalk::Of(label);
  for (u32 i = 0; i < records && i < n; ++i) {
    s32 code = 0;
    do {
      if (!walk.Next(&code)) code = -1;
    } while (code >= 0 && !Printable(code));
    if (code < 0) break;
    const u32 record = guest::Load32(array + 4 * i);
    if (LookUpGlyph(label, static_cast<u32>(previous), static_cast<u32>(code), glyphOut, kerningOut) == 0 &&
        LookUpGlyph(label, static_cast<u32>(previous), guest::View<BitmapFont>(font)->defaultCode, glyphOut,
                    kerningOut) == 0) {
      continue;  // the record stays empty (code 0) and is not drawn
    }
    if (record == 0) continue;
    const u32 glyph = guest::Load32(glyphOut);
    const s32 e = static_cast<s32>(guest::Load32(kerningOut));
    const f32 w = static_cast<f32>(G(glyph)->width);
    const f32 gh = static_cast<f32>(G(glyph)->height);
    const f32 ae = static_cast<f32>(Add(accumulated, e));
    f32 left, top, right, bottom;
    if (!halved) {
      left = std::fma(-ae, sx, static_cast<f32>(x));
      top = std::fma(-(gh * sy), H, static_cast<f32>(y) + halfY);
      right = std::fma(w, sx, left);
      bottom = std::fma(gh, sy, top);
    } else {
      left = std::fma(-(ae * sx), H, static_cast<f32>(x));
      top = std::fma(-(gh * sy), C, static_cast<f32>(y) + halfY);
      right = std::fma(w * sx, H, left);
      bottom = std::fma(gh * sy, H, top);
    }
    if (display != nullptr && display->offsetFlag == 1) {
      left += display->offsetX;
      right += display->offsetX;
      top += display->offsetY;
      bottom += display->offsetY;
    }
    if (display != nullptr && display->scaleFlag == 1) {
      left *= display->scaleX;
      right *= display->scaleX;
      top *= display->scaleY;
      bottom *= display->scaleY;
    }
    const f32 advance = static_cast<f32>(Add(static_cast<s32>(G(glyph)->width), -e)) * sx;
    x = Add(x, guest::SaturatingCast<s32>(halved ? advance * H : advance));
    previous = code;

    WriteCorners(record, left, top, right, bottom, depth);
    CopyGlyphRect(record + offsetof(GlyphRecord, textureRect), glyph);
    GlyphRecordAt(record)->code = code;
    if (code >= kTextIconCodeFirst) {
      for (u32 k = 0; k < 3; ++k) GlyphRecordAt(record)->colour[k] = 255;
      GlyphRecordAt(record)->colour[3] = static_cast<s32>(RenderStateBaseAt(label)->colour[3]);
    } else {
      for (u32 k = 0; k < 4; ++k)
        GlyphRecordAt(record)->colour[k] = static_cast<s32>(RenderStateBaseAt(label)->colour[k]);
    }
    CopyPageHandle(label, G(glyph)->code, record + offsetof(GlyphRecord, page));
    accumulated =
        Add(accumulated, halved ? Mul(TextLabelAt(label)->spacing, 2) : static_cast<s32>(TextLabelAt(label)->spacing));
  }
  TextLabelAt(label)->dirtyFlags = 0;
  RestoreBounds(label, saved);
}

// --- measurement ---

void TextMeasureCache::Invalidate(u32 cache) { guest::View<TextMeasureCache>(cache)->length = -1; }

u32 TextMeasureCache::LookUpNarrow(u32 cache, u32 text, u32 out) {
  const TextMeasureCache* c = guest::View<TextMeasureCache>(cache);
  if (c->length < 0 || c->narrow[0] == 0 || text == 0) return 0;
  const u32 length = BoundedLength(text, false, kTextCacheCapacity + 1);
  if (length != static_cast<u32>(static_cast<s32>(c->length)) ||
      std::memcmp(c->narrow, guest::HostAddress(text), length) != 0) {
    return 0;
  }
  std::memmove(guest::HostAddress(out), &c->result, sizeof(TextMeasureResult));
  return 1;
}

u32 TextMeasureCache::LookUpWide(u32 cache, u32 text, u32 out) {
  const TextMeasureCache* c = guest::View<TextMeasureCache>(cache);
  if (c->length < 0 || c->wide[0] == 0 || text == 0) return 0;
  const u32 length = BoundedLength(text, true, kTextCacheCapacity + 1);
  if (length != static_cast<u32>(static_cast<s32>(c->length)) ||
      std::memcmp(c->wide, guest::HostAddress(text), 2 * length) != 0) {
    return 0;
  }
  std::memmove(guest::HostAddress(out), &c->result, sizeof(TextMeasureResult));
  return 1;
}

u32 TextMeasureCache::StoreNarrow(u32 cache, u32 text, u32 result) {
  const u32 length = BoundedLength(text, false, kTextCacheCapacity + 1);
  if (length > kTextCacheCapacity) return 0;
  TextMeasureCache* c = guest::View<TextMeasureCache>(cache);
  ZeroMemory(cache + offsetof(TextMeasureCache, narrow), sizeof(c->narrow));
  std::memmove(c->narrow, guest::HostAddress(text), length);
  ZeroMemory(cache + offsetof(TextMeasureCache, wide), sizeof(c->wide));
  c->length = static_cast<s32>(length);
  std::memmove(&c->result, guest::HostAddress(result), sizeof(TextMeasureResult));
  return 1;
}

u32 TextMeasureCache::StoreWide(u32 cache, u32 text, u32 result) {
  const u32 length = BoundedLength(text, true, kTextCacheCapacity + 1);
  if (length > kTextCacheCapacity) return 0;
  TextMeasureCache* c = guest::View<TextMeasureCache>(cache);
  ZeroMemory(cache + offsetof(TextMeasureCache, narrow), sizeof(c->narrow));
  ZeroMemory(cache + offsetof(TextMeasureCache, wide), sizeof(c->wide));
  std::memmove(c->wide, guest::HostAddress(text), 2 * length);
  c->length = static_cast<s32>(length);
  std::memmove(&c->result, guest::HostAddress(result), sizeof(TextMeasureResult));
  return 1;
}

void TextLabel::Measure(u32 label, u32 outWidth, u32 outHeight, u32 outResult, u32 outSpacing) {
  guest::StackFrame frame;
  const u32 result = frame.Alloc(sizeof(TextMeasureResult));
  s32 spacingTotal = 0;
  const TextLabel* l = TextLabelAt(label);
  const bool halved = ScreenTransformHalves();
  const f32 H = *TextHalfFactor;
  f32 sx = RenderStateBaseAt(label)->scale[0];
  f32 bx = l->baseScale[0];
  f32 by = l->baseScale[1];
  if (halved) {
    sx *= H;
    bx *= H;
    by *= H;
  }
  const u32 narrow = l->narrowText;
  const u32 wide = l->wideText;
  const u32 font = l->fontData;
  const u32 cache = label + offsetof(TextLabel, measureCache);
  if (narrow != 0 || wide != 0) {
    // Without font data there is nothing to measure with: the font's part stays 0.
    if (narrow != 0) {
      if (TextMeasureCache::LookUpNarrow(cache, narrow, result) == 0 && font != 0) {
        const s32 length = l->narrowLength;
        BitmapFont::MeasureMultiByteText(font, narrow, length < 0 ? 0 : static_cast<u32>(length), result);
        TextMeasureCache::StoreNarrow(cache, narrow, result);
      }
    } else if (TextMeasureCache::LookUpWide(cache, wide, result) == 0 && font != 0) {
      const s32 length = l->wideLength;
      BitmapFont::MeasureText(font, wide, length < 0 ? 0 : static_cast<u32>(length), result);
      TextMeasureCache::StoreWide(cache, wide, result);
    }
    TextMeasureResult* m = guest::View<TextMeasureResult>(result);
    const s32 pitch = l->fixedPitch;
    const s32 c = l->spacing;
    if (pitch > 0 || c != 0) {
      const s32 n = static_cast<s32>(CountChars(TextWalk::Of(label)));
      if (pitch > 0) {
        m->m[0] = Mul(pitch, n);
        m->m[1] = 0;
        m->m[2] = 0;
      }
      if (c != 0) spacingTotal = Mul(halved ? Mul(c, 2) : c, Add(n, -1));
    }
  }
  const TextMeasureResult* m = guest::View<TextMeasureResult>(result);
  f32 width = sx * static_cast<f32>(static_cast<s32>(m->m[1]));
  width = std::fma(sx, static_cast<f32>(Add(m->m[0], -spacingTotal)), width);
  width = std::fma(bx, static_cast<f32>(static_cast<s32>(m->m[2])), width);
  const f32 height = by * static_cast<f32>(static_cast<s32>(m->m[3]));
  if (outSpacing != 0) guest::Store32(outSpacing, static_cast<u32>(spacingTotal));
  if (outWidth != 0) guest::StoreF32(outWidth, width);
  if (outHeight != 0) guest::StoreF32(outHeight, height);
  if (outResult != 0) std::memmove(guest::HostAddress(outResult), m, sizeof(TextMeasureResult));
}

void TextLabel::GetHalfExtents(u32 result, u32 label) {
  guest::StackFrame frame;
  const u32 width = frame.Alloc(4);
  const u32 height = frame.Alloc(4);
  guest::CallVirtual<void>(label, kLabelSlotMeasure, width, height, u32{0}, u32{0});
  const f32 H = *TextHalfFactor;
  guest::StoreF32(result, guest::LoadF32(width) * H);
  guest::StoreF32(result + 4, guest::LoadF32(height) * H);
  guest::StoreF32(result + 8, 0.0f);
  guest::StoreF32(result + 12, 1.0f);
}

s32 TextLabel::GetTextWidth(u32 label) {
  guest::StackFrame frame;
  const u32 width = frame.Alloc(4);
  guest::CallVirtual<void>(label, kLabelSlotMeasure, width, u32{0}, u32{0}, u32{0});
  return guest::SaturatingCast<s32>(guest::LoadF32(width));
}

s32 TextLabel::GetTextHeight(u32 label) {
  guest::StackFrame frame;
  const u32 height = frame.Alloc(4);
  guest::CallVirtual<void>(label, kLabelSlotMeasure, u32{0}, height, u32{0}, u32{0});
  return guest::SaturatingCast<s32>(guest::LoadF32(height));
}

void TextLabel::FitToWidth(u32 label, f32 maximum) {
  guest::StackFrame frame;
  const u32 width = frame.Alloc(4);
  const u32 height = frame.Alloc(4);
  const u32 result = frame.Alloc(sizeof(TextMeasureResult));
  const u32 spacing = frame.Alloc(4);
  guest::CallVirtual<void>(label, kLabelSlotMeasure, width, height, result, spacing);
  if (!(guest::LoadF32(width) > maximum)) return;
  const f32 H = *TextHalfFactor;
  const f32 unadjusted = RenderStateBaseAt(label)->scale[0];
  f32 sx = unadjusted;
  f32 bx = TextLabelAt(label)->baseScale[0];
  if (ScreenTransformHalves()) {
    sx *= H;
    bx *= H;
  }
  const TextMeasureResult* m = guest::View<TextMeasureResult>(result);
  const s32 s = static_cast<s32>(guest::Load32(spacing));
  f32 total = sx * static_cast<f32>(Add(m->m[0], -s));
  total = std::fma(sx, static_cast<f32>(static_cast<s32>(m->m[1])), total);
  if (!(total > 0.0f)) return;
  const f32 room = std::fma(-static_cast<f32>(static_cast<s32>(m->m[2])), bx, maximum);
  RenderStateBaseAt(label)->scale[0] = unadjusted * room / total;
}

// --- placement and glyph layout ---

// Stores a placement's anchor, bounds and alignment and marks the glyphs for re-placing.
static void CommitPlacement(u32 label, u32 anchor, const f32 (&first)[4], const f32 (&second)[4], u32 mode) {
  StoreFourWordsAt16And144(label, anchor);
  for (u32 i = 0; i < 4; ++i) {
    RenderItemBaseAt(label)->boundsMin[i] = first[i];
    RenderItemBaseAt(label)->boundsMax[i] = second[i];
  }
  RenderItemBaseAt(label)->anchorMode = mode;
  TextLabelAt(label)->dirtyFlags = TextLabelAt(label)->dirtyFlags | kTextDirtyPlacement;
}

void TextLabel::PlaceCentred(u32 label, u32 anchor) {
  guest::StackFrame frame;
  const u32 half = frame.Alloc(16);
  CallNodeVectorSlot(label, kNodeSlotGetHalfExtent, half);
  const be<f32>* a = guest::View<be<f32>>(anchor);
  const be<f32>* h = guest::View<be<f32>>(half);
  f32 first[4], second[4];
  for (u32 i = 0; i < 3; ++i) {
    first[i] = a[i] - h[i];
    second[i] = a[i] + h[i];
  }
  first[3] = second[3] = a[3];
  CommitPlacement(label, anchor, first, second, 0);
}

void TextLabel::PlaceLeft(u32 label, u32 anchor) {
  guest::StackFrame frame;
  const u32 half = frame.Alloc(16);
  CallNodeVectorSlot(label, kNodeSlotGetHalfExtent, half);
  const be<f32>* a = guest::View<be<f32>>(anchor);
  const be<f32>* h = guest::View<be<f32>>(half);
  const f32 F = *TextFullExtentFactor;
  f32 first[4], second[4];
  for (u32 i = 0; i < 3; ++i) {
    first[i] = a[i];
    second[i] = std::fma(static_cast<f32>(h[i]), F, static_cast<f32>(a[i]));
  }
  first[3] = second[3] = a[3];
  CommitPlacement(label, anchor, first, second, 1);
}

void TextLabel::CallWithVectorComponents(u32 label, f32 x, f32 y, f32 z) {
  guest::CallVirtual<void>(label, kNodeSlotSetPositionXYZ, x, y, z);
}

void TextLabel::CallWithDefaults(u32 label) { guest::CallVirtual<void>(label, kNodeSlotDrawRotated, 1u, 0u, -1); }

void TextLabel::PlaceRight(u32 label, u32 anchor) {
  guest::StackFrame frame;
  const u32 half = frame.Alloc(16);
  CallNodeVectorSlot(label, kNodeSlotGetHalfExtent, half);
  const f32 x = guest::LoadF32(anchor), y = guest::LoadF32(anchor + 4), z = guest::LoadF32(anchor + 8);
  const f32 F = *TextFullExtentFactor;
  const f32 hw = guest::LoadF32(half), hh = guest::LoadF32(half + 4);
  RenderItemBase* n = RenderItemBaseAt(label);
  n->boundsMin[0] = std::fma(-hw, F, x);
  n->boundsMin[1] = y;
  n->boundsMin[2] = z;
  n->boundsMax[0] = x;
  n->boundsMax[1] = std::fma(hh, F, y);
  n->boundsMax[2] = z;
  RenderStateBaseAt(label)->position[0] = x;
  RenderStateBaseAt(label)->position[1] = y;
  RenderStateBaseAt(label)->position[2] = z;
  StoreFourWordsAt16And144(label, label + offsetof(RenderStateBase, position));
  n->anchorMode = 2;
  TextLabelAt(label)->dirtyFlags = TextLabelAt(label)->dirtyFlags | kTextDirtyPlacement;
}

void TextLabel::BeginGlyphLayout(u32 label, u32 state, s32 penStart, s32 baseline, u32 noAdjust,
                                 f32 baselineOffset) {
  GlyphLayoutState* s = guest::View<GlyphLayoutState>(state);
  s->baseline = static_cast<f32>(baseline) + baselineOffset;
  s->pen = static_cast<f32>(penStart);
  s->spacingAccumulated = 0.0f;
  const f32 H = *TextHalfFactor;
  if (ScreenTransformHalves()) {
    s->scaleX = RenderStateBaseAt(label)->scale[0] * H;
    s->scaleY = RenderStateBaseAt(label)->scale[1] * H;
    s->spacing = Mul(TextLabelAt(label)->spacing, 2);
  } else {
    s->scaleX = static_cast<f32>(RenderStateBaseAt(label)->scale[0]);
    s->scaleY = static_cast<f32>(RenderStateBaseAt(label)->scale[1]);
    s->spacing = static_cast<s32>(TextLabelAt(label)->spacing);
  }
  s->adjust = 0;
  s->offsetX = 0.0f;
  s->offsetY = 0.0f;
  s->adjustScaleX = 1.0f;
  s->adjustScaleY = 1.0f;
  const ScreenTransform* display = Display();
  if (noAdjust != 0 || display == nullptr) return;
  if (display->offsetFlag == 1) {
    s->offsetX = static_cast<f32>(display->offsetX);
    s->offsetY = static_cast<f32>(display->offsetY);
    s->adjust = 1;
  }
  if (display->scaleFlag == 1) {
    s->adjustScaleX = static_cast<f32>(display->scaleX);
    s->adjustScaleY = static_cast<f32>(display->scaleY);
    s->adjust = 1;
  }
}

void TextLabel::LayoutGlyph(u32 label, u32 state, s32 kerning, u32 glyph) {
  GlyphLayoutState* s = guest::View<GlyphLayoutState>(state);
  const f32 w = static_cast<f32>(G(glyph)->width);
  const f32 h = static_cast<f32>(G(glyph)->height);
  const f32 sx = s->scaleX, sy = s->scaleY;
  const f32 H = *TextHalfFactor;
  const s32 p = TextLabelAt(label)->fixedPitch;
  f32 left, right;
  if (p != 0) {
    const f32 pitch = static_cast<f32>(p);
    const f32 shown = pitch < w ? pitch : w;
    left = std::fma((pitch - shown) * H, sx, static_cast<f32>(s->pen));
    right = std::fma(shown, sx, left);
    s->pen = std::fma(pitch, sx, static_cast<f32>(s->pen));
  } else {
    const f32 k = static_cast<f32>(kerning);
    left = s->pen - std::fma(k, sx, static_cast<f32>(s->spacingAccumulated));
    right = std::fma(w, sx, left);
    s->spacingAccumulated = std::fma(static_cast<f32>(static_cast<s32>(s->spacing)), sx,
                                     static_cast<f32>(s->spacingAccumulated));
    s->pen = std::fma(w - k, sx, static_cast<f32>(s->pen));
  }
  f32 top = std::fma(-(h * H), sy, static_cast<f32>(s->baseline));
  f32 bottom = std::fma(h, sy, top);
  if (s->adjust == 1) {
    left = (left + s->offsetX) * s->adjustScaleX;
    right = (right + s->offsetX) * s->adjustScaleX;
    top = (top + s->offsetY) * s->adjustScaleY;
    bottom = (bottom + s->offsetY) * s->adjustScaleY;
  }
  RenderItemBase* n = RenderItemBaseAt(label);
  n->boundsMin[0] = left;
  n->boundsMin[1] = top;
  n->boundsMax[0] = right;
  n->boundsMax[1] = bottom;
}

// --- quads ---

u32 TextLabel::BuildGlyphQuads(u32 label, u32 list) {
  const u32 font = TextLabelAt(label)->fontData;
  if (font == 0) return 0;
  u8 saved[32];
  SaveBounds(label, saved);
  guest::StackFrame frame;
  TextWalk walk;
  if (TextLabelAt(label)->narrowText != 0) {
    // The converted text: at most kTextDefaultLength characters and the narrow length's bytes.
    const u32 buffer = frame.Alloc(2 * (kTextDefaultLength + 1));
    const s32 length = TextLabelAt(label)->narrowLength;
    if (Utf8ToWide(TextLabelAt(label)->narrowText, length < 0 ? 0 : static_cast<u32>(length), buffer,
                   kTextDefaultLength) != 0) {
      guest::Store16(buffer, 0);
    }
    walk = TextWalk::Wide(buffer, kTextDefaultLength);
  } else {
    walk = TextWalk::Wide(TextLabelAt(label)->wideText, TextLabelAt(label)->wideLength);
  }
  const u32 state = frame.Alloc(sizeof(GlyphLayoutState));
  guest::CallVirtual<void>(label, kLabelSlotBeginGlyphLayout, state,
                           guest::SaturatingCast<s32>(static_cast<f32>(RenderItemBaseAt(label)->boundsMin[0])),
                           guest::SaturatingCast<s32>(static_cast<f32>(RenderItemBaseAt(label)->boundsMin[1])), u32{1},
                           0.0f);
  const u32 glyphOut = frame.Alloc(4);
  const u32 kerningOut = frame.Alloc(4);
  // The glyph of `code` (or the "*" replacement) and its kerning after `previous`.
  const auto find = [&](s32 previous, s32 code, u32* glyph, s32* kerning) {
    *glyph = BitmapFont::FindGlyph(font, static_cast<u32>(code));
    if (*glyph != 0) {
      *kerning = static_cast<s32>(BitmapFont::GetKerning(font, static_cast<u32>(previous), static_cast<u32>(code)) & 0xFFFF);
      return true;
    }
    if (LookUpGlyph(label, static_cast<u32>(previous), kGlyphQuadReplacement, glyphOut, kerningOut) == 0) return false;
    *glyph = guest::Load32(glyphOut);
    *kerning = static_cast<s32>(guest::Load32(kerningOut));
    return true;
  };

  u32 count = 0;
  {
    TextWalk counting = walk;
    s32 previous = 0;
    for (s32 code = 0; counting.Next(&code);) {
      if (!Printable(code)) continue;
      u32 glyph = 0;
      s32 kerning = 0;
      if (find(previous, code, &glyph, &kerning)) {
        ++count;
        previous = code;
      }
    }
  }
  GlyphQuadList* l = guest::View<GlyphQuadList>(list);
  if (l->count == 0 && l->quads == 0) {
    const u32 array = OperatorNewArray(count >= kQuadListLimit ? kImpossibleSize : (count + 1) * sizeof(GlyphQuad));
    if (array != 0) {
      for (u32 i = 0; i <= count; ++i) {
        Handle* page = &guest::View<GlyphQuad>(array + i * sizeof(GlyphQuad))->page;
        page->id = 0;
        page->object = 0;
      }
      l = guest::View<GlyphQuadList>(list);
      l->count = static_cast<s32>(count);
      l->quads = array;
    }
  }
  // A list made elsewhere takes no more quads than it says it holds.
  const u32 array = guest::View<GlyphQuadList>(list)->quads;
  const s32 room = guest::View<GlyphQuadList>(list)->count;
  const u32 capacity = array == 0 || room < 0 ? 0 : static_cast<u32>(room);
  const f32 depth = Depth(label);
  u32 written = 0;
  s32 previous = 0;
  for (s32 code = 0; written < capacity && walk.Next(&code);) {
    if (!Printable(code)) continue;
    u32 glyph = 0;
    s32 kerning = 0;
    if (!find(previous, code, &glyph, &kerning)) continue;
    previous = code;
    guest::CallVirtual<void>(label, kLabelSlotLayoutGlyph, state, kerning, glyph);
    const u32 quad = array + written * sizeof(GlyphQuad);
    const RenderItemBase* n = RenderItemBaseAt(label);
    WriteCorners(quad, n->boundsMin[0], n->boundsMin[1], n->boundsMax[0], n->boundsMax[1], depth);
    CopyGlyphRect(quad + offsetof(GlyphQuad, textureRect), glyph);
    CopyPageHandle(label, G(glyph)->code, quad + offsetof(GlyphQuad, page));
    ++written;
  }
  RestoreBounds(label, saved);
  return 1;
}

u32 TextLabel::ReleaseGlyphQuads(u32, u32 list) {
  GlyphQuadList* l = guest::View<GlyphQuadList>(list);
  l->count = 0;
  const u32 array = l->quads;
  if (array != 0) FreeHeapBlock(array, kHeapBlockArray);
  guest::View<GlyphQuadList>(list)->quads = 0;
  return 1;
}

void TextLabel::DrawGlyphQuad(u32 label, u32 code, u32 textureRect, u32 anchorSize, u32, u32) {
  CopyPageHandle(label, code, label + offsetof(TextLabel, pageTexture));
  BindRenderResource(label, label + offsetof(TextLabel, pageTexture));
  std::memmove(RenderStateBaseAt(label)->textureRect, guest::HostAddress(textureRect), 16);
  const f32 depth = Depth(label);
  f32 ox = 0.0f, oy = 0.0f;
  if (anchorSize != 0) {
    const f32 ax = guest::LoadF32(anchorSize), ay = guest::LoadF32(anchorSize + 4);
    switch (static_cast<u32>(RenderItemBaseAt(label)->anchorMode)) {
      case 0:
        ox = -ax;
        oy = -ay;
        break;
      case 2:
        ox = -(ax * *TextFullExtentFactor);
        break;
      default:
        break;
    }
  }
  guest::StackFrame frame;
  const u32 corners = frame.Alloc(sizeof(CornerRecord));
  const RenderItemBase* n = RenderItemBaseAt(label);
  WriteCorners(corners, n->boundsMin[0] + ox, n->boundsMin[1] + oy, n->boundsMax[0] + ox, n->boundsMax[1] + oy,
               depth);
  guest::CallVirtual<void>(label, kNodeSlotTransformCorners, corners);
  const f32 H = *TextHalfFactor;
  be<f32>* c = guest::View<be<f32>>(corners);
  for (u32 i = 0; i < 4; ++i) {
    for (u32 k = 0; k < 2; ++k) {
      const f32 v = c[4 * i + k];
      c[4 * i + k] = static_cast<f32>(guest::SaturatingCast<s32>(v > 0.0f ? v + H : v - H));
    }
  }
  const u32 colour = frame.Alloc(16);
  be<s32>* out = guest::View<be<s32>>(colour);
  if (static_cast<s32>(code) >= kTextIconCodeFirst && TextLabelAt(label)->iconTint == 0) {
    out[0] = 255;
    out[1] = 255;
    out[2] = 255;
    out[3] = static_cast<s32>(RenderStateBaseAt(label)->colour[3]);
  } else {
    for (u32 k = 0; k < 4; ++k) out[k] = static_cast<s32>(RenderStateBaseAt(label)->colour[k]);
  }
  RecordFilteredQuad(label, corners, colour);
}

void TextLabel::Draw(u32 label) {
  ApplyDirtyFlags(label);
  const s32 count = TextLabelAt(label)->glyphCount;
  for (s32 i = 0; i < count; ++i) {
    // Read again each time: nothing here changes the records, but the array is the label's.
    const u32 array = TextLabelAt(label)->glyphRecords;
    if (array == 0) return;
    const u32 record = guest::Load32(array + 4 * static_cast<u32>(i));
    if (record == 0 || GlyphRecordAt(record)->code == 0) continue;
    BindRenderResource(label, record + offsetof(GlyphRecord, page));
    std::memmove(RenderStateBaseAt(label)->textureRect, GlyphRecordAt(record)->textureRect, 16);
    RecordFilteredQuad(label, record, record + offsetof(GlyphRecord, colour));
  }
}

// --- small routines ---

u32 IsIconCharacter(u32, s32 code) { return code >= kTextIconCodeFirst ? 1 : 0; }

u32 DrawRecordList(u32 item, u32 list) {
  if (guest::View<DrawRecords>(list)->count == 0) return 0;
  for (s32 i = 0; i < guest::View<DrawRecords>(list)->count; ++i) {
    const u32 record = guest::View<DrawRecords>(list)->quads + static_cast<u32>(i) * sizeof(DrawRecord);
    BindRenderResource(item, record + offsetof(DrawRecord, page));
    std::memmove(RenderStateBaseAt(item)->textureRect, guest::View<DrawRecord>(record)->textureRect, 16);
    // The item's draw parameters are its colour.
    RecordFilteredQuad(item, record, item + offsetof(RenderStateBase, colour));
  }
  return 1;
}

u32 WriteZeroPair(u32, u32 out) {
  guest::Store32(out, 0);
  guest::Store32(out + 4, 0);
  return 1;
}

GUEST_FUNCTION_AUTO(TextLabel::DeletingDestructor);
GUEST_FUNCTION_AUTO(TextLabel::Draw);
GUEST_FUNCTION_AUTO(TextLabel::PlaceCentred);
GUEST_FUNCTION_AUTO(TextLabel::PlaceLeft);
GUEST_FUNCTION_AUTO(TextLabel::PlaceRight);
GUEST_FUNCTION_AUTO(TextLabel::CallWithVectorComponents);
GUEST_FUNCTION_AUTO(TextLabel::CallWithDefaults);
GUEST_FUNCTION_AUTO(TextLabel::GetHalfExtents);
GUEST_FUNCTION_AUTO(TextLabel::ApplyPlacement);
GUEST_FUNCTION_AUTO(TextLabel::ApplyUpdate2);
GUEST_FUNCTION_AUTO(TextLabel::ApplyUpdate4);
GUEST_FUNCTION_AUTO(TextLabel::ApplyColour);
GUEST_FUNCTION_AUTO(TextLabel::ApplyAlpha);
GUEST_FUNCTION_AUTO(TextLabel::RebuildGlyphRecords);
GUEST_FUNCTION_AUTO(TextLabel::SetGlyphCount);
GUEST_FUNCTION_AUTO(TextLabel::ReleaseGlyphRecords);
GUEST_FUNCTION_AUTO(TextLabel::Measure);
GUEST_FUNCTION_AUTO(TextLabel::BeginGlyphLayout);
GUEST_FUNCTION_AUTO(TextLabel::LayoutGlyph);
GUEST_FUNCTION_AUTO(TextLabel::DrawGlyphQuad);
GUEST_FUNCTION_AUTO(WriteZeroPair);

// The render object's table (RenderNodeSlot) with the label's drawing, placement and half extents,
// then the label's own slots (TextLabelSlot).
GUEST_CLASS_TABLE_EXTENDED(TextLabelTable, RenderObjectCTable, kNodeSlotCount, kLabelSlotCount,
                           {{kNodeSlotDeletingDestructor, TextLabel::DeletingDestructor},
                            {kNodeSlotDraw, TextLabel::Draw},
                            {kNodeSlotPlaceCentred, TextLabel::PlaceCentred},
                            {kNodeSlotPlaceTopLeft, TextLabel::PlaceLeft},
                            {kNodeSlotPlaceTopRight, TextLabel::PlaceRight},
                            {kNodeSlotSetPosition, TextLabel::PlaceCentred},
                            {kNodeSlotGetHalfExtent, TextLabel::GetHalfExtents},
                            {kLabelSlotApplyPlacement, TextLabel::ApplyPlacement},
                            {kLabelSlotApplyUpdate2, TextLabel::ApplyUpdate2},
                            {kLabelSlotApplyUpdate4, TextLabel::ApplyUpdate4},
                            {kLabelSlotApplyColour, TextLabel::ApplyColour},
                            {kLabelSlotApplyAlpha, TextLabel::ApplyAlpha},
                            {kLabelSlotRebuild, TextLabel::RebuildGlyphRecords},
                            {kLabelSlotSetGlyphCount, TextLabel::SetGlyphCount},
                            {kLabelSlotReleaseGlyphRecords, TextLabel::ReleaseGlyphRecords},
                            {kLabelSlotMeasure, TextLabel::Measure},
                            {kLabelSlotBeginGlyphLayout, TextLabel::BeginGlyphLayout},
                            {kLabelSlotLayoutGlyph, TextLabel::LayoutGlyph},
                            {kLabelSlotDrawGlyphQuad, TextLabel::DrawGlyphQuad}});

}  // namespace game
