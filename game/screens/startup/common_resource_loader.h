// The shared start-up pack: one pack of resources that several start-up objects need (the
// load-wait splash screens, the start-up check and the launch notice). Whoever asks first starts
// the load; the pack's 21 keyed entries are copied out once, on the thread that delivers the
// pack, and commonResourcesReady then turns 1 for the rest of the run.
#pragma once

#include "game/framework/data/keyed_pack_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kCommonResourceKeyCount = 21;

// A copied entry of the shared pack: its bytes in heap 0 (0 for a key the pack lacks) and size.
struct CommonResourceEntry {
  /*0x00*/ be<u32> data;
  /*0x04*/ be<u32> size;
};
GUEST_SIZE(CommonResourceEntry, 8);

struct CommonResourceLoader {
  /*0x00*/ KeyedPackRequest base;

  // Unless the pack is in: makes a loader in heap 0 (the thread's heap is put back), which starts
  // the load, and stores it at `slot` (0 when there was no room). Nothing once the pack is in.
  static void Create(u32 slot);
  static void DeletingDestructor(u32 loader, u32 flags);
  // The delivery: the entries are copied out unless they were already.
  static s32 OnLoaded(u32 loader, u32 data, u32 size);
};
GUEST_SIZE(CommonResourceLoader, sizeof(KeyedPackRequest));

// 0 until the entries have been copied out, then 1.
extern guest::Global<be<u32>> CommonResourcesReady;
// The address of the word that holds the loader; the application core makes and frees the word.
extern guest::Global<be<u32>> CommonResourceSlot;
extern guest::Global<CommonResourceEntry[kCommonResourceKeyCount]> CommonResourceEntries;
extern guest::ClassTable CommonResourceLoaderTable;

// commonResourcesReady as a thread that did not deliver the pack must read it.
u32 AreCommonResourcesReady();
// The two pack names: the first for a display whose output mode word is non-zero.
extern guest::Constant<char[10]> CommonResourcePackNameA;
extern guest::Constant<char[10]> CommonResourcePackNameB;
u32 CommonResourcePackName();

// The application core's word at start-up, and its release at shutdown (the loader is deleted,
// the copied entries freed, the word freed).
void CreateCommonResourceSlot();
void DestroyCommonResourceSlot();

}  // namespace game
