#include "game/render/shader_library.h"

#include <cstring>

#include "console/gfxutil/effect.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/critical_section_guard.h"
#include "game/core/heap.h"
#include "game/core/mutex.h"
#include "game/core/thread_heap_scope.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/render/effect_pass.h"
#include "game/render/renderer.h"
#include "game/system/resource_pack.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, ShaderLibraryInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, EffectBundleRequestInstance, guest::kDataSegment);
// Held by the look-ups and the declaration adds: render nodes and models are made on several
// threads at once, and every look-up writes the handles it passes back into the shared lists.
GUEST_GLOBAL(CriticalSectionStorage, ShaderLibraryLock, guest::kDataSegment);

namespace {

namespace gfx = console::graphics;
namespace fx = console::gfxutil;

ShaderLibrary* ShaderLibraryAt(u32 library) { return guest::View<ShaderLibrary>(library); }
NamedEffectRecord* Rec(u32 record) { return guest::View<NamedEffectRecord>(record); }

u32 HandleAt(u32 array, u32 i) { return array + i * sizeof(Handle); }

// An array of `count` cleared handles, or 0; a count whose size needs more than 32 bits fails.
u32 NewHandleArray(u32 count) {
  const u64 bytes = static_cast<u64>(count) * sizeof(Handle);
  const u32 array = OperatorNewArray(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(bytes));
  if (array != 0) std::memset(guest::HostAddress(array), 0, static_cast<size_t>(bytes));
  return array;
}

bool SameName16(const void* a, const void* b) { return std::memcmp(a, b, 16) == 0; }

int CompareNames(u32 a, u32 b) {
  return std::strncmp(guest::View<const char>(a), guest::View<const char>(b), 16);
}

void SwapNames(u32 a, u32 b) {
  u8 t[16];
  std::memcpy(t, guest::HostAddress(a), 16);
  std::memcpy(guest::HostAddress(a), guest::HostAddress(b), 16);
  std::memcpy(guest::HostAddress(b), t, 16);
}

constexpr u32 kMaxEffectArray = 0x20000000u;  // 2^29 handles: the byte size no longer fits

}  // namespace

u32 ShaderLibrary::Construct(u32 library, u32 declarationCapacity) {
  ShaderLibrary* l = ShaderLibraryAt(library);
  l->effects.handles = 0;
  l->effects.count = 0;
  l->loaded = 0;
  l->effectPool = 0;
  const u32 array = declarationCapacity >= kMaxEffectArray ? 0 : NewHandleArray(declarationCapacity);
  l = ShaderLibraryAt(library);
  l->declarations.handles = array;
  l->declarations.count = static_cast<s32>(array != 0 ? declarationCapacity : 0);
  if (array == 0) zix::RenderLog().error("Shader library: no room for {} declaration slots", declarationCapacity);
  l->heapIndex = GetThreadHeapIndex();
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(ShaderLibraryLock.address(), kCriticalSectionSpinCount);
  *ShaderLibraryInstance = library;
  return library;
}

void ShaderLibrary::ResetEffects(u32 library, u32 count) {
  ReleaseEffects(library);
  const u32 array = count >= kMaxEffectArray ? 0 : NewHandleArray(count);
  // A missing array holds no effect.
  ShaderLibraryAt(library)->effects.handles = array;
  ShaderLibraryAt(library)->effects.count = static_cast<s32>(array != 0 ? count : 0);
}

void Handle::ReleaseNamedEffect(u32 handle) {
  Refresh(handle);
  const u32 table = *RenderResourceHandles;
  const u32 record = table != 0 ? HandleTable::Remove(table, handle) : 0;
  if (record != 0) {
    NamedEffectRecord* r = Rec(record);
    if (r->parameterNames != 0) FreeHeapBlock(r->parameterNames, 2);
    r->parameterNames = 0;
    if (r->parameterHandles != 0) FreeHeapBlock(r->parameterHandles, 2);
    r->parameterHandles = 0;
    FreeHeapBlock(record, 1);
  }
  guest::View<Handle>(handle)->object = 0;
}

void ShaderLibrary::ReleaseEffects(u32 library) {
  const u32 array = ShaderLibraryAt(library)->effects.handles;
  const s32 count = ShaderLibraryAt(library)->effects.count;
  if (array != 0) {
    for (s32 i = 0; i < count; ++i) {
      const u32 handle = HandleAt(array, static_cast<u32>(i));
      Handle::Refresh(handle);
      if (const u32 record = guest::View<Handle>(handle)->object) {
        if (const u32 effect = Rec(record)->effect) fx::Effect_Release(effect);
        Handle::ReleaseNamedEffect(handle);
      }
    }
    FreeHeapBlock(array, 2);
  }
  ShaderLibraryAt(library)->effects.handles = 0;
  ShaderLibraryAt(library)->effects.count = 0;
}

void ShaderLibrary::ReleaseAll(u32 library) {
  ReleaseEffects(library);
  const u32 array = ShaderLibraryAt(library)->declarations.handles;
  const s32 count = ShaderLibraryAt(library)->declarations.count;
  const u32 table = *VertexDeclarationHandles;
  if (array != 0) {
    for (s32 i = 0; i < count; ++i) {
      const u32 handle = HandleAt(array, static_cast<u32>(i));
      Handle* h = guest::View<Handle>(handle);
      h->object = HandleTable::Lookup(table, h->id);
      if (const u32 record = h->object) {
        VertexDeclarationRecord* r = guest::View<VertexDeclarationRecord>(record);
        if (r->declaration != 0) gfx::GfxResource_Release(r->declaration);
        r->declaration = 0;
        if (HandleTable::Remove(table, handle) == record) FreeHeapBlock(record, 1);
      }
      guest::View<Handle>(handle)->object = 0;
    }
  }
  if (const u32 pool = ShaderLibraryAt(library)->effectPool) fx::EffectPool_Release(pool);
  ShaderLibraryAt(library)->effectPool = 0;
  if (array != 0) FreeHeapBlock(array, 2);
  ShaderLibraryAt(library)->declarations.handles = 0;
  ShaderLibraryAt(library)->declarations.count = 0;
}

void ShaderLibrary::Destroy(u32 library) {
  ReleaseAll(library);
  *ShaderLibraryInstance = 0;
}

u32 ShaderLibrary::AddVertexDeclaration(u32 library, u32 elements) {
  CriticalSectionGuard lock(ShaderLibraryLock.address());
  ThreadHeapScope heap(ShaderLibraryAt(library)->heapIndex);
  const u32 array = ShaderLibraryAt(library)->declarations.handles;
  const s32 count = ShaderLibraryAt(library)->declarations.count;
  const u32 table = *VertexDeclarationHandles;
  if (array == 0) return 0;
  for (s32 i = 0; i < count; ++i) {
    const u32 slot = HandleAt(array, static_cast<u32>(i));
    Handle* h = guest::View<Handle>(slot);
    h->object = HandleTable::Lookup(table, h->id);
    if (h->object != 0) continue;
    const u32 record = OperatorNew(sizeof(VertexDeclarationRecord));
    if (record != 0) {
      guest::View<VertexDeclarationRecord>(record)->key = elements;
      guest::View<VertexDeclarationRecord>(record)->declaration = gfx::CreateVertexDeclaration(elements);
    }
    guest::StackFrame frame;
    const u32 local = frame.Alloc(sizeof(Handle));
    Handle::BindVertexDeclaration(local, record);
    std::memcpy(guest::HostAddress(slot), guest::HostAddress(local), sizeof(Handle));
    return 1;
  }
  return 0;
}

void HandleList::FindByName(u32 out, u32 list, u32 name) {
  guest::StackFrame frame;
  const u32 folded = frame.Alloc(16);
  std::memcpy(guest::HostAddress(folded), guest::HostAddress(name), 16);
  FoldName16(folded);
  CriticalSectionGuard lock(ShaderLibraryLock.address());
  const HandleList* l = guest::View<HandleList>(list);
  const u32 array = l->handles;
  const s32 count = l->count;
  const u32 table = *RenderResourceHandles;
  if (array != 0) {
    for (s32 i = 0; i < count; ++i) {
      Handle* h = guest::View<Handle>(HandleAt(array, static_cast<u32>(i)));
      h->object = HandleTable::Lookup(table, h->id);
      if (h->object != 0 && SameName16(guest::HostAddress(h->object), guest::HostAddress(folded))) {
        guest::View<Handle>(out)->id = h->id;
        guest::View<Handle>(out)->object = h->object;
        return;
      }
    }
  }
  Handle::Clear(out);
}

void HandleList::FindByKey(u32 out, u32 library, u32 key) {
  CriticalSectionGuard lock(ShaderLibraryLock.address());
  const HandleList* l = &ShaderLibraryAt(library)->declarations;
  const u32 array = l->handles;
  const s32 count = l->count;
  const u32 table = *VertexDeclarationHandles;
  if (array != 0) {
    for (s32 i = 0; i < count; ++i) {
      Handle* h = guest::View<Handle>(HandleAt(array, static_cast<u32>(i)));
      h->object = HandleTable::Lookup(table, h->id);
      if (h->object != 0 && guest::View<VertexDeclarationRecord>(h->object)->key == key) {
        guest::View<Handle>(out)->id = h->id;
        guest::View<Handle>(out)->object = h->object;
        return;
      }
    }
  }
  Handle::Clear(out);
}

void SortNames16(u32 first, u32 last) {
  while (last > first) {
    const u32 span = (last - first) / 16;  // names apart
    if (span <= 8) {
      for (u32 i = first + 16; i <= last; i += 16) {
        for (u32 j = i; j > first && CompareNames(j - 16, j) > 0; j -= 16) SwapNames(j - 16, j);
      }
      return;
    }
    char pivot[16];
    std::memcpy(pivot, guest::HostAddress(first + (span / 2 + 1) * 16), 16);
    auto below = [&](u32 a) { return std::strncmp(guest::View<const char>(a), pivot, 16) < 0; };
    auto above = [&](u32 a) { return std::strncmp(pivot, guest::View<const char>(a), 16) < 0; };
    u32 left = first, right = last;
    for (;;) {
      while (below(left)) left += 16;
      while (above(right)) right -= 16;
      if (left >= right) break;
      SwapNames(left, right);
      left += 16;
      right -= 16;
    }
    // The smaller side recursively, the larger one in the loop, so the depth stays logarithmic.
    if (left - first < last - left) {
      SortNames16(first, left - 16);
      first = left;
    } else {
      SortNames16(left, last);
      last = left - 16;
    }
  }
}

void BuildParameterMap(u32 record, u32 effect) {
  const auto* e = guest::View<fx::EffectHeader>(effect);
  const u32 n = e->parameterCount;
  NamedEffectRecord* r = Rec(record);
  r->effect = effect;
  r->parameterCount = n;
  r->techniqueCount = e->techniqueCount;
  r->parameterNames = 0;
  r->parameterHandles = 0;
  if (n == 0) return;
  const u32 names = n >= 0x10000000u ? 0 : OperatorNewArray(n * 16);
  const u32 handles = n >= 0x40000000u ? 0 : OperatorNewArray(n * 4);
  r = Rec(record);
  if (names == 0 || handles == 0) {
    // A map that could not be made holds no parameter, rather than one read through null.
    zix::RenderLog().error("Shader library: no room for the parameter map of {} parameters of \"{}\"", n, r->name);
    if (names != 0) FreeHeapBlock(names, 2);
    if (handles != 0) FreeHeapBlock(handles, 2);
    r->parameterCount = 0;
    return;
  }
  std::memset(guest::HostAddress(names), 0, static_cast<size_t>(n) * 16);
  r->parameterNames = names;
  r->parameterHandles = handles;
  {
    guest::StackFrame frame;
    const u32 desc = frame.Alloc(sizeof(EffectParameterDesc));
    for (u32 j = 0; j < n; ++j) {
      const u32 h = guest::Load32(guest::View<fx::EffectHeader>(effect)->parameterHandles + 4 * j);
      if (h != 0 && Effect::GetParameterDesc(effect, h, desc) != 0) {
        CopyName16(names + 16 * j, guest::View<EffectParameterDesc>(desc)->name);
      }
      guest::Store32(handles + 4 * j, h);
    }
  }

  u32 nameCopy = 0, handleCopy = 0;
  {
    ThreadHeapScope heap(GetLastHeapIndex(), kAllocateTopDown);
    nameCopy = OperatorNewArray(n * 16);
    handleCopy = OperatorNewArray(n * 4);
  }
  if (nameCopy == 0 || handleCopy == 0) {
    // Unsorted, the map still answers: its look-up walks the names in order.
    zix::RenderLog().warn("Shader library: no room to sort the parameters of \"{}\"", Rec(record)->name);
    if (nameCopy != 0) FreeHeapBlock(nameCopy, 2);
    if (handleCopy != 0) FreeHeapBlock(handleCopy, 2);
    return;
  }
  std::memcpy(guest::HostAddress(nameCopy), guest::HostAddress(names), static_cast<size_t>(n) * 16);
  std::memcpy(guest::HostAddress(handleCopy), guest::HostAddress(handles), static_cast<size_t>(n) * 4);
  SortNames16(names, names + 16 * (n - 1));
  for (u32 k = 0; k < n; ++k) {
    const u32 wanted = nameCopy + 16 * k;
    s64 lo = 0, hi = static_cast<s64>(n) - 1;
    while (lo <= hi) {
      const s64 mid = (lo + hi) / 2;
      const u32 at = names + 16 * static_cast<u32>(mid);
      if (SameName16(guest::HostAddress(at), guest::HostAddress(wanted))) {
        // Of equal names the first one is the one FindParameter answers with; the handle goes
        // there, so a later parameter of the same name wins.
        u32 slot = static_cast<u32>(mid);
        while (slot > 0 && SameName16(guest::HostAddress(names + 16 * (slot - 1)), guest::HostAddress(wanted))) --slot;
        guest::Store32(handles + 4 * slot, guest::Load32(handleCopy + 4 * k));
        break;
      }
      if (CompareNames(wanted, at) < 0) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
  }
  FreeHeapBlock(nameCopy, 2);
  FreeHeapBlock(handleCopy, 2);
}

u32 NamedEffectRecord::FindParameter(u32 record, u32 name) {
  const NamedEffectRecord* r = Rec(record);
  const s32 count = static_cast<s32>(static_cast<u32>(r->parameterCount));
  if (count <= 0 || r->parameterNames == 0) return 0;
  for (s32 i = 0; i < count; ++i) {
    if (SameName16(guest::HostAddress(r->parameterNames + 16 * static_cast<u32>(i)), guest::HostAddress(name))) {
      return guest::Load32(r->parameterHandles + 4 * static_cast<u32>(i));
    }
  }
  return 0;
}

// --- the bundle request ---

u32 EffectBundleRequest::Construct(u32 request, u32 packData, u32 size, u32 ownsData) {
  AsyncRequest::Construct(request);
  EffectBundleRequest* q = guest::View<EffectBundleRequest>(request);
  q->base.classTable = EffectBundleRequestTable.address();
  q->bundleData = 0;
  q->bundleSize = 0;
  ThreadHeapScope heap(GetLastHeapIndex());
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, packData, size, ownsData);
  const s32 index = ResourcePack::FindKey(pack, 0);
  if (index >= 0) {
    const u32 data = ResourcePack::LoadEntry(pack, static_cast<u32>(index));
    q = guest::View<EffectBundleRequest>(request);
    q->bundleData = data;
    q->bundleSize = data != 0 ? ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index)) : 0;
  }
  *EffectBundleRequestInstance = request;
  ResourcePack::Release(pack);
  return request;
}

void EffectBundleRequest::DeletingDestructor(u32 request, u32 flags) {
  guest::View<EffectBundleRequest>(request)->base.classTable = AsyncRequestTable.address();
  *EffectBundleRequestInstance = 0;
  AsyncRequest::Destruct(request);
  if (flags & 1) FreeHeapBlock(request, 1);
}

GUEST_FUNCTION_AUTO(EffectBundleRequest::DeletingDestructor);
GUEST_CLASS_TABLE(EffectBundleRequestTable,
                  {EffectBundleRequest::DeletingDestructor, AsyncRequest::OnData, AsyncRequest::OnDone});

void ShaderLibrary::LoadEffectBundle(u32 request) {
  const u32 library = *ShaderLibraryInstance;
  const u32 data = guest::View<EffectBundleRequest>(request)->bundleData;
  const u32 size = guest::View<EffectBundleRequest>(request)->bundleSize;
  ThreadHeapScope heap(GetThreadHeapIndex());
  guest::StackFrame frame;
  const u32 resource = frame.Alloc(sizeof(ByteSwappedResource));
  const u32 poolWord = frame.Alloc(4);
  guest::Store32(poolWord, 0);
  fx::EffectPool_Create(poolWord);
  const u32 pool = guest::Load32(poolWord);
  ByteSwappedResource::Attach(resource, data, size);
  const u32 n = DataBundle::GetEntryCount(resource);
  if (n == 0 || library == 0) {
    if (library == 0) zix::RenderLog().error("Effect bundle: no shader library to load into");
    if (data != 0) FreeHeapBlock(data, 0);
    // The pool made for the effects has none to serve.
    if (pool != 0) fx::EffectPool_Release(pool);
    ByteSwappedResource::Release(resource);
    return;
  }
  const u32 device = *RendererInstance != 0 ? Renderer::GetDevice(*RendererInstance) : 0;
  ResetEffects(library, n);
  const u32 handles = ShaderLibraryAt(library)->effects.handles;
  const u32 slots = static_cast<u32>(static_cast<s32>(ShaderLibraryAt(library)->effects.count));
  const u32 name = frame.Alloc(16);
  const u32 effectWord = frame.Alloc(4);
  for (u32 i = 0; i < n && i < slots; ++i) {
    const u32 record = OperatorNew(sizeof(NamedEffectRecord));
    if (record == 0) {
      zix::RenderLog().error("Effect bundle: no room for the record of entry {}; entry skipped", i);
      continue;
    }
    std::memset(guest::HostAddress(record), 0, sizeof(NamedEffectRecord));
    const u32 entry = DataBundle::GetEntry(resource, static_cast<s32>(i));
    CopyName16(name, entry);
    FoldName16(name);
    std::memcpy(Rec(record)->name, guest::HostAddress(name), 16);
    guest::Store32(effectWord, 0);
    fx::Effect_CreateFromMemory(device, DataBundle::GetEntryData(resource, static_cast<s32>(i)),
                                DataBundle::GetEntrySize(resource, static_cast<s32>(i)), pool, effectWord);
    const u32 effect = guest::Load32(effectWord);
    if (effect == 0) {
      // An effect that could not be made would leave a record that every draw must guard against.
      zix::RenderLog().error("Effect bundle: entry {} (\"{}\") gives no effect; entry skipped", i, Rec(record)->name);
      FreeHeapBlock(record, 1);
      continue;
    }
    BuildParameterMap(record, effect);
    Handle::BindNamedEffect(HandleAt(handles, i), record);
    if (guest::View<Handle>(HandleAt(handles, i))->object == 0) {
      zix::RenderLog().error("Effect bundle: the named-effect table cannot take entry {}; entry skipped", i);
      if (const u32 names = Rec(record)->parameterNames) FreeHeapBlock(names, 2);
      if (const u32 map = Rec(record)->parameterHandles) FreeHeapBlock(map, 2);
      fx::Effect_Release(effect);
      FreeHeapBlock(record, 1);
    }
  }
  FreeHeapBlock(data, 0);
  if (const u32 previous = ShaderLibraryAt(library)->effectPool) fx::EffectPool_Release(previous);
  ShaderLibraryAt(library)->effectPool = pool;
  guest::CallVirtual<void>(request, 0, 1u);
  ByteSwappedResource::Release(resource);
}

}  // namespace game
