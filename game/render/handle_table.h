// Handle tables: render-side objects (render objects, named effects, vertex declarations, fonts)
// are referred to by {id, cached object} handles that resolve through a table of {id, object}
// entries. An id is (serial << 16) | index with an odd serial; a free entry's id word links to the
// next free entry (upper half 0), so it never matches a live id. Indices are reused last freed
// first, each time with a new serial, so a stale handle resolves to nothing.
//
// The tables carry no lock: their users serialise adds and removes.
//
// HandleTable::Resolve, Handle::BindObject and Handle::Destroy work on the render-object table and
// live with the entity code (game/entity/render_handles.cpp); Handle::Refresh and
// HandleList::FindByNameB with the data-bundle code (game/ctrp/render_object_bundle.cpp).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct HandleTableEntry {
  /*0x00*/ be<u32> id;
  /*0x04*/ be<u32> object;
};
GUEST_SIZE(HandleTableEntry, 8);

struct HandleTable {
  /*0x00*/ be<u32> serial;       // 1 after construction, +2 per add
  /*0x04*/ be<u32> freeHead;     // equal to the entry count when no entry is free
  /*0x08*/ be<u32> begin;        // HandleTableEntry array
  /*0x0C*/ be<u32> capacityEnd;
  /*0x10*/ be<u32> end;
  /*0x14*/ be<u32> heapIndex;     // the heap the array is grown in
  /*0x18*/ be<u32> initialCount;  // non-zero: a full table grows by 10 entries
  /*0x1C*/ be<u32> growthStep;    // entries added when full and the initial count is 0

  // An index is 16 bits wide: a table never holds more entries than this.
  static constexpr u32 kMaxEntries = 0x10000;

  static u32 EntryCount(u32 table);
  static HandleTableEntry* Entry(u32 table, u32 index);

  // Serial 1, no free entry, the three arguments kept; with a non-zero initial count the array is
  // made in `heapIndex` with every entry free, chained 0, 1, 2, ... to the count.
  static u32 Construct(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep);
  // Makes the array at `entries` (begin, capacity end, end) hold exactly `count` entries: a
  // smaller or equal count only moves end; a larger one allocates a new array (the thread's
  // current heap), clears it, copies the old entries and frees the old array. When that
  // allocation fails the array is left as it was (logged).
  static void ResizeEntries(u32 entries, u32 count);
  // Writes the new id to `outId`, or 0 when the table is full and cannot grow (logged).
  static void Add(u32 outId, u32 table, u32 object);
  // The object of the entry `*idAddress` names, and the entry becomes free; 0 for a stale id.
  static u32 Remove(u32 table, u32 idAddress);
  // The object of the entry `id` names in `table`, or 0.
  static u32 Lookup(u32 table, u32 id);
  // Resolves the handle at `handle` through the render-object table into its object word.
  static void Resolve(u32 handle);
  // Frees the entry array (array kind) when there is one and clears its three words.
  static void FreeEntries(u32 table);
};
GUEST_OFFSET(HandleTable, begin, 0x08);
GUEST_OFFSET(HandleTable, end, 0x10);
GUEST_OFFSET(HandleTable, growthStep, 0x1C);
GUEST_SIZE(HandleTable, 32);

struct Handle {
  /*0x00*/ be<u32> id;
  /*0x04*/ be<u32> object;

  // Index bits 0, object 0; the serial bits stay.
  static void Clear(u32 handle);

  // Render-object table (game/entity/render_handles.cpp).
  static void BindObject(u32 handle, u32 object);
  static void Destroy(u32 handle);
  // Named-effect table (game/ctrp/render_object_bundle.cpp).
  static void Refresh(u32 handle);

  static void BindNamedEffect(u32 handle, u32 record);
  // Removes the handle's named effect and frees its record (game/render/shader_library.cpp).
  static void ReleaseNamedEffect(u32 handle);
  static void BindVertexDeclaration(u32 handle, u32 record);
  // Re-resolves the handle in place through the vertex-declaration table
  // (game/render/render_node_classes.cpp).
  static void RefreshKeyed(u32 handle);

  // The font table (the second render table).
  static void RefreshFont(u32 handle);
  static void BindFont(u32 handle, u32 object);
  static void DestroyFont(u32 handle);
};
GUEST_SIZE(Handle, 8);

struct HandleList {
  /*0x00*/ be<u32> handles;  // Handle array
  /*0x04*/ be<s32> count;    // 0 or below: empty

  // The handle whose named effect is called `name` (16 bytes, any case) in the list, else a
  // cleared `out`. Every handle passed is refreshed.
  static void FindByName(u32 out, u32 list, u32 name);
  // The same over the library's vertex-declaration list, matching the record's key.
  static void FindByKey(u32 out, u32 library, u32 key);
  // The render object named `name` (any case) in the SmallHandleObject at `list`, else {0, 0}.
  static void FindByNameB(u32 out, u32 list, u32 name);

  // The render-object lists of a SmallHandleObject at `list` (game/ctrp/handle_list.cpp). Each
  // object is registered in the render-object table and owned by the list.
  // Releases and destroys every live object; the handle array is freed.
  static void Clear(u32 list);
  // Clear, then n empty handles (the thread's heap); on no room the list is left empty.
  static void Resize(u32 list, u32 n);
  // Entry `index` re-resolved; its object, or 0 (also for an index outside the list).
  static u32 GetObjectAt(u32 list, s32 index);
  // One texture object per entry of the pack at `pack`, named after the entry's key.
  static void LoadFromPack(u32 list, u32 pack, u32 creation, u32 load);
  // One texture object per entry of the attached bundle `resource`, named after the entry.
  static void LoadFromBundle(u32 list, u32 resource, u32 creation, u32 load);
  static void Destruct(u32 list);
  static void DeletingDestructor(u32 list, u32 flags);
};
GUEST_SIZE(HandleList, 8);

// The four tables, each published in a user word (read by everyone) and an owner word (read by
// the shutdown code that destroys it).
extern guest::Global<be<u32>> RenderObjectHandles;
extern guest::Global<be<u32>> RenderObjectHandlesOwner;
extern guest::Global<be<u32>> SecondRenderHandles;
extern guest::Global<be<u32>> SecondRenderHandlesOwner;
extern guest::Global<be<u32>> RenderResourceHandles;
extern guest::Global<be<u32>> RenderResourceHandlesOwner;
extern guest::Global<be<u32>> VertexDeclarationHandles;
extern guest::Global<be<u32>> VertexDeclarationHandlesOwner;

inline constexpr u32 kRenderObjectTableCount = 1400;
inline constexpr u32 kSecondRenderTableCount = 60;
inline constexpr u32 kNamedEffectTableCount = 60;
inline constexpr u32 kVertexDeclarationTableCount = 40;

u32 CreateRenderObjectTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep);
u32 CreateSecondRenderTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep);
u32 CreateNamedEffectTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep);
u32 CreateVertexDeclarationTable(u32 table, u32 heapIndex, u32 initialCount, u32 growthStep);
// Clear both words and free the entry array; the table object and the objects held stay.
void DestroyRenderObjectTable(u32 table);
void DestroySecondRenderTable(u32 table);
void DestroyNamedEffectTable(u32 table);
void DestroyVertexDeclarationTable(u32 table);

}  // namespace game
