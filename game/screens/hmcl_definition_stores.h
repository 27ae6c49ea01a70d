// The definition stores of the HMCl text bar and list panel: each is made by its element,
// published in its own word, loaded (the definitions of the element's data) and asked for the
// definition of a value. The loaded word tells the component host that the element is ready.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct HmclDefinitionStore {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ be<u32> records;     // the definitions, 0 until loaded
  /*0x08*/ be<u32> count;
  /*0x0C*/ be<u32> recordSize;
  /*0x10*/ be<u32> keyOffset;   // the definition's 16-bit key
  /*0x14*/ be<u32> loaded;

  static void Destruct(u32 store);
  static u32 DeletingDestructor(u32 store, u32 flags);
  // 1 with the definition copied to `out` when one has the key `value`, else 0.
  static u32 Lookup(u32 store, s32 value, u32 out);
};
GUEST_SIZE(HmclDefinitionStore, 0x18);

// The text bar's store: 28-byte bar definitions.
struct HintDefinitionStore {
  static u32 Construct(u32 store);
  static void Load(u32 store);
};
// The list panel's store: 36-byte list definitions.
struct ListDefinitionStore {
  static u32 Construct(u32 store);
  static void Load(u32 store);
};

// The stores, 0 while there is none.
extern guest::Global<be<u32>> HintDefinitionStoreInstance;
extern guest::Global<be<u32>> ListDefinitionStoreInstance;

// Warns that an element found no definition for `value` and stays empty. Logged once per element
// kind: the value comes from callers, and one that has no definition would otherwise warn on every
// change. Tests that count the warning reset it.
enum class HmclDefinitionUser { kTextBar, kListPanel };
void WarnMissingHmclDefinition(HmclDefinitionUser user, s32 value);
void ResetHmclDefinitionWarnings();

extern guest::ClassTable HintDefinitionStoreTable;
extern guest::ClassTable ListDefinitionStoreTable;

}  // namespace game
