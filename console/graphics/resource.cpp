#include "console/graphics/resource.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "console/graphics/formats.h"
#include "console/sysapi/memory_defaults.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::graphics {
namespace {

constexpr u32 kHeaderAttributes = sysapi::kXMemZeroBit | (kGraphicsAllocatorId << 16);
// Physical, zeroed, alignment code 0: 4 KiB.
constexpr u32 kStorageAttributes = sysapi::kXMemPhysicalBit | sysapi::kXMemZeroBit | (kGraphicsAllocatorId << 16);
// No single resource is larger than this; sizes are computed in 64 bits and checked against it.
constexpr u64 kMaxStorage = 256ull << 20;
constexpr u32 kInvalidCall = 0x8876086C;

struct Level {
  u32 base, pitch, width, height, rows, size, layers;
};

struct Book {
  ResourceKind kind = ResourceKind::kSurface;
  u32 refs = 1;
  std::vector<Level> levels;
  std::vector<VertexElement> elements;
  // Changes whenever the CPU may have written the storage, so a backend's copy knows it is stale.
  u64 generation = 0;
};

std::atomic<u64> g_generation{0};
std::atomic<ResourceReleaseObserver> g_release_observer{nullptr};
u64 NextGeneration() { return ++g_generation; }

std::mutex g_mutex;
std::map<u32, Book>& Books() {
  static std::map<u32, Book> books;
  static const bool hooked = [] {
    guest::AddResetHook([] { Books().clear(); });
    return true;
  }();
  (void)hooked;
  return books;
}

GfxResourceHeader* GfxResourceHeaderAt(u32 address) { return guest::View<GfxResourceHeader>(address); }

u32 NewHeader(ResourceKind kind, Book book) {
  const u32 header = sysapi::LibraryAlloc(sizeof(GfxResourceHeader), kHeaderAttributes);
  if (header == 0) {
    zix::GfxLog().error("graphics resource: no memory for a header");
    return 0;
  }
  GfxResourceHeader* h = GfxResourceHeaderAt(header);
  h->kind = static_cast<u32>(kind);
  h->refCount = 1;
  book.kind = kind;
  book.generation = NextGeneration();
  std::lock_guard lock(g_mutex);
  Books()[header] = std::move(book);
  return header;
}

bool AllocateStorage(GfxResourceHeader* h, u64 size) {
  if (size == 0 || size > kMaxStorage) return false;
  const u32 storage = sysapi::LibraryAlloc(static_cast<u32>(size), kStorageAttributes);
  if (storage == 0) return false;
  h->storage = storage;
  h->storageSize = static_cast<u32>(size);
  return true;
}

void FreeStorage(GfxResourceHeader* h) {
  if (h->storage != 0) sysapi::LibraryFree(h->storage, kStorageAttributes);
  h->storage = 0;
  h->storageSize = 0;
}

u32 FullChain(u32 width, u32 height, u32 depth) {
  u32 largest = std::max({width, height, depth});
  u32 levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

// Lays out the levels of an image resource and makes it; 0 for a refused size or format.
u32 CreateImage(ResourceKind kind, u32 width, u32 height, u32 depth, u32 layers, u32 levels, u32 usage, u32 format) {
  FormatInfo info{};
  if (!LookUpFormat(format, &info)) {
    zix::GfxLog().error("graphics resource: unknown format {:#010x}", format);
    return 0;
  }
  if (width == 0 || height == 0 || depth == 0 || width > kMaxTextureEdge || height > kMaxTextureEdge ||
      depth > kMaxTextureEdge) {
    zix::GfxLog().error("graphics resource: size {}x{}x{} refused (each edge 1..{})", width, height, depth,
                        kMaxTextureEdge);
    return 0;
  }
  const u32 chain = FullChain(width, height, kind == ResourceKind::kVolumeTexture ? depth : 1);
  if (levels == 0 || levels > chain) levels = chain;
  Book book;
  u64 total = 0;
  for (u32 l = 0; l < levels; ++l) {
    Level level{};
    level.width = std::max(1u, width >> l);
    level.height = std::max(1u, height >> l);
    const u64 blocks_x = (level.width + info.block_size - 1) / info.block_size;
    level.rows = (level.height + info.block_size - 1) / info.block_size;
    const u64 pitch = (blocks_x * info.block_bytes + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment;
    level.pitch = static_cast<u32>(pitch);
    const u64 size = pitch * level.rows;
    level.size = static_cast<u32>(size);
    level.layers = kind == ResourceKind::kVolumeTexture ? std::max(1u, depth >> l) : layers;
    level.base = static_cast<u32>(total);
    total += size * level.layers;
    if (total > kMaxStorage) {
      zix::GfxLog().error("graphics resource: {}x{}x{} of format {:#010x} is too large", width, height, depth, format);
      return 0;
    }
    book.levels.push_back(level);
  }
  const u32 pitch0 = book.levels[0].pitch;
  const u32 header = NewHeader(kind, std::move(book));
  if (header == 0) return 0;
  GfxResourceHeader* h = GfxResourceHeaderAt(header);
  h->format = format;
  h->width = width;
  h->height = height;
  h->depth = kind == ResourceKind::kVolumeTexture ? depth : layers;
  h->levels = levels;
  h->pitch = pitch0;
  h->usage = usage;
  if (kind == ResourceKind::kSurface) {
    // A render surface lives in the graphics processor's tile memory (the caller places it there
    // by its tile base), never in physical memory: it keeps its size, which callers use to place
    // the next surface, and has no storage. Taking physical memory for it would charge the
    // title's pools for memory the console never gave out.
    h->storageSize = static_cast<u32>(total);
    return header;
  }
  if (!AllocateStorage(h, total)) {
    zix::GfxLog().error("graphics resource: no memory for {} bytes", total);
    {
      std::lock_guard lock(g_mutex);
      Books().erase(header);
    }
    sysapi::LibraryFree(header, kHeaderAttributes);
    return 0;
  }
  return header;
}

u32 CreateBuffer(ResourceKind kind, u32 bytes, u32 usage, u32 format) {
  if (bytes == 0 || bytes > kMaxStorage) {
    zix::GfxLog().error("graphics resource: buffer of {} bytes refused", bytes);
    return 0;
  }
  const u32 header = NewHeader(kind, Book{});
  if (header == 0) return 0;
  GfxResourceHeader* h = GfxResourceHeaderAt(header);
  h->format = format;
  h->width = bytes;
  h->height = 1;
  h->depth = 1;
  h->levels = 1;
  h->pitch = bytes;
  h->usage = usage;
  if (!AllocateStorage(h, bytes)) {
    zix::GfxLog().error("graphics resource: no memory for {} bytes", bytes);
    {
      std::lock_guard lock(g_mutex);
      Books().erase(header);
    }
    sysapi::LibraryFree(header, kHeaderAttributes);
    return 0;
  }
  return header;
}

// The book of a live resource, under the lock; null (and a log line naming `what`) otherwise.
Book* Find(u32 resource, const char* what) {
  auto it = Books().find(resource);
  if (it == Books().end()) {
    zix::GfxLog().error("{}: {:#010x} is not a live graphics resource", what, resource);
    return nullptr;
  }
  return &it->second;
}

u32 LockBuffer(ResourceKind kind, u32 buffer, u32 offset, u32 size, const char* what) {
  std::lock_guard lock(g_mutex);
  Book* book = Find(buffer, what);
  if (book == nullptr) return 0;
  if (book->kind != kind) {
    zix::GfxLog().error("{}: {:#010x} is not a buffer of that kind", what, buffer);
    return 0;
  }
  GfxResourceHeader* h = GfxResourceHeaderAt(buffer);
  const u32 bytes = h->storageSize;
  if (offset > bytes || (size != 0 && static_cast<u64>(offset) + size > bytes)) {
    zix::GfxLog().error("{}: range {}+{} outside {} bytes", what, offset, size, bytes);
    return 0;
  }
  ++h->lockCount;
  return h->storage + offset;
}

void UnlockBuffer(u32 buffer, const char* what) {
  std::lock_guard lock(g_mutex);
  Book* book = Find(buffer, what);
  if (book == nullptr) return;
  book->generation = NextGeneration();
  GfxResourceHeader* h = GfxResourceHeaderAt(buffer);
  if (h->lockCount != 0) --h->lockCount;
}

}  // namespace

u32 CreateBufferResource(u32 width, u32 height, u32 format, u32 /*multisample*/, u32 /*parameters*/) {
  return CreateImage(ResourceKind::kSurface, width, height, 1, 1, 1, 0, format);
}

u32 CreateTextureResource(u32 width, u32 height, u32 /*one*/, u32 levels, u32 usage, u32 format, u32 /*pool*/,
                          u32 /*flags*/) {
  return CreateImage(ResourceKind::kTexture, width, height, 1, 1, levels, usage, format);
}

u32 CreateCubeTextureResource(u32 edge, u32 levels, u32 usage, u32 format) {
  return CreateImage(ResourceKind::kCubeTexture, edge, edge, 1, 6, levels, usage, format);
}

u32 CreateVolumeTextureResource(u32 width, u32 height, u32 depth, u32 levels, u32 usage, u32 format) {
  return CreateImage(ResourceKind::kVolumeTexture, width, height, depth, 1, levels, usage, format);
}

u32 CreateVertexBufferResource(u32 bytes, u32 usage, u32 /*pool*/) {
  return CreateBuffer(ResourceKind::kVertexBuffer, bytes, usage, 0);
}

u32 CreateIndexBufferResource(u32 bytes, u32 usage, u32 format, u32 /*pool*/) {
  return CreateBuffer(ResourceKind::kIndexBuffer, bytes, usage, format);
}

u32 CreateVertexDeclaration(u32 elements) {
  if (elements == 0) {
    zix::GfxLog().error("CreateVertexDeclaration: no elements");
    return 0;
  }
  Book book;
  for (u32 i = 0;; ++i) {
    if (i == kMaxDeclarationElements) {
      zix::GfxLog().error("CreateVertexDeclaration: no end marker within {} elements at {:#010x}",
                          kMaxDeclarationElements, elements);
      return 0;
    }
    const GfxVertexElement& e = *guest::View<GfxVertexElement>(elements + i * sizeof(GfxVertexElement));
    if (e.stream == kElementEndStream) break;
    if (e.stream >= kStreamCount || ElementTypeSize(e.type) == 0) {
      zix::GfxLog().error("CreateVertexDeclaration: element {} has stream {} and type {:#x}", i, u32{e.stream},
                          u32{e.type});
      return 0;
    }
    book.elements.push_back({e.stream, e.offset, e.type, e.method, e.usage, e.usageIndex});
  }
  const u32 count = static_cast<u32>(book.elements.size());
  const u32 header = NewHeader(ResourceKind::kDeclaration, std::move(book));
  if (header != 0) GfxResourceHeaderAt(header)->width = count;
  return header;
}

void SetResourceReleaseObserver(ResourceReleaseObserver observer) { g_release_observer.store(observer); }

u32 GfxResource_AddRef(u32 resource) {
  std::lock_guard lock(g_mutex);
  Book* book = Find(resource, "GfxResource_AddRef");
  if (book == nullptr) return 0;
  GfxResourceHeaderAt(resource)->refCount = ++book->refs;
  return book->refs;
}

u32 GfxResource_Release(u32 resource) {
  std::unique_lock lock(g_mutex);
  Book* book = Find(resource, "GfxResource_Release");
  if (book == nullptr) return 0;
  const u32 refs = --book->refs;
  GfxResourceHeader* h = GfxResourceHeaderAt(resource);
  h->refCount = refs;
  if (refs != 0) return refs;
  Books().erase(resource);
  lock.unlock();
  if (const ResourceReleaseObserver observer = g_release_observer.load()) observer(resource);
  FreeStorage(h);
  h->kind = 0;
  sysapi::LibraryFree(resource, kHeaderAttributes);
  return 0;
}

u32 VertexBuffer_Lock(u32 buffer, u32 offset, u32 size, u32 /*flags*/) {
  return LockBuffer(ResourceKind::kVertexBuffer, buffer, offset, size, "VertexBuffer_Lock");
}
void VertexBuffer_Unlock(u32 buffer) { UnlockBuffer(buffer, "VertexBuffer_Unlock"); }
u32 IndexBuffer_Lock(u32 buffer, u32 offset, u32 size, u32 /*flags*/) {
  return LockBuffer(ResourceKind::kIndexBuffer, buffer, offset, size, "IndexBuffer_Lock");
}
void IndexBuffer_Unlock(u32 buffer) { UnlockBuffer(buffer, "IndexBuffer_Unlock"); }

namespace GfxTexture {

u32 LockRect(u32 texture, u32 level, u32 out, u32 rect, u32 /*flags*/) {
  LevelLayout layout{};
  if (!TextureLevel(texture, 0, level, &layout) || out == 0) {
    zix::GfxLog().error("GfxTexture::LockRect: texture {:#010x} level {} cannot be locked", texture, level);
    return kInvalidCall;
  }
  if (IsLiveResource(texture, ResourceKind::kSurface)) {
    zix::GfxLog().error("GfxTexture::LockRect: {:#010x} is a render surface in tile memory; it cannot be locked",
                        texture);
    return kInvalidCall;
  }
  const GfxResourceHeader* h = GfxResourceHeaderAt(texture);
  if (h->storage == 0) {
    zix::GfxLog().error("GfxTexture::LockRect: texture {:#010x} has released its data", texture);
    return kInvalidCall;
  }
  FormatInfo info{};
  LookUpFormat(h->format, &info);
  u32 address = h->storage + layout.offset;
  if (rect != 0) {
    const s32 left = static_cast<s32>(guest::Load32(rect)), top = static_cast<s32>(guest::Load32(rect + 4));
    const s32 right = static_cast<s32>(guest::Load32(rect + 8)), bottom = static_cast<s32>(guest::Load32(rect + 12));
    if (left < 0 || top < 0 || right <= left || bottom <= top || static_cast<u32>(right) > layout.width ||
        static_cast<u32>(bottom) > layout.height) {
      zix::GfxLog().error("GfxTexture::LockRect: rectangle ({}, {}, {}, {}) outside {}x{}", left, top, right, bottom,
                          layout.width, layout.height);
      return kInvalidCall;
    }
    address += static_cast<u32>(top) / info.block_size * layout.pitch +
               static_cast<u32>(left) / info.block_size * info.block_bytes;
  }
  guest::Store32(out, layout.pitch);
  guest::Store32(out + 4, address);
  {
    std::lock_guard lock(g_mutex);
    if (Book* book = Find(texture, "GfxTexture::LockRect")) book->generation = NextGeneration();
  }
  return 0;
}

void ReleaseData(u32 texture) {
  std::lock_guard lock(g_mutex);
  Book* book = Find(texture, "GfxTexture::ReleaseData");
  if (book == nullptr) return;
  FreeStorage(GfxResourceHeaderAt(texture));
}

}  // namespace GfxTexture

namespace GfxResource {
void ForwardPageAddresses(u32 resource) {
  std::lock_guard lock(g_mutex);
  if (Book* book = Find(resource, "GfxResource::ForwardPageAddresses")) book->generation = NextGeneration();
}
}  // namespace GfxResource

bool DescribeResource(u32 resource, ResourceInfo* info) {
  std::lock_guard lock(g_mutex);
  auto it = Books().find(resource);
  if (it == Books().end()) return false;
  const GfxResourceHeader* h = GfxResourceHeaderAt(resource);
  *info = {it->second.kind, it->second.refs, h->storage, h->storageSize, h->format,
           h->width,        h->height,       h->depth,   h->levels,      h->pitch,
           it->second.generation};
  return true;
}

bool IsLiveResource(u32 resource, ResourceKind kind) {
  std::lock_guard lock(g_mutex);
  auto it = Books().find(resource);
  return it != Books().end() && it->second.kind == kind;
}

bool TextureLevel(u32 texture, u32 layer, u32 level, LevelLayout* layout) {
  std::lock_guard lock(g_mutex);
  auto it = Books().find(texture);
  if (it == Books().end() || level >= it->second.levels.size()) return false;
  const Level& l = it->second.levels[level];
  if (layer >= l.layers) return false;
  *layout = {l.base + layer * l.size, l.pitch, l.width, l.height, l.rows, l.size};
  return true;
}

std::vector<VertexElement> DeclarationElements(u32 declaration) {
  std::lock_guard lock(g_mutex);
  auto it = Books().find(declaration);
  if (it == Books().end() || it->second.kind != ResourceKind::kDeclaration) return {};
  return it->second.elements;
}

u32 DeclarationStreamSize(u32 declaration, u32 stream) {
  u32 size = 0;
  for (const VertexElement& e : DeclarationElements(declaration)) {
    if (e.stream == stream) size = std::max(size, e.offset + ElementTypeSize(e.type));
  }
  return size;
}

}  // namespace console::graphics
