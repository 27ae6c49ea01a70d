#include "game/input/point_set_cursor.h"

#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

PointSetCursor* PointSetCursorAt(u32 cursor) { return guest::View<PointSetCursor>(cursor); }

// Index arithmetic wraps as the console's did, whatever counts the data hold.
s32 Add(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }
s32 Sub(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) - static_cast<u32>(b)); }

u32 RecordCount(u32 pointSet) { return guest::View<PointSet>(pointSet)->recordCount & 0xFFFF; }

const PointGroup* Group(u32 pointSet, u32 index) {
  return guest::View<PointGroup>(guest::View<PointSet>(pointSet)->records + index * sizeof(PointGroup));
}

// The current element's address, or 0 when the set holds no point there.
u32 CurrentElement(u32 cursor) {
  const PointSetCursor* c = PointSetCursorAt(cursor);
  const u32 pointSet = c->pointSet;
  if (pointSet == 0) return 0;
  const s32 r = c->recordIndex, s = c->subIndex, e = c->elementIndex;
  if (r < 0 || static_cast<u32>(r) >= RecordCount(pointSet)) return 0;
  if (guest::View<PointSet>(pointSet)->records == 0) return 0;
  const PointGroup* g = Group(pointSet, static_cast<u32>(r));
  if (s < 0 || s >= g->subArrayCount || e < 0 || e >= g->elementCount || g->subArrays == 0) return 0;
  const u32 subArray = guest::Load32(g->subArrays + 4 * static_cast<u32>(s));
  if (subArray == 0) return 0;
  return subArray + kPointElementSize * static_cast<u32>(e);
}

}  // namespace

void PointSetCursor::Init(u32 cursor, u32 pointSet) {
  PointSetCursor* c = PointSetCursorAt(cursor);
  c->pointSet = pointSet;
  c->recordIndex = 0;
  c->subIndex = 0;
  c->elementIndex = 0;
  c->spare[0] = 0;
  c->spare[1] = 0;
}

u32 PointSetCursor::Seek(u32 cursor, s32 element, u32 keep) {
  PointSetCursor* c = PointSetCursorAt(cursor);
  if (keep == 0) {
    c->recordIndex = 0;
    c->subIndex = 0;
    c->elementIndex = 0;
    c->spare[0] = 0;
    c->spare[1] = 0;
  }
  c->elementIndex = element;
  const u32 pointSet = c->pointSet;
  // Nothing is read of a group until its index is known to lie inside the set.
  if (pointSet == 0 || guest::View<PointSet>(pointSet)->records == 0) return 1;
  const u32 count = RecordCount(pointSet);
  s32 r = c->recordIndex;
  if (r < 0 || static_cast<u32>(r) >= count) return 1;

  // Element overflow moves on to the next sub-array; the counts are taken from the groups after the
  // current one in turn, never past the last.
  s32 e = c->elementIndex, s = c->subIndex;
  s32 n = Group(pointSet, static_cast<u32>(r))->elementCount;
  for (u32 next = static_cast<u32>(r) + 1; e >= n;) {
    e = Sub(e, n);
    s = Add(s, 1);
    if (next >= count) break;
    n = Group(pointSet, next++)->elementCount;
  }
  // Sub-array overflow moves on to the next group.
  s32 m = Group(pointSet, static_cast<u32>(r))->subArrayCount;
  while (s >= m) {
    s = Sub(s, m);
    r = Add(r, 1);
    if (static_cast<u32>(r) >= count) break;
    m = Group(pointSet, static_cast<u32>(r))->subArrayCount;
  }
  c->recordIndex = r;
  c->subIndex = s;
  c->elementIndex = e;
  return CurrentElement(cursor) == 0 ? 1 : 0;
}

u32 PointSetCursor::Advance(u32 cursor) { return Seek(cursor, Add(PointSetCursorAt(cursor)->elementIndex, 1), 1); }

void PointSetCursor::ReadPoint(u32 cursor, u32 out) {
  const u32 element = CurrentElement(cursor);
  if (element == 0) return;
  for (u32 i = 0; i < 3; ++i) guest::Store32(out + 4 * i, guest::Load32(element + 4 * i));
}

void PointSetCursor::WritePoint(u32 cursor, u32 in) {
  const u32 element = CurrentElement(cursor);
  if (element == 0) return;
  for (u32 i = 0; i < 3; ++i) guest::Store32(element + 4 * i, guest::Load32(in + 4 * i));
}

}  // namespace game
