#include "game/ctrp/render_object_bundle.h"

#include <cstring>

#include "game/core/heap.h"
#include "game/render/handle_table.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace {

ByteSwappedResource* ByteSwappedResourceAt(u32 resource) { return guest::View<ByteSwappedResource>(resource); }

u32 LoadLittle32(u32 address) { return __builtin_bswap32(guest::Load32(address)); }
void Reverse32(u32 address) { guest::Store32(address, __builtin_bswap32(guest::Load32(address))); }

constexpr u32 kHeaderSize = sizeof(DataBundleHeader);
constexpr u32 kEntrySize = sizeof(DataBundleEntry);

// Whether the block's table and every entry's data lie inside its `size` bytes. `converted`: the
// words are in console order and hold addresses; else little-endian offsets.
bool BlockFits(u32 block, u32 size, bool converted) {
  if (size < kHeaderSize) return false;
  auto word = [&](u32 at) { return converted ? guest::Load32(at) : LoadLittle32(at); };
  const u32 count = word(block);
  u64 table = word(block + 12);
  if (converted) {
    if (table < block) return false;
    table -= block;
  }
  if (static_cast<s32>(count) < 0) return false;
  if (count == 0) return true;
  if (table < kHeaderSize || table % 4 != 0 || table + static_cast<u64>(count) * kEntrySize > size) return false;
  for (u32 i = 0; i < count; ++i) {
    const u32 entry = block + static_cast<u32>(table) + i * kEntrySize;
    u64 data = word(entry + 24);
    const u64 bytes = word(entry + 20);
    if (data == 0) continue;
    if (converted) {
      if (data < block) return false;
      data -= block;
    }
    if (data > size || bytes > size - data) return false;
  }
  return true;
}

}  // namespace

void ByteSwappedResource::Attach(u32 resource, u32 data, u32 size) {
  ByteSwappedResource* r = ByteSwappedResourceAt(resource);
  r->ownsData = 0;
  r->word1 = 0;
  r->allocations = 0;
  r->data = data;
  ConvertByteOrder(resource, size);
}

void ByteSwappedResource::ConvertByteOrder(u32 resource, u32 size) {
  const u32 block = ByteSwappedResourceAt(resource)->data;
  if (block == 0) return;
  const u32 stored = size >= kHeaderSize ? guest::Load32(block + 8) : 0xFFFFFFFFu;
  // Converting twice would turn the header back; a converted block is kept as it is.
  const bool converted = stored == 1;
  if ((stored != 0 && !converted) || !BlockFits(block, size, converted)) {
    zix::CtrpLog().error("Data bundle at {:08X} ({} bytes): its header or entry table does not fit; refused", block,
                         size);
    ByteSwappedResourceAt(resource)->data = 0;
    return;
  }
  if (converted) return;
  for (u32 at = 0; at < kHeaderSize; at += 4) Reverse32(block + at);
  DataBundleHeader* h = guest::View<DataBundleHeader>(block);
  h->converted = 1;
  h->entries = h->entries + block;
  const s32 count = static_cast<s32>(static_cast<u32>(h->entryCount));
  for (s32 i = 0; i < count; ++i) {
    const u32 entry = h->entries + static_cast<u32>(i) * kEntrySize;
    Reverse32(entry + 20);
    Reverse32(entry + 24);
    Reverse32(entry + 28);
    DataBundleEntry* e = guest::View<DataBundleEntry>(entry);
    if (e->data != 0) e->data = e->data + block;
  }
}

void ByteSwappedResource::Release(u32 resource) {
  ByteSwappedResource* r = ByteSwappedResourceAt(resource);
  if (r->allocations != 0) {
    const u32 count = DataBundle::GetEntryCount(resource);
    for (u32 i = 0; i < count; ++i) {
      if (const u32 allocation = guest::Load32(r->allocations + 4 * i)) FreeHeapBlock(allocation, 2);
    }
    FreeHeapBlock(r->allocations, 2);
  }
  if (r->ownsData != 0 && r->data != 0) FreeHeapBlock(r->data, 2);
}

u32 DataBundle::GetEntryCount(u32 resource) {
  const u32 block = ByteSwappedResourceAt(resource)->data;
  return block != 0 ? guest::Load32(block) : 0;
}

u32 DataBundle::GetEntry(u32 resource, s32 index) {
  const u32 block = ByteSwappedResourceAt(resource)->data;
  if (block == 0 || index < 0 || index >= static_cast<s32>(guest::Load32(block))) return 0;
  return guest::View<DataBundleHeader>(block)->entries + static_cast<u32>(index) * kEntrySize;
}

u32 DataBundle::GetEntryData(u32 resource, s32 index) {
  const u32 entry = GetEntry(resource, index);
  return entry != 0 ? static_cast<u32>(guest::View<DataBundleEntry>(entry)->data) : 0;
}

u32 DataBundle::GetEntrySize(u32 resource, s32 index) {
  const u32 entry = GetEntry(resource, index);
  return entry != 0 ? static_cast<u32>(guest::View<DataBundleEntry>(entry)->size) : 0;
}

// --- RenderObjectBase ---

u32 RenderObjectBase::Construct(u32 object) {
  RenderObjectBase* o = guest::View<RenderObjectBase>(object);
  o->classTable = RenderObjectBaseTable.address();
  std::memset(o->name, 0, sizeof(o->name));
  o->id = -1;
  for (auto& word : o->words) word = 0;
  return object;
}

void RenderObjectBase::Destruct(u32 object) {
  guest::View<RenderObjectBase>(object)->classTable = RenderObjectBaseTable.address();
}

void RenderObjectBase::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if (flags & 1) FreeHeapBlock(object, 1);
}

u32 RenderObjectBase::SetFlag(u32 object) {
  guest::View<RenderObjectBase>(object)->words[kFlagWord] = 1;
  return 0;
}

void RenderObjectBase::ClearStateWords(u32 object) {
  RenderObjectBase* o = guest::View<RenderObjectBase>(object);
  o->words[kFlagWord] = 0;
  o->words[kSecondStateWord] = 0;
}

u32 RenderObjectBase::SetSecondStateWord(u32 object) {
  guest::View<RenderObjectBase>(object)->words[kSecondStateWord] = 1;
  return 0;
}

void RenderObjectBase::ClearSecondStateWord(u32 object) {
  guest::View<RenderObjectBase>(object)->words[kSecondStateWord] = 0;
}

GUEST_FUNCTION_AUTO(RenderObjectBase::DeletingDestructor);
// Slot 8 is the deleting destructor, as in every render object's table.
GUEST_CLASS_TABLE(RenderObjectBaseTable, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          RenderObjectBase::DeletingDestructor});

// --- handles ---

void Handle::Refresh(u32 handle) {
  Handle* h = guest::View<Handle>(handle);
  h->object = HandleTable::Lookup(*RenderResourceHandles, h->id);
}

void HandleList::FindByNameB(u32 out, u32 list, u32 name) {
  guest::StackFrame frame;
  const u32 folded = frame.Alloc(16);
  std::memcpy(guest::HostAddress(folded), guest::HostAddress(name), 16);
  FoldName16(folded);
  const SmallHandleObject* l = guest::View<SmallHandleObject>(list);
  const s32 count = l->count;
  const u32 entries = l->entries;
  if (entries != 0) {
    for (s32 i = 0; i < count; ++i) {
      const u32 handle = entries + static_cast<u32>(i) * sizeof(Handle);
      HandleTable::Resolve(handle);
      const u32 object = guest::View<Handle>(handle)->object;
      if (object != 0 &&
          std::memcmp(guest::View<RenderObjectBase>(object)->name, guest::HostAddress(folded), 16) == 0) {
        guest::View<Handle>(out)->id = guest::View<Handle>(handle)->id;
        guest::View<Handle>(out)->object = object;
        return;
      }
    }
  }
  guest::View<Handle>(out)->id = 0;
  guest::View<Handle>(out)->object = 0;
}

}  // namespace game
