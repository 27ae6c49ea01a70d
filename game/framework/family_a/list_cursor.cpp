// The list cursor of the menu screens: one page of rows over a longer list, moved one entry at a
// time (scrolling between the two scroll rows, wrapping when allowed) or a page at a time.
#include <algorithm>

#include "game/framework/family_a/screen_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kMovedUp = 0x1;
constexpr u32 kMovedDown = 0x2;
constexpr u32 kUp = 1;
constexpr u32 kDown = 2;

ListState& L(u32 object) { return guest::View<ScreenObject>(object)->listState; }
FrameworkElement* CursorElement(u32 object) { return guest::View<FrameworkElement>(object + kElementOffset); }
void Notify(u32 object, u32 slot, u32 direction) {
  guest::CallVirtual<void>(object + kElementOffset, slot, direction);
}

void StepUp(u32 object, u32 notify) {
  if (notify != 0) CursorElement(object)->moved = CursorElement(object)->moved | kMovedUp;
  ListState& l = L(object);
  l.rowInPage = l.rowInPage - 1;
  if (l.rowInPage < l.upperScrollRow) {
    l.topEntry = l.topEntry - 1;
    if (l.topEntry >= 0) {
      l.rowInPage = l.upperScrollRow;
    } else if (l.rowInPage >= 0) {
      l.topEntry = 0;
    } else if (l.wrap != 0) {
      l.rowInPage = l.rowsPerPage - 1;
      l.topEntry = l.entryCount - l.rowsPerPage;
    } else {
      l.rowInPage = 0;
      l.topEntry = 0;
      if (notify != 0) {
        CursorElement(object)->moved = CursorElement(object)->moved & ~kMovedUp;
        Notify(object, ScreenObject::kListRefusedSlot, kUp);
      }
      return;
    }
  }
  if (notify != 0) Notify(object, ScreenObject::kListMovedSlot, kUp);
}

void StepDown(u32 object, u32 notify) {
  if (notify != 0) CursorElement(object)->moved = CursorElement(object)->moved | kMovedDown;
  ListState& l = L(object);
  bool refused = false;
  l.rowInPage = l.rowInPage + 1;
  if (l.rowInPage > l.lowerScrollRow) {
    l.topEntry = l.topEntry + 1;
    if (l.topEntry + l.rowsPerPage <= l.entryCount) {
      l.rowInPage = l.lowerScrollRow;
    } else if (l.rowInPage < l.rowsPerPage) {
      l.topEntry = l.entryCount - l.rowsPerPage;
    } else if (l.wrap != 0) {
      l.rowInPage = 0;
      l.topEntry = 0;
    } else {
      l.topEntry = l.entryCount - l.rowsPerPage;
      l.rowInPage = l.rowsPerPage - 1;
      refused = true;
      if (notify != 0) CursorElement(object)->moved = CursorElement(object)->moved & ~kMovedDown;
    }
  }
  if (l.rowInPage >= l.entryCount) l.rowInPage = l.wrap != 0 ? 0 : l.entryCount - 1;
  if (notify != 0) Notify(object, refused ? ScreenObject::kListRefusedSlot : ScreenObject::kListMovedSlot, kDown);
}

}  // namespace

s32 ScreenObject::ListIndex(u32 object) { return L(object).topEntry + L(object).rowInPage; }

void ScreenObject::SetUpList(u32 object, u32 record) { SetUpList(object, *guest::View<ListState>(record)); }

void ScreenObject::SetUpList(u32 object, const ListState& state) {
  L(object) = state;
  ClampList(object);
}

void ScreenObject::ClampList(u32 object) {
  ListState& l = L(object);
  if (l.entryCount < l.rowsPerPage) l.rowsPerPage = l.entryCount;
  s32 a = l.rowInPage + l.topEntry;
  a = a < 0 ? 0 : std::min<s32>(a, std::max<s32>(l.entryCount - 1, 0));
  if (l.rowInPage < l.rowsPerPage) {
    if (l.rowInPage < 0) l.rowInPage = 0;
  } else {
    l.rowInPage = std::max<s32>(l.rowsPerPage - 1, 0);
  }
  const s32 s = a - l.rowInPage;
  l.topEntry = s < 0 ? 0 : std::min<s32>(s, std::max<s32>(l.entryCount - l.rowsPerPage, 0));
}

void ScreenObject::StepList(u32 object, u32 up, u32 down, u32 pageUp, u32 pageDown, u32 notify) {
  if (L(object).enabled == 0 || L(object).entryCount == 0) return;
  if (up != 0) {
    StepUp(object, notify);
  } else if (down != 0) {
    StepDown(object, notify);
  } else if (pageUp != 0) {
    PageListUp(object);
  } else if (pageDown != 0) {
    PageListDown(object);
  }
}

void ScreenObject::PageListUp(u32 object) {
  const s32 a0 = ListIndex(object);
  const s32 row0 = L(object).rowInPage;
  const s32 target = std::max<s32>(a0 - L(object).rowsPerPage, 0);
  bool reached = false;
  if (L(object).rowsPerPage >= 1) {
    for (s32 i = 0;; ++i) {
      if (ListIndex(object) < 1) {
        reached = true;
        break;
      }
      StepList(object, 1, 0, 0, 0, a0 - 1 - i == target ? 1 : 0);
      if (ListIndex(object) <= L(object).lowerScrollRow) reached = true;
      if (i + 1 >= L(object).rowsPerPage) break;
    }
  }
  ListState& l = L(object);
  const s32 a = l.topEntry + l.rowInPage;
  if (reached) {
    l.rowInPage = a;
    l.topEntry = 0;
  } else {
    l.rowInPage = std::min<s32>(l.rowInPage, row0);
    l.topEntry = a - l.rowInPage;
  }
}

void ScreenObject::PageListDown(u32 object) {
  const s32 a0 = ListIndex(object);
  const s32 row0 = L(object).rowInPage;
  const s32 target = std::min<s32>(a0 + L(object).rowsPerPage, L(object).entryCount - 1);
  const s32 end = L(object).upperScrollRow + L(object).entryCount - L(object).rowsPerPage;
  bool reached = false;
  if (L(object).rowsPerPage >= 1) {
    for (s32 i = 0;; ++i) {
      if (ListIndex(object) >= L(object).entryCount - 1) {
        reached = true;
        break;
      }
      StepList(object, 0, 1, 0, 0, a0 + i + 1 == target ? 1 : 0);
      if (ListIndex(object) >= end) reached = true;
      if (i + 1 >= L(object).rowsPerPage) break;
    }
  }
  ListState& l = L(object);
  const s32 a = l.topEntry + l.rowInPage;
  if (reached) {
    l.topEntry = std::max<s32>(l.entryCount - l.rowsPerPage, 0);
    l.rowInPage = a - l.topEntry;
  } else {
    l.rowInPage = std::max<s32>(l.rowInPage, row0);
    l.topEntry = a - l.rowInPage;
  }
}

void ScreenObject::OnListInput(u32 element) {
  const u32 object = element - kElementOffset;
  const FrameworkElement* e = guest::View<FrameworkElement>(element);
  const u32 layout = e->navigationMode;
  if (layout < kNavigationRowCount) {
    const u32 mask = e->pressed;
    const auto& m = (*NavigationTable)[layout];
    StepList(object, (m[0] & mask) != 0, (m[2] & mask) != 0, (m[3] & mask) != 0, (m[1] & mask) != 0, 1);
  }
  FrameworkElement::MatchMaskTable(element);
}

}  // namespace game
