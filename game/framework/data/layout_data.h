// Layout data: the parts of a 2-D screen layout that are not in the layout file. A resource bundle
// of named images (a SmallHandleObject of render objects) and an animation bundle of named "AG2D"
// entries, each with its own copy of its block; the render-node pools that the bound entry's items
// draw with, sized for the largest entry, so that binding never makes a node; and twenty named
// image overrides (NamedSlot) that screens set by item name.
//
// Both bundles come in one pack (the game uses keys 7001 and 7002), delivered by the request
// service or handed over by an owner (Build). An animation block that the checked preparation
// refuses leaves its holder empty: that entry counts no items and binds nothing, the others load.
//
// Binding (BindEntry) gives every item of one entry a node: the layered item's three- or four-image
// node, a named override's image, or the resource list's image of the item's name; an item without
// a name gets a plain node. Update rebinds when needed, plays the reader, scales the highlight
// item's colour and draws.
#pragma once

#include "game/render/handle_table.h"
#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kNamedSlotCount = 20;
inline constexpr u32 kLayeredPoolSize = 4;
inline constexpr u32 kLayoutDataResourceKey = 7001;
inline constexpr u32 kLayoutDataAnimKey = 7002;

struct NamedSlot {
  /*0x00*/ char name[16];     // item name; empty: the slot is free
  /*0x10*/ char altName[16];  // looked up when `handle` does not resolve
  /*0x20*/ Handle handle;
  /*0x28*/ be<s32> entryFilter;  // -1 any entry, else the only entry it applies to
  /*0x2C*/ Handle restoreHandle;
};
GUEST_SIZE(NamedSlot, 0x34);

struct Layout2DData {
  /*0x000*/ AsyncRequest request;
  /*0x030*/ be<u32> heapIndex;
  /*0x034*/ be<u32> resourceKey;  // low 16 bits used
  /*0x038*/ be<u32> animKey;
  /*0x03C*/ be<u32> loaded;
  /*0x040*/ be<u32> resources;  // SmallHandleObject
  /*0x044*/ be<u32> imageNode;  // RenderObjectC
  /*0x048*/ be<s32> imageIndex;
  /*0x04C*/ be<u32> animEntries;  // Ag2dResource object array
  /*0x050*/ be<u32> animNames;    // char[animCount][16]
  /*0x054*/ be<u32> animCount;
  /*0x058*/ be<s32> currentEntry;
  /*0x05C*/ be<u32> animReaders;  // Ag2dReader object array, mode 1 only
  /*0x060*/ be<u32> auxWord;
  /*0x064*/ be<u32> nodeRenderState;
  /*0x068*/ be<u32> itemNodes;  // u32[itemCapacity]
  /*0x06C*/ be<u32> itemCapacity;
  /*0x070*/ be<u32> imagePool;  // RenderObjectC[poolSize]: class-0 items with an image
  /*0x074*/ be<u32> plainPool;  // NamedRenderResource[poolSize]: class-0 items without
  /*0x078*/ be<u32> poolSize;
  /*0x07C*/ be<u32> imagePoolB;  // GradientTextureObject[poolSizeB]: class-1 items with an image
  /*0x080*/ be<u32> plainPoolB;  // GradientRenderResource[poolSizeB]: class-1 items without
  /*0x084*/ be<u32> poolSizeB;
  /*0x088*/ be<u32> layeredPool3;  // RenderStateF[4]
  /*0x08C*/ be<u32> layeredPool4;  // RenderStateG[4]
  /*0x090*/ Handle defaultHandle;
  /*0x098*/ char layeredItemName[16];
  /*0x0A8*/ be<u32> layeredItemHandles;  // four Handles
  /*0x0AC*/ NamedSlot namedSlots[kNamedSlotCount];
  /*0x4BC*/ char highlightName[16];
  /*0x4CC*/ u8 highlightColour[4];
  /*0x4D0*/ be<s32> highlightItem;
  /*0x4D4*/ be<u32> mode;  // 1: one reader per entry (animReaders)
  /*0x4D8*/ be<u32> bindAllEntries;
  /*0x4DC*/ be<u32> slotsChanged;

  static u32 Construct(u32 data, u32 heapIndex, u32 mode);
  static void DeletingDestructor(u32 data, u32 flags);
  static void Load(u32 data, u32 name, u32 resourceKey, u32 animKey, u32 bindAllEntries, u32 startMode);
  static s32 OnRequestData(u32 data, u32 block, u32 size);
  static void Build(u32 data, u32 pack, u32 resourceKey, u32 animKey);
  static void Release(u32 data);

  // The shared image node bound to image `index`; an index past the resources binds nothing and
  // gives 0.
  static u32 GetImageNode(u32 data, u32 index);
  // Address of animEntries[index]; 0 for an index outside the entries.
  static u32 GetAnimEntry(u32 data, s32 index);
  static u32 GetResourceArray(u32 data);
  static void SetReaderStep(u32 data, f32 step);
  static void SetNamedSlot(u32 data, s32 index, u32 name, u32 image, s32 entryFilter);
  static void ResetNamedSlot(u32 data, u32 slot);

  // An entry outside the entries binds nothing.
  static void BindEntry(u32 data, s32 entry, s32 overrideSlot, u32 reader);
  static void Update(u32 data, s32 entry, s32 overrideSlot, u32 stopStep, u32 reader);
  static void UpdateWithAnyOverride(u32 data, s32 entry, u32 stopStep, u32 reader);
};
GUEST_OFFSET(Layout2DData, heapIndex, 0x030);
GUEST_OFFSET(Layout2DData, defaultHandle, 0x090);
GUEST_OFFSET(Layout2DData, namedSlots, 0x0AC);
GUEST_OFFSET(Layout2DData, mode, 0x4D4);
GUEST_SIZE(Layout2DData, 0x4E0);

// The handle of the image `name` (at most 15 characters, any case) in the layout data's resources,
// into `out`; a null handle when there is none.
void FindNamedHandle(u32 out, u32 data, u32 name);

extern guest::ClassTable Layout2DDataTable;
// k of the highlight: a colour byte as a fraction of full.
extern guest::Constant<be<f32>> HighlightColourScale;

}  // namespace game
