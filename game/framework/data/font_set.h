// Fonts and font sets of the 2-D screens. A font pack holds, for font i, a nested pack of glyph
// images at key 10·i and the font file at key 10·i + 1; for game language 6 (7) entries 100 (200)
// keys higher replace both when the image entry is there. A Font loads both and owns the text item
// label that draws with them; a FontSet holds an array of fonts, and slot tables' source bindings
// pick a font of a set by index.
//
//   HeapFontSet::Construct(set, heap, record, 8, 0, 0);
//   LoadableFontSet::RequestFont(set, 0, heap, 1);   // each request restarts the load
//   ... the delivered pack loads every font marked pending.
#pragma once

#include <type_traits>

#include "game/framework/data/font_pack_names.h"
#include "game/render/handle_table.h"
#include "game/system/async_request.h"
#include "game/system/bitmap_font.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kFontKeyStep = 10;
inline constexpr u32 kFontLanguageSixKeyOffset = 100;
inline constexpr u32 kFontLanguageSevenKeyOffset = 200;
inline constexpr u32 kFontSetFileNameSize = 32;
// What a fresh glyph table draws for characters it has no glyph for.
inline constexpr u32 kFontDefaultCode = 48;

struct Font {
  /*0x000*/ be<u32> classTable;  // vector deleting destructor
  /*0x004*/ Handle textures;     // the glyph image list (a SmallHandleObject) in the font table
  /*0x00C*/ BitmapFont glyphTable;
  /*0x418*/ be<u32> textObject;  // TextItemLabel, owned; 0 when none
  /*0x41C*/ be<u32> pack;        // ResourcePack of the glyph images, only during a load
  /*0x420*/ be<u32> heapIndex;
  /*0x424*/ be<u32> pending;     // 1: the next load from a pack loads this font
  /*0x428*/ be<u32> textureCount;
  /*0x42C*/ be<u32> unpackTextures;  // 1: the images are unpacked into the temporary heap

  static u32 Construct(u32 font, u32 textObject);
  static void MarkPending(u32 font, u32 heapIndex);
  static void Release(u32 font);
  static void Destruct(u32 font);
  // Bit 1: `font` is the first of an array, destroyed last first (bit 0 frees the block).
  static void VectorDeletingDestructor(u32 font, u32 flags);
  // Loads font `index` of the pack view when the font is pending.
  static void LoadFromPack(u32 font, u32 pack, u32 index);
};
GUEST_OFFSET(Font, textures, 0x004);
GUEST_OFFSET(Font, glyphTable, 0x00C);
GUEST_OFFSET(Font, textObject, 0x418);
GUEST_OFFSET(Font, textureCount, 0x428);
GUEST_SIZE(Font, 0x430);

struct FontSet {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ be<u32> fonts;       // Font array (count before the first), or 0
  /*0x08*/ be<u32> fontCount;
  /*0x0C*/ be<u32> configWord;
  /*0x10*/ be<u32> configWordCopy;

  // `record`'s first word is the configuration word.
  static u32 Construct(u32 set, u32 heapIndex, u32 record, u32 count, u32 unpackTextures);
  static void DestroyFonts(u32 set);
  static void DeletingDestructor(u32 set, u32 flags);
  // The font of `index`, 0 (logged) for an index past the set or a set without fonts.
  static u32 FontAt(u32 set, u32 index);
};
GUEST_OFFSET(FontSet, fonts, 0x04);
GUEST_OFFSET(FontSet, fontCount, 0x08);
GUEST_SIZE(FontSet, 0x14);

struct LoadableFontSet {
  /*0x00*/ FontSet base;
  // Its class table: the whole set's deleting destructor (stepping back from the part),
  // OnRequestData, the base OnDone.
  /*0x14*/ AsyncRequest request;
  /*0x44*/ char fileName[kFontSetFileNameSize];
  /*0x64*/ be<u32> loaded;
  /*0x68*/ be<u32> requestHeap;
  /*0x6C*/ be<u32> readBuffer;  // the set's own read buffer, or 0

  // name 0: the pack of the fixed name; else the pack of the name argument (at most 8
  // characters) in the named sets' folder.
  static u32 Construct(u32 set, u32 heapIndex, u32 record, u32 count, u32 name, u32 unpackTextures);
  static void Destruct(u32 set);
  static void DeletingDestructor(u32 set, u32 flags);
  static void RequestDeletingDestructor(u32 request, u32 flags);
  // Marks font `index` pending in `heapIndex` and, while no pack was delivered, (re)starts the
  // request; async 0 reads into the set's own buffer.
  static void RequestFont(u32 set, u32 index, u32 heapIndex, u32 async);
  static void LoadPendingFonts(u32 set, u32 pack);
  // Operation 1 of the request part (`request` is the part). Answers 0.
  static s32 OnRequestData(u32 request, u32 data, u32 size);
};
GUEST_OFFSET(LoadableFontSet, request, 0x14);
GUEST_OFFSET(LoadableFontSet, fileName, 0x44);
GUEST_OFFSET(LoadableFontSet, readBuffer, 0x6C);
GUEST_SIZE(LoadableFontSet, 0x70);

// A LoadableFontSet whose delivery runs in the heap of the last request and leaves `loaded` alone.
struct HeapFontSet {
  /*0x00*/ LoadableFontSet base;

  static u32 Construct(u32 set, u32 heapIndex, u32 record, u32 count, u32 name, u32 unpackTextures);
  static s32 OnRequestData(u32 request, u32 data, u32 size);
};
GUEST_SIZE(HeapFontSet, 0x70);

// The two pack-name formats (font_pack_names.h): the fixed name, and the one that takes a name
// argument.
extern guest::Constant<std::remove_const_t<decltype(font_pack_names::kFixedName)>> FontPackFixedName;
extern guest::Constant<std::remove_const_t<decltype(font_pack_names::kNameFormat)>> FontPackNameFormat;

extern guest::ClassTable FontClassTable;
extern guest::ClassTable FontSetClassTable;
extern guest::ClassTable LoadableFontSetTable;
extern guest::ClassTable LoadableFontSetRequestTable;
extern guest::ClassTable HeapFontSetTable;
extern guest::ClassTable HeapFontSetRequestTable;

}  // namespace game
