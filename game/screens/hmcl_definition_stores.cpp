#include "game/screens/hmcl_definition_stores.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/screens/hmcl/hmcl_data.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, HintDefinitionStoreInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, ListDefinitionStoreInstance, guest::kDataSegment);

namespace {

std::atomic<bool> g_text_bar_definition_warned{false};
std::atomic<bool> g_list_panel_definition_warned{false};

HmclDefinitionStore* StoreAt(u32 store) { return guest::View<HmclDefinitionStore>(store); }

u32 ConstructStore(u32 store, u32 table, u32 recordSize, u32 keyOffset) {
  HmclDefinitionStore* s = StoreAt(store);
  s->classTable = table;
  s->records = 0;
  s->count = 0;
  s->recordSize = recordSize;
  s->keyOffset = keyOffset;
  s->loaded = 0;
  return store;
}

void LoadStore(u32 store, u32 records, u32 count) {
  HmclDefinitionStore* s = StoreAt(store);
  s->records = records;
  s->count = count;
  s->loaded = 1;
}

}  // namespace

void WarnMissingHmclDefinition(HmclDefinitionUser user, s32 value) {
  if (user == HmclDefinitionUser::kTextBar) {
    if (g_text_bar_definition_warned.exchange(true)) return;
    zix::FrameworkLog().warn("HMCl text bar: no definition for value {}; the bar stays empty (logged once)", value);
  } else {
    if (g_list_panel_definition_warned.exchange(true)) return;
    zix::FrameworkLog().warn("HMCl list panel: no definition for value {}; the panel stays empty (logged once)",
                             value);
  }
}

void ResetHmclDefinitionWarnings() {
  g_text_bar_definition_warned.store(false);
  g_list_panel_definition_warned.store(false);
}

void HmclDefinitionStore::Destruct(u32 store) {
  StoreAt(store)->records = 0;
  StoreAt(store)->count = 0;
  StoreAt(store)->loaded = 0;
}

u32 HmclDefinitionStore::DeletingDestructor(u32 store, u32 flags) {
  Destruct(store);
  if ((flags & 1) != 0) FreeHeapBlock(store, 1);
  return store;
}

u32 HmclDefinitionStore::Lookup(u32 store, s32 value, u32 out) {
  const HmclDefinitionStore* s = StoreAt(store);
  if (s->records == 0 || value < 0 || value > 0xFFFF) return 0;
  for (u32 i = 0; i < s->count; ++i) {
    const u32 record = s->records + i * s->recordSize;
    if (guest::Load16(record + s->keyOffset) != static_cast<u32>(value)) continue;
    std::memmove(guest::HostAddress(out), guest::HostAddress(record), s->recordSize);
    return 1;
  }
  return 0;
}

u32 HintDefinitionStore::Construct(u32 store) {
  return ConstructStore(store, HintDefinitionStoreTable.address(), sizeof(BarDefinition),
                        offsetof(BarDefinition, value));
}

void HintDefinitionStore::Load(u32 store) { LoadStore(store, HintDefinitions.address(), kHintDefinitionCount); }

u32 ListDefinitionStore::Construct(u32 store) {
  return ConstructStore(store, ListDefinitionStoreTable.address(), sizeof(ListDefinition),
                        offsetof(ListDefinition, value));
}

void ListDefinitionStore::Load(u32 store) { LoadStore(store, ListDefinitions.address(), kListDefinitionCount); }

GUEST_FUNCTION_AUTO(HmclDefinitionStore::DeletingDestructor);

GUEST_CLASS_TABLE(HintDefinitionStoreTable, {HmclDefinitionStore::DeletingDestructor});
GUEST_CLASS_TABLE(ListDefinitionStoreTable, {HmclDefinitionStore::DeletingDestructor});

}  // namespace game
