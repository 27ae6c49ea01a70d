// The periodic unlock update and the unlock notices. After play the game flow unlocks every grid
// item and catalogue record whose requirements the progress now meets; later it asks the three
// notice producers in turn (items, grid items, catalogue records) to fill one message request.
// Each producer marks what it announces (saved bit 1), so nothing is announced twice; grid and
// catalogue notices gather up to seven names into NoticeTexts.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kNoticeTextCount = 7;
inline constexpr u32 kNoticeTextSize = 256;
// The request's text list holds ten text pointers; the notices use the first seven.
inline constexpr u32 kNoticeListSize = 10;
inline constexpr u32 kItemNoticeIdCount = 88;
inline constexpr u32 kGridNoticeTextId = 30500;
inline constexpr u32 kCatalogueNoticeTextId = 30501;
inline constexpr u32 kNoticeRequestKind = 8;

// The texts of the last grid or catalogue notice.
extern guest::Global<char[kNoticeTextCount][kNoticeTextSize]> NoticeTexts;
// The text list a grid or catalogue notice hands over in request word 6: the addresses of the
// seven NoticeTexts, then zeros, as the request's shower reads a text list.
extern guest::Global<be<u32>[kNoticeListSize]> NoticeList;

void UpdateUnlocks();
// For columns 1..10, every item the column's records describe.
void UpdateGridItemUnlocks();
// For groups 1 and 2, every record of the group's listing.
void UpdateCatalogueUnlocks();

// Each fills the initialised request and answers 1 when it has something to announce, else 0
// (the request untouched for items).
u32 TakeItemNotice(u32 request);
u32 TakeGridItemNotices(u32 request);
u32 TakeCatalogueNotices(u32 request);

}  // namespace game
