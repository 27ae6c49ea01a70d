#include "game/entity/tables/record_table_data.h"

namespace game {

namespace {

// Until game data fills it, no id maps to a record.
const be<u16> (&EmptyIdRecordMap())[kIdRecordCount] {
  static be<u16> map[kIdRecordCount];
  for (auto& entry : map) entry = kNoIdRecord;
  return map;
}

// Until game data orders them, the ids stand in their own order.
const be<u16> (&IdsInOrder())[kId16TableSize] {
  static be<u16> ids[kId16TableSize];
  for (u32 i = 0; i < kId16TableSize; ++i) ids[i] = static_cast<u16>(i);
  return ids;
}

}  // namespace

GUEST_DATA(be<u16>[kIdRecordCount], IdRecordMap, guest::kDataSegment, EmptyIdRecordMap());
GUEST_DATA(be<u16>[kId16TableSize], Id16Table, guest::kDataSegment, IdsInOrder());
// No id is marked until game data marks one.
GUEST_DATA(u8[kIdRecordCount], IdByteTable, guest::kDataSegment, {});
GUEST_DATA(char[kDefaultRecordNameSize], DefaultRecordName, guest::kDataSegment, "NO NAME");

// The rating is the mean of the seven percentages: their sum over 7, nothing added.
GUEST_CONST(be<f32>, RatingScale, guest::kDataSegment, 1.0f / 7.0f);
GUEST_CONST(be<f32>, RatingOffset, guest::kDataSegment, 0.0f);

// The stored measure is a height in centimetres: the stat shows it as it is, and a hundredth of
// it is the height in metres.
GUEST_CONST(be<f32>, Stat11Scale, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, QuarterScale, guest::kDataSegment, 0.01f);

// Stats are shown whole, stat 12 (a ratio) with one decimal, stat 13's text form as the text.
GUEST_DATA(char[5], StatRealFormat, guest::kDataSegment, "%.0f");
GUEST_DATA(char[3], StatIntegerFormat, guest::kDataSegment, "%d");
GUEST_DATA(char[5], Stat12RealFormat, guest::kDataSegment, "%.1f");
GUEST_DATA(char[3], Stat12IntegerFormat, guest::kDataSegment, "%d");
GUEST_DATA(char[3], Stat13TextFormat, guest::kDataSegment, "%s");

}  // namespace game
