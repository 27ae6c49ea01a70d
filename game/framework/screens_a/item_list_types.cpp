// The four screen types built on the item list: each picks the builder's variant, the caption and
// the screen the list returns to. They add no operation of their own, so they keep the list's tables.
#include "game/framework/screens_a/item_list_screen.h"

#include "game/framework/slots/slot_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

struct ItemListType {
  u32 variant;
  u32 caption;
  s32 returnType;
};

constexpr ItemListType kWholeItems{5, 14078, kItemMenuType};
constexpr ItemListType kFirstParts{3, 14079, kItemMenuType};
constexpr ItemListType kFrontParts{1, 14080, kItemSlotFrontType};
constexpr ItemListType kBackParts{2, 14081, kItemSlotBackType};

u32 ConstructType(u32 object, u32 params, const ItemListType& type) {
  ItemListScreen::Construct(object, params, type.variant);
  const u32 table = guest::View<ItemListScreen>(object)->base.slotTable;
  if (table != 0) {
    SlotTable::AssignResource(table, kItemListCaptionSlotA, type.caption);
    SlotTable::AssignResource(table, kItemListCaptionSlotB, type.caption);
  }
  guest::View<ItemListScreen>(object)->returnType = type.returnType;
  return object;
}

}  // namespace

u32 ItemListScreen::ConstructWholeItemList(u32 object, u32 params) { return ConstructType(object, params, kWholeItems); }
u32 ItemListScreen::ConstructFirstPartList(u32 object, u32 params) { return ConstructType(object, params, kFirstParts); }
u32 ItemListScreen::ConstructFrontPartList(u32 object, u32 params) { return ConstructType(object, params, kFrontParts); }
u32 ItemListScreen::ConstructBackPartList(u32 object, u32 params) { return ConstructType(object, params, kBackParts); }

GUEST_FUNCTION_AUTO(ItemListScreen::ConstructWholeItemList);
GUEST_FUNCTION_AUTO(ItemListScreen::ConstructFirstPartList);
GUEST_FUNCTION_AUTO(ItemListScreen::ConstructFrontPartList);
GUEST_FUNCTION_AUTO(ItemListScreen::ConstructBackPartList);

}  // namespace game
