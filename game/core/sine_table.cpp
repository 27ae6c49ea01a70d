#include "game/core/sine_table.h"

#include "console/crt/math.h"

namespace game {

GUEST_GLOBAL(SineTableData, SineTable, guest::kDataSegment);
// 2π / 65,536: a quarter turn spread over the table's 16,384 entries.
GUEST_CONST(be<f32>, SineTableStep, guest::kDataSegment, 9.58737992428526e-05f);

void BuildSineTable() {
  const float step = SineTableStep.value();
  SineTableData& table = SineTable.value();
  for (u32 i = 0; i < kSineTableEntries; ++i) {
    table.entries[i] = console::crt::sinf(static_cast<float>(i) * step);
  }
}

float SinAngle16(u32 angle) {
  const u32 u = angle & 0xFFFF;
  const be<f32>* entries = SineTable->entries;
  if (u < 0x4000) return entries[u];
  if (u < 0x8000) return entries[0x7FFF - u];
  if (u < 0xC000) return -entries[u - 0x8000];
  return -entries[0xFFFF - u];
}

float CosAngle16(u32 angle) { return SinAngle16(angle + 0x4000); }

}  // namespace game
