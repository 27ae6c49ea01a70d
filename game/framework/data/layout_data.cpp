#include "game/framework/data/layout_data.h"

#include <algorithm>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/object_array.h"
#include "game/core/thread_heap_scope.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/render/ag2d.h"
#include "game/render/render_node_classes.h"
#include "game/system/resource_pack.h"
#include "game/system/string_utilities.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

// Colour bytes are fractions of 255: a byte of 255 leaves the colour as it is.
GUEST_CONST(be<f32>, HighlightColourScale, guest::kDataSegment, 1.0f / 255.0f);

namespace {

Layout2DData* D(u32 data) { return guest::View<Layout2DData>(data); }

constexpr u32 kNodeAlignment = 16;
constexpr u32 kHolderAlignment = 4;
constexpr u32 kName16 = 16;

// Destroys every node of a pool through its class table, last first, and frees the block.
void DestroyNode(u32 node) { guest::CallVirtual<void>(node, kNodeSlotDeletingDestructor, 0u); }

template <typename Node>
void FreePool(be<u32>& pool) {
  if (pool != 0) DeleteObjectArray(pool, sizeof(Node), kNodeAlignment, 1, &DestroyNode);
  pool = 0;
}

// A pool of `count` default-constructed nodes, or 0.
template <typename Node>
u32 NewPool(u32 count) {
  const u32 pool = NewObjectArray(count, sizeof(Node), kNodeAlignment);
  if (pool == 0) {
    zix::FrameworkLog().error("Layout data: no room for {} render nodes", count);
    return 0;
  }
  for (u32 i = 0; i < count; ++i) Node::Construct(pool + i * sizeof(Node));
  return pool;
}

template <typename Node>
u32 PoolNode(u32 pool, u32 size, u32& next) {
  if (pool == 0 || next >= size) return 0;
  return pool + (next++) * sizeof(Node);
}

// An unpacked copy of entry `index` in the last heap, top-down; 0 when it is absent or has no room.
u32 TemporaryCopy(u32 pack, s32 index) {
  ThreadHeapScope temporary(GetLastHeapIndex(), kAllocateTopDown);
  return ResourcePack::LoadEntry(pack, static_cast<u32>(index));
}

// The entry index of `key` when it exists with data, else -1.
s32 EntryWithData(u32 pack, u32 key) {
  const s32 index = ResourcePack::FindKey(pack, key & 0xFFFF);
  if (index < 0 || ResourcePack::GetEntryData(pack, static_cast<u32>(index)) == 0) return -1;
  return index;
}

// Copies a 16-byte name field that need not end in a zero into a terminated 17-byte buffer.
void TerminatedName(u32 buffer, u32 field) {
  std::memcpy(guest::HostAddress(buffer), guest::HostAddress(field), kName16);
  guest::Store8(buffer + kName16, 0);
}

void BuildResources(u32 data, u32 pack, u32 resourceKey) {
  const s32 index = EntryWithData(pack, resourceKey);
  if (index < 0) return;
  const u32 copy = TemporaryCopy(pack, index);
  if (copy == 0) {
    zix::FrameworkLog().error("Layout data '{}': the image bundle {} does not unpack", D(data)->request.name,
                              resourceKey & 0xFFFF);
    return;
  }
  guest::StackFrame frame;
  const u32 bundle = frame.Alloc(sizeof(ByteSwappedResource));
  ByteSwappedResource::Attach(bundle, copy, ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index)));
  const u32 resources = OperatorNew(sizeof(SmallHandleObject));
  D(data)->resources = resources;
  if (resources != 0) {
    SmallHandleObject::Construct(resources);
    HandleList::LoadFromBundle(resources, bundle, 0, 0);
  }
  const u32 node = OperatorNew(sizeof(RenderObjectC));
  if (node != 0) RenderObjectC::Construct(node);
  D(data)->imageNode = node;
  FreeHeapBlock(copy, 0);
  ByteSwappedResource::Release(bundle);
}

// Frees what BuildAnimations made so far; the entries are then as if there were none.
void ForgetAnimations(u32 data) {
  Layout2DData::Release(data);
  D(data)->animCount = 0;
  D(data)->itemCapacity = 0;
  D(data)->poolSize = 0;
  D(data)->poolSizeB = 0;
}

void BuildAnimations(u32 data, u32 pack, u32 animKey) {
  const s32 index = EntryWithData(pack, animKey);
  if (index < 0 || D(data)->resources == 0 || D(data)->imageNode == 0) return;
  const u32 copy = TemporaryCopy(pack, index);
  if (copy == 0) {
    zix::FrameworkLog().error("Layout data '{}': the animation bundle {} does not unpack", D(data)->request.name,
                              animKey & 0xFFFF);
    return;
  }
  guest::StackFrame frame;
  const u32 bundle = frame.Alloc(sizeof(ByteSwappedResource));
  const u32 name = frame.Alloc(kName16 + 1);
  ByteSwappedResource::Attach(bundle, copy, ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index)));
  const u32 n = DataBundle::GetEntryCount(bundle);
  Layout2DData* d = D(data);
  d->animCount = n;
  bool ok = true;
  if (n != 0) {
    d->animEntries = NewObjectArray(n, sizeof(Ag2dResource), kHolderAlignment);
    const u64 nameBytes = static_cast<u64>(n) * kName16;
    D(data)->animNames = nameBytes > 0xFFFFFFFFull ? 0 : OperatorNewArray(static_cast<u32>(nameBytes));
    d = D(data);
    ok = d->animEntries != 0 && d->animNames != 0;
    if (ok) {
      for (u32 i = 0; i < n; ++i) *guest::View<Ag2dResource>(d->animEntries + i * sizeof(Ag2dResource)) = {{1}, {0}, {0}, {0}};
      std::memset(guest::HostAddress(d->animNames), 0, static_cast<size_t>(nameBytes));
    }
    if (ok && d->mode == 1) {
      const u32 readers = NewObjectArray(n, sizeof(Ag2dReader), kHolderAlignment);
      D(data)->animReaders = readers;
      ok = readers != 0;
      for (u32 i = 0; ok && i < n; ++i) Ag2dReader::Init(readers + i * sizeof(Ag2dReader), 0, 0);
    }
  }
  if (!ok) {
    zix::FrameworkLog().error("Layout data '{}': no room for {} animation entries", D(data)->request.name, n);
    ForgetAnimations(data);
  } else {
    u32 poolSize = 0, poolSizeB = 0, capacity = 0;
    for (u32 i = 0; i < n; ++i) {
      const u32 entry = DataBundle::GetEntry(bundle, static_cast<s32>(i));
      TerminatedName(name, entry);
      CopyName16(D(data)->animNames + i * kName16, name);
      const u32 holder = D(data)->animEntries + i * sizeof(Ag2dResource);
      // A block the checked preparation refuses leaves its holder empty: the entry has no items.
      Ag2dResource::Attach(holder, DataBundle::GetEntryData(bundle, static_cast<s32>(i)),
                           DataBundle::GetEntrySize(bundle, static_cast<s32>(i)), 0);
      if (D(data)->mode == 1) Ag2dReader::Bind(D(data)->animReaders + i * sizeof(Ag2dReader), holder);
      const s32 items = std::max(Ag2dResource::GetEntryCount(holder), 0);
      capacity = std::max(capacity, static_cast<u32>(items));
      u32 classB = 0;
      for (s32 j = 0; j < items; ++j) classB += Ag2dResource::EntryHasCornerColours(holder, j) != 0 ? 1 : 0;
      poolSize = std::max(poolSize, static_cast<u32>(items) - classB);
      poolSizeB = std::max(poolSizeB, classB);
    }
    d = D(data);
    d->poolSize = poolSize;
    d->poolSizeB = poolSizeB;
    d->itemCapacity = capacity;
    if (poolSize > 0) {
      D(data)->imagePool = NewPool<RenderObjectC>(poolSize);
      D(data)->plainPool = NewPool<NamedRenderResource>(poolSize);
    }
    if (poolSizeB > 0) {
      D(data)->imagePoolB = NewPool<GradientTextureObject>(poolSizeB);
      D(data)->plainPoolB = NewPool<GradientRenderResource>(poolSizeB);
    }
    if (capacity > 0) D(data)->itemNodes = capacity > 0x3FFFFFFF ? 0 : OperatorNewArray(4 * capacity);
    D(data)->layeredPool3 = NewPool<RenderStateF>(kLayeredPoolSize);
    D(data)->layeredPool4 = NewPool<RenderStateG>(kLayeredPoolSize);
    d = D(data);
    // A pool or node table that could not be made would be indexed by the binding: without them
    // the entries load but bind nothing.
    if ((poolSize > 0 && (d->imagePool == 0 || d->plainPool == 0)) ||
        (poolSizeB > 0 && (d->imagePoolB == 0 || d->plainPoolB == 0)) || (capacity > 0 && d->itemNodes == 0)) {
      zix::FrameworkLog().error("Layout data '{}': no room for the render nodes of its entries", d->request.name);
      ForgetAnimations(data);
    }
  }
  FreeHeapBlock(copy, 0);
  ByteSwappedResource::Release(bundle);
}

void ResetPools(u32 data) {
  const u32 fallback = data + offsetof(Layout2DData, defaultHandle);
  const Layout2DData* d = D(data);
  for (u32 i = 0; d->imagePool != 0 && i < d->poolSize; ++i) BindRenderResource(d->imagePool + i * sizeof(RenderObjectC), fallback);
  d = D(data);
  for (u32 i = 0; d->imagePoolB != 0 && i < d->poolSizeB; ++i) {
    BindRenderResourceB(d->imagePoolB + i * sizeof(GradientTextureObject), fallback);
  }
  for (u32 i = 0; D(data)->layeredPool3 != 0 && i < kLayeredPoolSize; ++i) {
    const u32 node = D(data)->layeredPool3 + i * sizeof(RenderStateF);
    SetNodeTexture(node, fallback);
    SetNodeTexture2(node, fallback);
    SetNodeTexture3(node, fallback);
  }
  for (u32 i = 0; D(data)->layeredPool4 != 0 && i < kLayeredPoolSize; ++i) {
    const u32 node = D(data)->layeredPool4 + i * sizeof(RenderStateG);
    SetNodeTexture(node, fallback);
    SetNodeTexture2(node, fallback);
    SetNodeTexture3(node, fallback);
    SetNodeTexture4(node, fallback);
  }
}

bool Live(u32 handle) {
  HandleTable::Resolve(handle);
  return guest::View<Handle>(handle)->object != 0;
}

void SetRenderState(u32 data, u32 node) { guest::View<RenderStateBase>(node)->drawFlags = D(data)->nodeRenderState; }

// The reader an update or binding of `entry` plays: the caller's, or the layout data's own.
u32 ReaderFor(u32 data, s32 entry, u32 reader) {
  if (reader != 0) return reader;
  const Layout2DData* d = D(data);
  if (d->animReaders == 0 || entry < 0 || static_cast<u32>(entry) >= d->animCount) return 0;
  return d->animReaders + static_cast<u32>(entry) * sizeof(Ag2dReader);
}

}  // namespace

u32 Layout2DData::Construct(u32 data, u32 heapIndex, u32 mode) {
  AsyncRequest::Construct(data);
  std::memset(guest::HostAddress(data + sizeof(AsyncRequest)), 0, sizeof(Layout2DData) - sizeof(AsyncRequest));
  Layout2DData* d = D(data);
  d->request.classTable = Layout2DDataTable.address();
  d->heapIndex = heapIndex;
  d->imageIndex = -1;
  d->auxWord = 2;
  d->nodeRenderState = 1;
  for (NamedSlot& slot : d->namedSlots) slot.entryFilter = -1;
  std::memset(d->highlightColour, 255, sizeof(d->highlightColour));
  d->highlightItem = -1;
  d->mode = mode;
  return data;
}

void Layout2DData::DeletingDestructor(u32 data, u32 flags) {
  // The request ends first: a delivery running on the request service's thread is waited for, so
  // it never builds into what is being released.
  AsyncRequest::Destruct(data);
  Release(data);
  if (const u32 resources = D(data)->resources; resources != 0) {
    guest::CallVirtual<void>(resources, 0, 1u);
    D(data)->resources = 0;
  }
  if ((flags & 1) != 0) FreeHeapBlock(data, 1);
}

void Layout2DData::Load(u32 data, u32 name, u32 resourceKey, u32 animKey, u32 bindAllEntries, u32 startMode) {
  Layout2DData* d = D(data);
  d->resourceKey = resourceKey;
  d->animKey = animKey;
  d->bindAllEntries = bindAllEntries;
  // The start mode is the read buffer: 0 reads into a buffer of the request service.
  AsyncRequest::Start(data, name, startMode);
}

s32 Layout2DData::OnRequestData(u32 data, u32 block, u32 size) {
  {
    guest::StackFrame frame;
    const u32 view = frame.Alloc(sizeof(ResourcePack));
    ResourcePack::Init(view, block, size, 0);
    {
      ThreadHeapScope heap(D(data)->heapIndex);
      Build(data, view, D(data)->resourceKey, D(data)->animKey);
    }
    ResourcePack::Release(view);
  }
  if (D(data)->request.ownsData != 0 && block != 0) FreeHeapBlock(block, 0);
  return 0;
}

void Layout2DData::Build(u32 data, u32 pack, u32 resourceKey, u32 animKey) {
  BuildResources(data, pack, resourceKey);
  BuildAnimations(data, pack, animKey);
  if (D(data)->bindAllEntries == 0) {
    BindEntry(data, D(data)->currentEntry, -1, 0);
  } else {
    for (u32 i = 0; i < D(data)->animCount; ++i) {
      D(data)->currentEntry = static_cast<s32>(i);
      BindEntry(data, static_cast<s32>(i), -1, 0);
    }
  }
  D(data)->loaded = 1;
}

void Layout2DData::Release(u32 data) {
  Layout2DData* d = D(data);
  if (d->animEntries != 0) DeleteObjectArray(d->animEntries, sizeof(Ag2dResource), kHolderAlignment, 1, &Ag2dResource::Release);
  D(data)->animEntries = 0;
  if (D(data)->animNames != 0) FreeHeapBlock(D(data)->animNames, 2);
  D(data)->animNames = 0;
  if (const u32 node = D(data)->imageNode; node != 0) guest::CallVirtual<void>(node, kNodeSlotDeletingDestructor, 1u);
  D(data)->imageNode = 0;
  D(data)->imageIndex = -1;
  FreePool<RenderObjectC>(D(data)->imagePool);
  FreePool<NamedRenderResource>(D(data)->plainPool);
  FreePool<GradientTextureObject>(D(data)->imagePoolB);
  FreePool<GradientRenderResource>(D(data)->plainPoolB);
  FreePool<RenderStateF>(D(data)->layeredPool3);
  FreePool<RenderStateG>(D(data)->layeredPool4);
  if (D(data)->itemNodes != 0) FreeHeapBlock(D(data)->itemNodes, 2);
  D(data)->itemNodes = 0;
  if (D(data)->animReaders != 0) {
    DeleteObjectArray(D(data)->animReaders, sizeof(Ag2dReader), kHolderAlignment, 1, &Ag2dReader::ReleaseForward);
  }
  D(data)->animReaders = 0;
}

u32 Layout2DData::GetImageNode(u32 data, u32 index) {
  const Layout2DData* d = D(data);
  if (d->imageNode == 0) return 0;
  if (static_cast<s32>(index) == d->imageIndex) return d->imageNode;
  const u32 resources = d->resources;
  if (resources == 0 || guest::View<SmallHandleObject>(resources)->entries == 0 ||
      index >= static_cast<u32>(std::max<s32>(guest::View<SmallHandleObject>(resources)->count, 0))) {
    zix::FrameworkLog().warn("Layout data '{}': no image {}", d->request.name, index);
    return 0;
  }
  D(data)->imageIndex = static_cast<s32>(index);
  BindRenderResource(D(data)->imageNode, guest::View<SmallHandleObject>(resources)->entries + index * sizeof(Handle));
  return D(data)->imageNode;
}

u32 Layout2DData::GetAnimEntry(u32 data, s32 index) {
  const Layout2DData* d = D(data);
  if (d->animEntries == 0 || index < 0 || static_cast<u32>(index) >= d->animCount) return 0;
  return d->animEntries + static_cast<u32>(index) * sizeof(Ag2dResource);
}

u32 Layout2DData::GetResourceArray(u32 data) {
  const u32 resources = D(data)->resources;
  return resources == 0 ? 0 : static_cast<u32>(guest::View<SmallHandleObject>(resources)->entries);
}

void Layout2DData::SetReaderStep(u32 data, f32 step) {
  for (u32 i = 0; D(data)->animReaders != 0 && i < D(data)->animCount; ++i) {
    guest::View<Ag2dReader>(D(data)->animReaders + i * sizeof(Ag2dReader))->step = step;
  }
}

void Layout2DData::SetNamedSlot(u32 data, s32 index, u32 name, u32 image, s32 entryFilter) {
  if (index < 0 || index >= static_cast<s32>(kNamedSlotCount)) return;
  const u32 slot = data + offsetof(Layout2DData, namedSlots) + static_cast<u32>(index) * sizeof(NamedSlot);
  ResetNamedSlot(data, slot);
  if (name != 0) {
    NamedSlot* s = guest::View<NamedSlot>(slot);
    // A name of 16 characters or more does not fit: the slot's name stays empty.
    const char* text = reinterpret_cast<const char*>(guest::HostAddress(name));
    if (strnlen(text, kName16) < kName16) std::memcpy(s->name, text, strnlen(text, kName16) + 1);
    if (image != 0) {
      s->handle = *guest::View<Handle>(image);
    } else {
      s->handle.id = 0;
      s->handle.object = 0;
    }
    s->entryFilter = entryFilter;
  }
  D(data)->slotsChanged = 1;
}

void Layout2DData::ResetNamedSlot(u32, u32 slot) {
  NamedSlot* s = guest::View<NamedSlot>(slot);
  std::memset(s->name, 0, sizeof(s->name));
  std::memset(s->altName, 0, sizeof(s->altName));
  s->handle = s->restoreHandle;
  s->entryFilter = -1;
}

void FindNamedHandle(u32 out, u32 data, u32 name) {
  const u32 resources = D(data)->resources;
  if (resources == 0) {
    guest::View<Handle>(out)->id = 0;
    guest::View<Handle>(out)->object = 0;
    return;
  }
  guest::StackFrame frame;
  const u32 folded = frame.Alloc(kName16);
  CopyName16(folded, name);
  FoldName16(folded);
  HandleList::FindByNameB(out, resources, folded);
}

void Layout2DData::BindEntry(u32 data, s32 entry, s32 overrideSlot, u32 reader) {
  ThreadHeapScope heap(D(data)->heapIndex);
  const u32 R = ReaderFor(data, entry, reader);
  if (R == 0 || D(data)->animEntries == 0) return;
  if (entry < 0 || static_cast<u32>(entry) >= D(data)->animCount) {
    zix::FrameworkLog().warn("Layout data '{}': no entry {} to bind", D(data)->request.name, entry);
    return;
  }
  for (u32 i = 0; D(data)->itemNodes != 0 && i < D(data)->itemCapacity; ++i) guest::Store32(D(data)->itemNodes + 4 * i, 0);
  ResetPools(data);
  const u32 E = D(data)->animEntries + static_cast<u32>(entry) * sizeof(Ag2dResource);
  const s32 n = std::max(Ag2dResource::GetEntryCount(E), 0);
  Ag2dReader::SetEntryCount(R, n);
  u32 next[6] = {};  // imagePool, plainPool, imagePoolB, plainPoolB, layered 3, layered 4
  guest::StackFrame frame;
  const u32 itemName = frame.Alloc(kName16 + 1);
  const u32 folded = frame.Alloc(kName16);
  const u32 found = frame.Alloc(sizeof(Handle));
  const u32 highlight = frame.Alloc(kName16 + 1);
  const u32 slotName = frame.Alloc(kName16 + 1);
  const u32 altName = frame.Alloc(kName16 + 1);
  TerminatedName(highlight, data + offsetof(Layout2DData, highlightName));
  for (s32 j = 0; j < n; ++j) {
    u32 node = 0;
    const u32 nameField = Ag2dResource::GetEntryName(E, j);
    const bool classB = Ag2dResource::EntryHasCornerColours(E, j) != 0;
    const Layout2DData* d = D(data);
    if (nameField == 0) {
      node = classB ? PoolNode<GradientRenderResource>(d->plainPoolB, d->poolSizeB, next[3])
                    : PoolNode<NamedRenderResource>(d->plainPool, d->poolSize, next[1]);
    } else {
      TerminatedName(itemName, nameField);
      u32 lookupName = itemName;
      u32 candidate = 0;
      for (u32 k = 0; k < kNamedSlotCount; ++k) {
        const u32 slot = data + offsetof(Layout2DData, namedSlots) + k * sizeof(NamedSlot);
        const NamedSlot* s = guest::View<NamedSlot>(slot);
        if (s->name[0] == '\0' || (s->entryFilter != -1 && s->entryFilter != entry)) continue;
        if (overrideSlot >= 0 && static_cast<u32>(overrideSlot) != k) continue;
        TerminatedName(slotName, slot);
        if (CompareStringsNoCase(slotName, itemName) != 0) continue;
        const u32 handle = slot + offsetof(NamedSlot, handle);
        if (Live(handle)) {
          candidate = handle;
        } else {
          TerminatedName(altName, slot + offsetof(NamedSlot, altName));
          lookupName = altName;
        }
        break;
      }
      CopyName16(folded, lookupName);
      FoldName16(folded);
      d = D(data);
      const u32 handles = d->layeredItemHandles;
      if (d->layeredItemName[0] != '\0' && handles != 0 &&
          std::memcmp(guest::HostAddress(folded), d->layeredItemName, kName16) == 0) {
        bool live[4];
        for (u32 h = 0; h < 4; ++h) live[h] = Live(handles + h * sizeof(Handle));
        if (live[0] && live[1] && live[2]) {
          d = D(data);
          if (live[3]) {
            node = PoolNode<RenderStateG>(d->layeredPool4, kLayeredPoolSize, next[5]);
            if (node != 0) SetNodeTexture4(node, handles + 3 * sizeof(Handle));
          } else {
            node = PoolNode<RenderStateF>(d->layeredPool3, kLayeredPoolSize, next[4]);
          }
          if (node != 0) {
            SetNodeTexture(node, handles);
            SetNodeTexture2(node, handles + sizeof(Handle));
            SetNodeTexture3(node, handles + 2 * sizeof(Handle));
            SetRenderState(data, node);
          }
        }
      } else {
        u32 image = candidate;
        if (image == 0) {
          guest::View<Handle>(found)->id = 0;
          guest::View<Handle>(found)->object = 0;
          if (D(data)->resources != 0) HandleList::FindByNameB(found, D(data)->resources, folded);
          image = Live(found) ? found : 0;
        }
        if (image != 0) {
          d = D(data);
          node = classB ? PoolNode<GradientTextureObject>(d->imagePoolB, d->poolSizeB, next[2])
                        : PoolNode<RenderObjectC>(d->imagePool, d->poolSize, next[0]);
          if (node != 0) {
            if (classB) {
              BindRenderResourceB(node, image);
            } else {
              BindRenderResource(node, image);
            }
            SetRenderState(data, node);
          }
        }
      }
      if (guest::Load8(highlight) != 0 && CompareStringsNoCase(folded, highlight) == 0) D(data)->highlightItem = j;
    }
    if (D(data)->itemNodes != 0 && static_cast<u32>(j) < D(data)->itemCapacity) {
      guest::Store32(D(data)->itemNodes + 4 * static_cast<u32>(j), node);
    }
    Ag2dReader::SetEntryObject(R, j, node);
  }
}

void Layout2DData::Update(u32 data, s32 entry, s32 overrideSlot, u32 stopStep, u32 reader) {
  D(data)->highlightItem = -1;
  bool justBound = false;
  s32 e = D(data)->currentEntry;
  if (entry >= 0 && static_cast<u32>(entry) < D(data)->animCount) {
    e = entry;
    if (e != D(data)->currentEntry) {
      D(data)->currentEntry = e;
      BindEntry(data, e, overrideSlot, reader);
      justBound = true;
    }
  }
  const u32 R = ReaderFor(data, e, reader);
  if (R == 0) return;
  if (reader != 0) {
    D(data)->currentEntry = e;
    BindEntry(data, e, overrideSlot, reader);
  } else if (!justBound && D(data)->slotsChanged == 1) {
    D(data)->slotsChanged = 0;
    BindEntry(data, D(data)->currentEntry, overrideSlot, 0);
  }
  Ag2dReader::Update(R);
  if (stopStep != 0) guest::View<Ag2dReader>(R)->step = 0.0f;
  Ag2dReader::UpdateEntryObjects(R);
  const s32 item = D(data)->highlightItem;
  if (item >= 0 && item < guest::View<Ag2dReader>(R)->entryCount) {
    if (const u32 node = Ag2dReader::GetEntryObject(R, item); node != 0) {
      RenderStateBase* n = guest::View<RenderStateBase>(node);
      const f32 k = *HighlightColourScale;
      for (u32 c = 0; c < 4; ++c) {
        const f32 scaled = static_cast<f32>(static_cast<s32>(n->colour[c])) * k;
        n->colour[c] = guest::SaturatingCast<s32>(scaled * static_cast<f32>(D(data)->highlightColour[c]));
      }
    }
  }
  Ag2dReader::DrawEntryObjects(R);
}

void Layout2DData::UpdateWithAnyOverride(u32 data, s32 entry, u32 stopStep, u32 reader) {
  Update(data, entry, -1, stopStep, reader);
}

GUEST_FUNCTION_AUTO(Layout2DData::DeletingDestructor);
GUEST_FUNCTION_AUTO(Layout2DData::OnRequestData);
GUEST_CLASS_TABLE(Layout2DDataTable, {Layout2DData::DeletingDestructor, Layout2DData::OnRequestData, AsyncRequest::OnDone});

}  // namespace game
