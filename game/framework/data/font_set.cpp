#include "game/framework/data/font_set.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/object_array.h"
#include "game/core/thread_heap_scope.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/framework/data/font_pack_names.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/text_item_label.h"
#include "game/system/file_service.h"
#include "game/system/format_string.h"
#include "game/system/io_services.h"
#include "game/system/language_table.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The slot tables' source bindings reach into fonts and sets by these offsets.
static_assert(kFontSize == sizeof(Font) && kFontTextObjectOffset == offsetof(Font, textObject));
static_assert(kFontSetFontsOffset == offsetof(FontSet, fonts) && kFontSetCountOffset == offsetof(FontSet, fontCount));
static_assert(kTextObjectBoundValueOffset == offsetof(TextLabel, spacing));

// Archive paths of at most 15 characters (the request keeps 16 bytes of its name), so a set's name
// has at most 8 characters, as the name-keyed folder's entries do.
GUEST_DATA(std::remove_const_t<decltype(font_pack_names::kFixedName)>, FontPackFixedName, guest::kDataSegment,
           font_pack_names::kFixedName);
GUEST_DATA(std::remove_const_t<decltype(font_pack_names::kNameFormat)>, FontPackNameFormat, guest::kDataSegment,
           font_pack_names::kNameFormat);

namespace {

// Read buffers are whole sectors of the file service.
constexpr u32 kReadBufferUnit = 2048;
constexpr u32 kReadBufferAlignment = 32;

Font* F(u32 font) { return guest::View<Font>(font); }
FontSet* FontSetAt(u32 set) { return guest::View<FontSet>(set); }
LoadableFontSet* LoadableFontSetAt(u32 set) { return guest::View<LoadableFontSet>(set); }

u32 SetOfRequest(u32 request) { return request - offsetof(LoadableFontSet, request); }

// Whether the pack has stored data for the key.
bool HasEntryData(u32 pack, u32 key) {
  const s32 index = ResourcePack::FindKey(pack, key);
  return index >= 0 && ResourcePack::GetEntryData(pack, static_cast<u32>(index)) != 0;
}

void DestructFontElement(u32 font) { Font::Destruct(font); }

// The common delivery: loads the pending fonts from the delivered pack and gives back the read
// buffer and the block the service handed over.
void Deliver(u32 set, u32 data, u32 size, bool setLoaded) {
  guest::StackFrame frame;
  const u32 view = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(view, data, size, 0);
  LoadableFontSet::LoadPendingFonts(set, view);
  if (setLoaded) LoadableFontSetAt(set)->loaded = 1;
  const u32 buffer = LoadableFontSetAt(set)->readBuffer;
  if (buffer != 0) {
    FreeHeapBlock(buffer, 0);
    LoadableFontSetAt(set)->readBuffer = 0;
  }
  ResourcePack::Release(view);
  if (LoadableFontSetAt(set)->request.ownsData != 0 && data != 0 && data != buffer) FreeHeapBlock(data, 0);
}

}  // namespace

// --- Font ---

u32 Font::Construct(u32 font, u32 textObject) {
  std::memset(guest::HostAddress(font), 0, sizeof(Font));
  Font* f = F(font);
  f->classTable = FontClassTable.address();
  f->glyphTable.defaultCode = kFontDefaultCode;
  f->textObject = textObject;
  return font;
}

void Font::MarkPending(u32 font, u32 heapIndex) {
  F(font)->heapIndex = heapIndex;
  F(font)->pending = 1;
}

void Font::Release(u32 font) {
  BitmapFont::ReleasePages(font + offsetof(Font, glyphTable));
  if (const u32 text = F(font)->textObject; text != 0) {
    F(font)->textObject = 0;
    guest::CallVirtual<void>(text, 0, 1u);
  }
  Handle::DestroyFont(font + offsetof(Font, textures));
  if (const u32 pack = F(font)->pack; pack != 0) {
    ResourcePack::Release(pack);
    FreeHeapBlock(pack, 1);
    F(font)->pack = 0;
  }
}

void Font::Destruct(u32 font) {
  F(font)->classTable = FontClassTable.address();
  Release(font);
}

void Font::VectorDeletingDestructor(u32 font, u32 flags) {
  if (flags & kObjectArrayFlag) {
    DeleteObjectArray(font, sizeof(Font), 4, flags, &DestructFontElement);
    return;
  }
  Destruct(font);
  if (flags & 1) FreeHeapBlock(font, 1);
}

void Font::LoadFromPack(u32 font, u32 pack, u32 index) {
  if (F(font)->pending == 0) return;
  Release(font);
  u16 imageKey = static_cast<u16>(kFontKeyStep * index);
  u16 tableKey = static_cast<u16>(imageKey + 1);
  const u32 language = GetGameLanguage();
  // Only the image entry is looked for: the font file's key follows it.
  if (language == 6 && HasEntryData(pack, imageKey + kFontLanguageSixKeyOffset)) {
    imageKey = static_cast<u16>(imageKey + kFontLanguageSixKeyOffset);
    tableKey = static_cast<u16>(tableKey + kFontLanguageSixKeyOffset);
  } else if (language == 7 && HasEntryData(pack, imageKey + kFontLanguageSevenKeyOffset)) {
    imageKey = static_cast<u16>(imageKey + kFontLanguageSevenKeyOffset);
    tableKey = static_cast<u16>(tableKey + kFontLanguageSevenKeyOffset);
  }

  // The view and the font file are made top-down; the image list in the thread's own direction.
  const u32 direction = GetThreadAllocationDirection();
  ThreadHeapScope heap(F(font)->heapIndex, kAllocateTopDown);
  const u32 images = OperatorNew(sizeof(ResourcePack));
  if (images != 0) ResourcePack::OpenSubPackByKey(images, pack, imageKey);
  SetThreadAllocationDirection(direction);
  F(font)->pack = images;
  F(font)->textureCount = images != 0 ? ResourcePack::GetEntryCount(images) : 0;

  const u32 textures = font + offsetof(Font, textures);
  const u32 list = OperatorNew(sizeof(SmallHandleObject));
  if (list == 0) {
    zix::FrameworkLog().error("Font {}: no room for its glyph image list", index);
  } else {
    SmallHandleObject::Construct(list);
    Handle::BindFont(textures, list);
    if (guest::View<Handle>(textures)->id == 0) {
      // A full font table cannot hold the list: it would be lost.
      zix::FrameworkLog().error("Font {}: the font table is full; the font has no glyph images", index);
      HandleList::DeletingDestructor(list, 1);
    }
  }
  Handle::RefreshFont(textures);
  if (const u32 object = guest::View<Handle>(textures)->object; object != 0) {
    if (F(font)->unpackTextures == 1) guest::View<SmallHandleObject>(object)->unpackToTemporary = 1;
    if (images != 0) HandleList::LoadFromPack(object, images, 0, 0);
  }

  SetThreadAllocationDirection(kAllocateTopDown);
  const s32 tableEntry = ResourcePack::FindKey(pack, tableKey);
  const u32 file = tableEntry < 0 ? 0 : ResourcePack::LoadEntry(pack, static_cast<u32>(tableEntry));
  const u32 fileSize = tableEntry < 0 ? 0 : ResourcePack::GetUnpackedSize(pack, static_cast<u32>(tableEntry));
  if (file != 0) {
    ConvertFontFileByteOrder(file, fileSize);
    BitmapFont::Build(font + offsetof(Font, glyphTable), file, fileSize, 0, 0);
    FreeHeapBlock(file, 0);
  }
  SetThreadAllocationDirection(direction);

  if (F(font)->textObject == 0) {
    const u32 label = OperatorNew(sizeof(TextLabel));
    if (label == 0) {
      zix::FrameworkLog().error("Font {}: no room for its text item label", index);
    } else {
      F(font)->textObject = TextItemLabel::Construct(label, 0);
    }
  }
  if (const u32 text = F(font)->textObject; text != 0) {
    TextLabel::SetFont(text, textures, font + offsetof(Font, glyphTable));
  }
  if (images != 0) {
    ResourcePack::Release(images);
    FreeHeapBlock(images, 1);
  }
  F(font)->pack = 0;
  F(font)->pending = 0;
}

// --- FontSet ---

u32 FontSet::Construct(u32 set, u32 heapIndex, u32 record, u32 count, u32 unpackTextures) {
  FontSet* s = FontSetAt(set);
  s->classTable = FontSetClassTable.address();
  s->fontCount = count;
  s->configWord = guest::Load32(record);
  s->configWordCopy = guest::Load32(record);
  u32 fonts = 0;
  {
    ThreadHeapScope heap(heapIndex);
    fonts = NewObjectArray(count, sizeof(Font), 4);
  }
  if (fonts == 0) {
    zix::FrameworkLog().error("Font set: no room in heap {} for {} fonts", heapIndex, count);
  } else {
    for (u32 i = 0; i < count; ++i) {
      const u32 font = fonts + i * sizeof(Font);
      Font::Construct(font, 0);
      F(font)->unpackTextures = unpackTextures;
    }
  }
  FontSetAt(set)->fonts = fonts;
  return set;
}

void FontSet::DestroyFonts(u32 set) {
  if (const u32 fonts = FontSetAt(set)->fonts; fonts != 0) {
    FontSetAt(set)->fonts = 0;
    Font::VectorDeletingDestructor(fonts, 3);
  }
}

void FontSet::DeletingDestructor(u32 set, u32 flags) {
  FontSetAt(set)->classTable = FontSetClassTable.address();
  DestroyFonts(set);
  if (flags & 1) FreeHeapBlock(set, 1);
}

u32 FontSet::FontAt(u32 set, u32 index) {
  const FontSet* s = FontSetAt(set);
  if (s->fonts == 0 || index >= s->fontCount) {
    zix::FrameworkLog().error("Font set: no font {} in a set of {}", index, u32{s->fontCount});
    return 0;
  }
  return s->fonts + index * sizeof(Font);
}

// --- LoadableFontSet ---

u32 LoadableFontSet::Construct(u32 set, u32 heapIndex, u32 record, u32 count, u32 name, u32 unpackTextures) {
  FontSet::Construct(set, heapIndex, record, count, unpackTextures);
  AsyncRequest::Construct(set + offsetof(LoadableFontSet, request));
  LoadableFontSet* l = LoadableFontSetAt(set);
  l->base.classTable = LoadableFontSetTable.address();
  l->request.classTable = LoadableFontSetRequestTable.address();
  l->loaded = 0;
  l->requestHeap = 0;
  l->readBuffer = 0;
  std::memset(l->fileName, 0, sizeof(l->fileName));
  const u32 fileName = set + offsetof(LoadableFontSet, fileName);
  if (name == 0) {
    FormatString(fileName, kFontSetFileNameSize, FontPackFixedName.address());
  } else {
    FormatString(fileName, kFontSetFileNameSize, FontPackNameFormat.address(), name);
  }
  return set;
}

void LoadableFontSet::Destruct(u32 set) {
  if (const u32 buffer = LoadableFontSetAt(set)->readBuffer; buffer != 0) {
    LoadableFontSetAt(set)->readBuffer = 0;
    FreeHeapBlock(buffer, 0);
  }
  AsyncRequest::Destruct(set + offsetof(LoadableFontSet, request));
  FontSet::DestroyFonts(set);
}

void LoadableFontSet::DeletingDestructor(u32 set, u32 flags) {
  Destruct(set);
  FontSetAt(set)->classTable = FontSetClassTable.address();
  if (flags & 1) FreeHeapBlock(set, 1);
}

void LoadableFontSet::RequestDeletingDestructor(u32 request, u32 flags) {
  DeletingDestructor(SetOfRequest(request), flags);
}

void LoadableFontSet::RequestFont(u32 set, u32 index, u32 heapIndex, u32 async) {
  LoadableFontSetAt(set)->requestHeap = heapIndex;
  const u32 font = FontSet::FontAt(set, index);
  if (font == 0) return;
  Font::MarkPending(font, heapIndex);
  if (AsyncRequest::IsDone(set + offsetof(LoadableFontSet, request)) != 0) return;
  const u32 request = set + offsetof(LoadableFontSet, request);
  const u32 fileName = set + offsetof(LoadableFontSet, fileName);
  if (async != 0) {
    AsyncRequest::Start(request, fileName, 0);
    return;
  }
  ThreadHeapScope heap(heapIndex);
  guest::StackFrame frame;
  const u32 save = frame.Alloc(sizeof(AllocationSave));
  PushTopDownAllocation(save);
  const u32 sizeWords = frame.Alloc(8);
  guest::Store32(sizeWords, 0);
  guest::Store32(sizeWords + 4, 0);
  const u32 isFile = FileGetSizeByPath(fileName, sizeWords, sizeWords + 4);
  // The pack is read from the archive entry of that name, in whole sectors: a file that is
  // smaller than the entry, or none (an archive path names no file), must not size a buffer the
  // read then runs past.
  const u32 entrySize = GetArchiveEntrySize(fileName);
  if (isFile == 0 && entrySize == 0) {
    zix::FrameworkLog().error("Font set: \"{}\" is neither a file nor an archive entry; nothing to read",
                              reinterpret_cast<const char*>(guest::HostAddress(fileName)));
  }
  const u32 size = std::max(guest::Load32(sizeWords + 4), entrySize);
  // A request made again before the delivery would otherwise leave the first buffer behind.
  const u32 old = LoadableFontSetAt(set)->readBuffer;
  const u64 rounded = (static_cast<u64>(size) + kReadBufferUnit - 1) / kReadBufferUnit * kReadBufferUnit;
  const u32 buffer = rounded > 0xFFFFFFFFull ? 0 : AllocateHeapBlockAligned(static_cast<u32>(rounded), kReadBufferAlignment, 0);
  LoadableFontSetAt(set)->readBuffer = buffer;
  AsyncRequest::Start(request, fileName, buffer);
  // Given back only now: the previous start's request may have been reading into it until Start
  // ended it.
  if (old != 0) FreeHeapBlock(old, 0);
  SetThreadAllocationDirection(guest::View<AllocationSave>(save)->wasTopDown != 0 ? kAllocateTopDown : kAllocateBottomUp);
}

void LoadableFontSet::LoadPendingFonts(u32 set, u32 pack) {
  const u32 fonts = FontSetAt(set)->fonts;
  if (fonts == 0) return;
  for (u32 i = 0; i < FontSetAt(set)->fontCount; ++i) {
    const u32 font = fonts + i * sizeof(Font);
    if (F(font)->pending == 1) Font::LoadFromPack(font, pack, i);
  }
}

s32 LoadableFontSet::OnRequestData(u32 request, u32 data, u32 size) {
  Deliver(SetOfRequest(request), data, size, true);
  return 0;
}

// --- HeapFontSet ---

u32 HeapFontSet::Construct(u32 set, u32 heapIndex, u32 record, u32 count, u32 name, u32 unpackTextures) {
  LoadableFontSet::Construct(set, heapIndex, record, count, name, unpackTextures);
  LoadableFontSetAt(set)->base.classTable = HeapFontSetTable.address();
  LoadableFontSetAt(set)->request.classTable = HeapFontSetRequestTable.address();
  return set;
}

s32 HeapFontSet::OnRequestData(u32 request, u32 data, u32 size) {
  const u32 set = SetOfRequest(request);
  ThreadHeapScope heap(LoadableFontSetAt(set)->requestHeap);
  Deliver(set, data, size, false);
  return 0;
}

GUEST_FUNCTION_AUTO(Font::VectorDeletingDestructor);
GUEST_FUNCTION_AUTO(FontSet::DeletingDestructor);
GUEST_FUNCTION_AUTO(LoadableFontSet::DeletingDestructor);
GUEST_FUNCTION_AUTO(LoadableFontSet::RequestDeletingDestructor);
GUEST_FUNCTION_AUTO(LoadableFontSet::OnRequestData);
GUEST_FUNCTION_AUTO(HeapFontSet::OnRequestData);
GUEST_CLASS_TABLE(FontClassTable, {Font::VectorDeletingDestructor});
GUEST_CLASS_TABLE(FontSetClassTable, {FontSet::DeletingDestructor});
GUEST_CLASS_TABLE(LoadableFontSetTable, {LoadableFontSet::DeletingDestructor});
GUEST_CLASS_TABLE(LoadableFontSetRequestTable,
                  {LoadableFontSet::RequestDeletingDestructor, LoadableFontSet::OnRequestData, AsyncRequest::OnDone});
GUEST_CLASS_TABLE(HeapFontSetTable, {LoadableFontSet::DeletingDestructor});
GUEST_CLASS_TABLE(HeapFontSetRequestTable,
                  {LoadableFontSet::RequestDeletingDestructor, HeapFontSet::OnRequestData, AsyncRequest::OnDone});

}  // namespace game
