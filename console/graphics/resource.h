// Graphics resources of the console graphics runtime stand-in: surfaces, textures (2-D, cube,
// volume), vertex and index buffers and vertex declarations. Each is a header in console memory
// (the address the game keeps) over storage in physical memory, 4 KiB aligned, except surfaces,
// which lie in the graphics processor's tile memory and have a size but no storage; the stand-in keeps
// its own book of what is alive and how many references it has, so a dead or foreign address is
// recognised and refused rather than trusted.
#pragma once

#include <vector>

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::graphics {

// Console memory of the graphics runtime goes through the title's allocation hooks under this
// allocator id, so that the title's accounting sees it as graphics memory.
inline constexpr u32 kGraphicsAllocatorId = 0x21;
// Largest edge of a texture or surface the stand-in makes.
inline constexpr u32 kMaxTextureEdge = 8192;

enum class ResourceKind : u32 {
  kSurface = 1,
  kTexture = 2,
  kCubeTexture = 3,
  kVolumeTexture = 4,
  kVertexBuffer = 5,
  kIndexBuffer = 6,
  kDeclaration = 7,
};

struct GfxResourceHeader {
  /*0x00*/ guest::be<u32> kind;
  /*0x04*/ guest::be<u32> refCount;
  /*0x08*/ guest::be<u32> storage;      // console address of the data; 0 once released
  /*0x0C*/ guest::be<u32> storageSize;  // bytes
  /*0x10*/ guest::be<u32> format;       // texture format, or index format (1 = 16-bit)
  /*0x14*/ guest::be<u32> width;        // texels, or bytes of a buffer
  /*0x18*/ guest::be<u32> height;
  /*0x1C*/ guest::be<u32> depth;        // slices of a volume, 6 for a cube, else 1
  /*0x20*/ guest::be<u32> levels;
  /*0x24*/ guest::be<u32> pitch;        // row pitch of level 0
  /*0x28*/ guest::be<u32> usage;
  /*0x2C*/ guest::be<u32> lockCount;
};
GUEST_OFFSET(GfxResourceHeader, storage, 0x08);
GUEST_OFFSET(GfxResourceHeader, pitch, 0x24);
GUEST_SIZE(GfxResourceHeader, 0x30);

// Vertex element as the game writes it: 12 bytes, big-endian.
struct GfxVertexElement {
  /*0x00*/ guest::be<u16> stream;  // 0xFF00 ends the list
  /*0x02*/ guest::be<u16> offset;
  /*0x04*/ guest::be<u32> type;
  /*0x08*/ u8 method;
  /*0x09*/ u8 usage;
  /*0x0A*/ u8 usageIndex;
  /*0x0B*/ u8 pad_0B;
};
GUEST_SIZE(GfxVertexElement, 12);
inline constexpr u16 kElementEndStream = 0xFF00;
inline constexpr u32 kMaxDeclarationElements = 16;  // the end marker must come within these

struct VertexElement {
  u32 stream, offset, type, method, usage, usage_index;
};

// Surfaces and textures. 0 when the size or format is refused or memory is short (logged). A
// surface takes no physical memory: its storage is 0 and its storage size the bytes it covers.
u32 CreateBufferResource(u32 width, u32 height, u32 format, u32 multisample, u32 parameters);
u32 CreateTextureResource(u32 width, u32 height, u32 one, u32 levels, u32 usage, u32 format, u32 pool, u32 flags);
u32 CreateCubeTextureResource(u32 edge, u32 levels, u32 usage, u32 format);
u32 CreateVolumeTextureResource(u32 width, u32 height, u32 depth, u32 levels, u32 usage, u32 format);
// Buffers; index format 1 is 16-bit indices, anything else 32-bit.
u32 CreateVertexBufferResource(u32 bytes, u32 usage, u32 pool);
u32 CreateIndexBufferResource(u32 bytes, u32 usage, u32 format, u32 pool);
// 0 when the end marker does not come within 16 elements or an element has an unknown type.
u32 CreateVertexDeclaration(u32 elements);

// Told the address of each resource whose last reference goes, on the releasing thread, after
// its book is closed and before its memory is freed (so the address cannot yet be another
// resource's). One observer, or none (null).
using ResourceReleaseObserver = void (*)(u32 resource);
void SetResourceReleaseObserver(ResourceReleaseObserver observer);

// One more reference; the new count (0 for a dead address, logged).
u32 GfxResource_AddRef(u32 resource);
// One reference fewer; the new count, and at 0 the storage and header are freed. 0 or a dead
// address is logged and changes nothing (returns 0).
u32 GfxResource_Release(u32 resource);

// The CPU address of [offset, offset + size) of the buffer (size 0: the rest); 0 when out of range.
u32 VertexBuffer_Lock(u32 buffer, u32 offset, u32 size, u32 flags);
void VertexBuffer_Unlock(u32 buffer);
u32 IndexBuffer_Lock(u32 buffer, u32 offset, u32 size, u32 flags);
void IndexBuffer_Unlock(u32 buffer);

namespace GfxTexture {
// Fills {pitch, address} at `out` for the level (face 0); `rect` (left, top, right, bottom) or 0.
// 0 on success, a negative status for a bad texture, level or rectangle.
u32 LockRect(u32 texture, u32 level, u32 out, u32 rect, u32 flags);
// Frees the texture's data; the header lives on until its last release.
void ReleaseData(u32 texture);
}  // namespace GfxTexture

namespace GfxResource {
// Makes CPU writes visible to the device. Storage here is shared, so it only checks the address.
void ForwardPageAddresses(u32 resource);
}  // namespace GfxResource

// What the device, the trace and the loaders need to know of a live resource.
struct ResourceInfo {
  ResourceKind kind;
  u32 ref_count;
  u32 storage, storage_size;
  u32 format, width, height, depth, levels, pitch;
  u64 generation;  // changes at creation, unlock, LockRect and ForwardPageAddresses
};
bool DescribeResource(u32 resource, ResourceInfo* info);
bool IsLiveResource(u32 resource, ResourceKind kind);

struct LevelLayout {
  u32 offset;  // from the storage
  u32 pitch;   // bytes per row of blocks
  u32 width, height;
  u32 rows;    // rows of blocks
  u32 size;    // bytes of one face or slice of the level
};
// Face (cube) or slice (volume) `layer` of `level`.
bool TextureLevel(u32 texture, u32 layer, u32 level, LevelLayout* layout);
std::vector<VertexElement> DeclarationElements(u32 declaration);
// Bytes one vertex of the declaration covers in `stream`.
u32 DeclarationStreamSize(u32 declaration, u32 stream);

}  // namespace console::graphics
