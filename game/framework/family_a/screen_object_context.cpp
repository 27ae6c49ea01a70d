#include "game/framework/family_a/screen_object_context.h"

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ScreenObjectContextInstance, guest::kDataSegment);

namespace {

ScreenObjectContext* ScreenObjectContextAt(u32 context) { return guest::View<ScreenObjectContext>(context); }
bool InRange(s32 row, s32 column) {
  return row >= 0 && row < kScreenMemoryRows && column >= 0 && column < kScreenMemoryColumns;
}
u32 Icon(u32 context, u32 index) {
  return context + static_cast<u32>(offsetof(ScreenObjectContext, icons)) + index * sizeof(RenderObjectC);
}

// Item icon blocks of categories 1..7: five grades each, from icon 8 on.
inline constexpr u32 kFirstGradedIcon = 8;
inline constexpr u32 kGrades = 5;
inline constexpr u32 kGradeByteOffset = 17;
inline constexpr u32 kFlagByteOffset = 33;

}  // namespace

void ScreenObjectContext::ResetScreenMemory(u32 context) {
  for (auto& row : ScreenObjectContextAt(context)->screenMemory) {
    for (s32 column = 0; column < kScreenMemoryColumns; ++column) row[column] = (column == 7 || column == 8) ? -1 : 0;
  }
}

void ScreenObjectContext::SetScreenMemory(u32 context, s32 row, s32 column, s32 value) {
  if (InRange(row, column)) ScreenObjectContextAt(context)->screenMemory[row][column] = value;
}

s32 ScreenObjectContext::GetScreenMemory(u32 context, s32 row, s32 column) {
  return InRange(row, column) ? static_cast<s32>(ScreenObjectContextAt(context)->screenMemory[row][column]) : 0;
}

SelectionRecord ScreenObjectContext::ReadSelection(u32 context) {
  SelectionRecord r;
  for (u32 i = 0; i < kSelectionWordCount; ++i) r.words[i] = ScreenObjectContextAt(context)->stateWords[i];
  return r;
}

void ScreenObjectContext::WriteSelection(u32 context, const SelectionRecord& record) {
  for (u32 i = 0; i < kSelectionWordCount; ++i) ScreenObjectContextAt(context)->stateWords[i] = record.words[i];
}

void ScreenObjectContext::ResetStateWords(u32 context) {
  auto& w = ScreenObjectContextAt(context)->stateWords;
  for (auto& word : w) word = 0;
  w[SelectionRecord::kNavigationMode] = 3;
  w[SelectionRecord::kPartSlot] = -1;
  guest::Store32(context + static_cast<u32>(offsetof(ScreenObjectContext, stateWords)) + 4 * SelectionRecord::kTintBlend,
                 0);  // 0.0f
}

u32 ScreenObjectContext::GetIconByKind(u32 context, s32 kind) {
  if (kind >= 1 && kind <= 7) return Icon(context, static_cast<u32>(kind - 1));
  if (kind >= 8 && kind <= 10) return Icon(context, 7);
  return 0;
}

u32 ScreenObjectContext::GetIconForItem(u32 context, s32 category, s32 key) {
  const u32 record = GetRowColumnEntry(GetTuningRowColumnTable(), 0, category, static_cast<u32>(key));
  if (record == 0) return 0;
  const u8 grade = guest::View<u8>(record)[kGradeByteOffset];
  const u8 flag = guest::View<u8>(record)[kFlagByteOffset];
  if (category >= 1 && category <= 7) {
    if (grade >= kGrades) return 0;
    return Icon(context, kFirstGradedIcon + kGrades * static_cast<u32>(category - 1) + grade);
  }
  switch (category) {
    case 8:
      return Icon(context, 43);
    case 9:
      return Icon(context, 44);
    case 10:
      return Icon(context, flag != 0 ? 46 : 45);
    default:
      return 0;
  }
}

u32 ScreenObjectContext::GetSpecialIcon(u32 context, s32 n) { return n == 0 ? Icon(context, 47) : 0; }

u32 ScreenObjectContext::GetIconByLevel(u32 context, u32 level) { return level < 5 ? Icon(context, 48 + level) : 0; }

namespace {
u32 Instance() { return *ScreenObjectContextInstance; }
}  // namespace

u32 GetValueA() { return Instance() != 0 ? static_cast<u32>(ScreenObjectContextAt(Instance())->valueA) : 0; }
void SetValueA(u32 value) {
  if (Instance() != 0) ScreenObjectContextAt(Instance())->valueA = value;
}
void SetSelection(u32 value) {
  if (Instance() != 0) ScreenObjectContextAt(Instance())->selection = value;
}
u32 GetValueB() { return Instance() != 0 ? static_cast<u32>(ScreenObjectContextAt(Instance())->valueB) : 0; }
void SetValueB(u32 value) {
  if (Instance() != 0) ScreenObjectContextAt(Instance())->valueB = value;
}
u32 GetEndFlag() { return Instance() != 0 ? static_cast<u32>(ScreenObjectContextAt(Instance())->endFlag) : 0; }
void SetEndFlag(u32 value) {
  if (Instance() != 0) ScreenObjectContextAt(Instance())->endFlag = value;
}

GUEST_FUNCTION_AUTO(GetValueA);
GUEST_FUNCTION_AUTO(SetValueA);
GUEST_FUNCTION_AUTO(SetSelection);
GUEST_FUNCTION_AUTO(GetValueB);
GUEST_FUNCTION_AUTO(SetValueB);
GUEST_FUNCTION_AUTO(GetEndFlag);
GUEST_FUNCTION_AUTO(SetEndFlag);

}  // namespace game
