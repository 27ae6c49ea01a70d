#include "game/ctrp/emitter.h"

#include <cstring>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/heap.h"
#include "game/ctrp/definition.h"
#include "game/ctrp/evaluator_tables.h"
#include "game/ctrp/load_stream.h"
#include "game/ctrp/param_block.h"
#include "runtime/base/byte_order.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kEmitterOwnedKind = 2;  // new[]
constexpr u32 kEmitterSideArrayAlignment = 16;

CtrpEmitter* EmitterObjectAt(u32 emitter) { return guest::View<CtrpEmitter>(emitter); }
CtrpEmitterRecord* EmitterRecordOf(u32 emitter) {
  return guest::View<CtrpEmitterRecord>(EmitterObjectAt(emitter)->record);
}
CtrpEmitterView* EmitterViewAt(u32 view) { return guest::View<CtrpEmitterView>(view); }

u32 EmitterViewAddress(u32 emitter, u32 index) {
  return emitter + offsetof(CtrpEmitter, views) + index * sizeof(CtrpEmitterView);
}

u32 EmitterHolderOf(u32 emitter) { return emitter + offsetof(CtrpEmitter, elementState); }

u32 EmitterTrackAddress(const CtrpEmitterRecord* record, u32 index) {
  return record->tracks + index * sizeof(CtrpParamBlock);
}

void ReverseHeaderWord(u32 address) { guest::Store32(address, guest::ByteSwap(guest::Load32(address))); }
void ReverseHeaderHalf(u32 address) { guest::Store16(address, guest::ByteSwap(guest::Load16(address))); }

u32 RefuseEmitter(const CtrpLoadStream& stream, const char* what) {
  zix::CtrpLog().error("CTRP block at {:08X}: emitter chunk at offset {}: {}; refused", stream.blockStart,
                       stream.Offset(), what);
  return 0;
}

void PointEmitterView(u32 view, u32 matrix, u32 frameCounter, u32 flags, u32 value, u32 byteA, u32 finished,
                      u32 restart) {
  CtrpEmitterView* v = EmitterViewAt(view);
  v->matrix = matrix;
  v->frameCounter = frameCounter;
  v->flags = flags;
  v->value = value;
  v->byteA = byteA;
  v->finished = finished;
  v->restart = restart;
}

}  // namespace

void CtrpSetFlags(u32 flagsWord, u32 bits) {
  __atomic_fetch_or(reinterpret_cast<u32*>(guest::HostAddress(flagsWord)), guest::ByteSwap(bits), __ATOMIC_RELAXED);
}

void CtrpClearFlags(u32 flagsWord, u32 bits) {
  __atomic_fetch_and(reinterpret_cast<u32*>(guest::HostAddress(flagsWord)), ~guest::ByteSwap(bits), __ATOMIC_RELAXED);
}

u32 CtrpLoadFlags(u32 flagsWord) {
  return guest::ByteSwap(
      __atomic_load_n(reinterpret_cast<const u32*>(guest::HostAddress(flagsWord)), __ATOMIC_RELAXED));
}

void CtrpEmitterHeader::SwapBytes(u32 header) {
  for (u32 at : {0x00u, 0x04u, 0x1Cu, 0x24u, 0x28u, 0x2Cu}) ReverseHeaderWord(header + at);
  for (u32 at : {0x18u, 0x1Au, 0x20u, 0x22u}) ReverseHeaderHalf(header + at);
}

void CtrpEmitterView::CopyFrom(u32 destination, u32 source) {
  const CtrpEmitterView* to = EmitterViewAt(destination);
  const CtrpEmitterView* from = EmitterViewAt(source);
  std::memmove(guest::HostAddress(to->matrix), guest::HostAddress(from->matrix), sizeof(Matrix44));
  guest::Store32(to->frameCounter, guest::Load32(from->frameCounter));
  guest::Store32(to->flags, guest::Load32(from->flags));
  guest::Store32(to->value, guest::Load32(from->value));
  guest::Store8(to->byteA, guest::Load8(from->byteA));
  guest::Store8(to->finished, guest::Load8(from->finished));
  guest::Store8(to->restart, guest::Load8(from->restart));
}

void CtrpEmitter::Construct(u32 emitter) { std::memset(guest::HostAddress(emitter), 0, sizeof(CtrpEmitter)); }

void CtrpEmitter::InitViews(u32 emitter) {
  CtrpEmitter* e = EmitterObjectAt(emitter);
  const u32 record = e->record;
  std::memset(static_cast<void*>(e->views), 0, sizeof(e->views));
  PointEmitterView(EmitterViewAddress(emitter, 0), record + offsetof(CtrpEmitterRecord, transform),
                   record + offsetof(CtrpEmitterRecord, frameCounter), record + offsetof(CtrpEmitterRecord, flags),
                   record + offsetof(CtrpEmitterRecord, value), record + offsetof(CtrpEmitterRecord, byteA),
                   record + offsetof(CtrpEmitterRecord, finished), record + offsetof(CtrpEmitterRecord, restart));
  PointEmitterView(EmitterViewAddress(emitter, 1), emitter + offsetof(CtrpEmitter, shadowMatrix),
                   emitter + offsetof(CtrpEmitter, shadowFrameCounter), emitter + offsetof(CtrpEmitter, shadowFlags),
                   emitter + offsetof(CtrpEmitter, shadowValue), emitter + offsetof(CtrpEmitter, shadowByteA),
                   emitter + offsetof(CtrpEmitter, shadowFinished), emitter + offsetof(CtrpEmitter, shadowRestart));
  e->readView = 1;
  e->writeView = 0;
}

void CtrpEmitter::SwapViews(u32 emitter) {
  CtrpEmitter* e = EmitterObjectAt(emitter);
  e->readView = e->readView ^ 1u;
  e->writeView = e->writeView ^ 1u;
  CtrpEmitterView::CopyFrom(WriteView(emitter), ReadView(emitter));
  // A restart request is acted on once: the read side has it for one frame.
  guest::Store8(EmitterViewAt(WriteView(emitter))->restart, 0);
}

u32 CtrpEmitter::ReadView(u32 emitter) { return EmitterViewAddress(emitter, EmitterObjectAt(emitter)->readView & 1u); }
u32 CtrpEmitter::WriteView(u32 emitter) {
  return EmitterViewAddress(emitter, EmitterObjectAt(emitter)->writeView & 1u);
}

u32 CtrpEmitter::IsFinished(u32 emitter) {
  const CtrpEmitterView* read = EmitterViewAt(ReadView(emitter));
  return guest::Load8(read->finished) != 0 || (guest::Load32(read->flags) & kCtrpFlagFinished) != 0 ? 1 : 0;
}

u32 CtrpEmitter::FindActiveTrack(u32 emitter, u32 evaluatorId) {
  const CtrpEmitterRecord* record = EmitterRecordOf(emitter);
  if (record->tracks == 0) return 0;
  const u32 frame = guest::Load32(EmitterViewAt(ReadView(emitter))->frameCounter);
  for (u32 j = 0; j < record->header.trackCount; ++j) {
    const u32 track = EmitterTrackAddress(record, j);
    const CtrpParamBlock* t = guest::View<CtrpParamBlock>(track);
    if (t->evaluatorId == evaluatorId && t->firstFrame <= frame && frame < t->endFrame) return track;
  }
  return 0;
}

u32 CtrpEmitter::GetOrientationMatrix(u32 emitter, u32 index) {
  const u32 array = EmitterRecordOf(emitter)->elementState.sideArrays[0];
  return CtrpSideArrayPresent(array) ? array + index * ctrp_format::kSideArrayEntrySizes[0] : 0;
}

u32 CtrpEmitter::GetReuseThreshold(u32 emitter, u32 index) {
  const u32 array = EmitterRecordOf(emitter)->elementState.sideArrays[5];
  return CtrpSideArrayPresent(array) ? guest::Load32(array + index * ctrp_format::kSideArrayEntrySizes[5]) : 0;
}

void CtrpEmitter::ComputeComponents(u32 emitter, CtrpComponentSet& set) {
  set = CtrpComponentSet{};
  const CtrpEmitterRecord* record = EmitterRecordOf(emitter);
  if (record->header.renderType == ctrp_format::kOrientedRenderType) set.Set(0, 1);
  if (record->tracks == 0) return;
  for (u32 j = 0; j < record->header.trackCount; ++j) {
    CtrpEvaluatorKindComponent(guest::View<CtrpParamBlock>(EmitterTrackAddress(record, j))->evaluatorId, set);
  }
}

u32 CtrpEmitter::Read(u32 emitter, CtrpLoadStream& stream, u32 definition) {
  CtrpEmitter* e = EmitterObjectAt(emitter);
  const u32 record = stream.TakeArena(sizeof(CtrpEmitterRecord));
  if (record == 0) return RefuseEmitter(stream, "its record does not fit the arena");
  e->record = record;
  e->elementState = record + offsetof(CtrpEmitterRecord, elementState);
  InitViews(emitter);
  CtrpEmitterRecord* r = guest::View<CtrpEmitterRecord>(record);
  r->definition = definition;
  const u32 header = record + offsetof(CtrpEmitterRecord, header);
  if (stream.Read(sizeof(CtrpEmitterHeader), header) == 0)
    return RefuseEmitter(stream, "the block ends inside its header");
  CtrpEmitterHeader::SwapBytes(header);
  const u32 capacity = r->header.elementCapacity;
  const u32 trackCount = r->header.trackCount;
  const u32 elements = stream.TakeArena(u64{capacity} * sizeof(CtrpElement));
  if (elements == 0) return RefuseEmitter(stream, "its elements do not fit the arena");
  r->elementState.elements = elements;
  r->elementState.owner = emitter;
  if (trackCount != 0) {
    r->tracks = stream.TakeArena(u64{trackCount} * sizeof(CtrpParamBlock));
    if (r->tracks == 0) return RefuseEmitter(stream, "its tracks do not fit the arena");
    for (u32 j = 0; j < trackCount; ++j) {
      bool ended = false;
      if (!stream.ReadTag(ctrp_format::kTrackTag, ended)) {
        return RefuseEmitter(stream,
                             ended ? "the block ends before a track's tag" : "a track's tag is not the track tag");
      }
      const u32 track = EmitterTrackAddress(r, j);
      if (CtrpParamBlock::Read(track, emitter, stream) == 0) return 0;
      if (guest::View<CtrpParamBlock>(track)->evaluatorId == kCtrpMarkedEvaluator) r->flags |= kCtrpFlagHasEvaluator16;
    }
  }
  CtrpComponentSet set;
  ComputeComponents(emitter, set);
  for (u32 k = 0; k < ctrp_format::kSideArrayCount; ++k) {
    u64 size = u64{set.SizeOf(k)} * capacity;
    if (size == 0) continue;
    size = (size + kEmitterSideArrayAlignment - 1) & ~u64{kEmitterSideArrayAlignment - 1};
    const u32 array = stream.TakeArena(size);
    if (array == 0) return RefuseEmitter(stream, "its side arrays do not fit the arena");
    r->elementState.sideArrays[k] = array;
  }
  for (u32 j = 0; j < trackCount; ++j) CtrpParamBlock::Start(EmitterTrackAddress(r, j));
  Matrix44::SetIdentity(record + offsetof(CtrpEmitterRecord, local));
  Matrix44::SetIdentity(record + offsetof(CtrpEmitterRecord, transform));
  r->flags |= kCtrpFlagRunning;  // view 0's side
  SwapViews(emitter);
  return 1;
}

void CtrpEmitter::RequestRestart(u32 emitter, u32 mode) {
  guest::Store8(EmitterViewAt(WriteView(emitter))->restart, mode != 0 ? kCtrpRestartStopped : kCtrpRestartPlaying);
}

void CtrpEmitter::SetTransform(u32 emitter, u32 matrix) {
  const u32 target = guest::Load32(WriteView(emitter) + offsetof(CtrpEmitterView, matrix));
  if (EmitterRecordOf(emitter)->header.translationOnly != 0) {
    constexpr u32 kRow3 = 48;
    std::memmove(guest::HostAddress(target + kRow3), guest::HostAddress(matrix + kRow3), sizeof(Vector4));
  } else {
    std::memmove(guest::HostAddress(target), guest::HostAddress(matrix), sizeof(Matrix44));
  }
}

void CtrpEmitter::RotateLocalByAngles(u32 emitter, u32 angles) {
  guest::StackFrame frame;
  const u32 product = frame.Alloc(sizeof(Matrix44));
  const u32 rotation = frame.Alloc(sizeof(Matrix44));
  Matrix44::SetIdentity(product);
  void (*const builders[3])(u32, float) = {Matrix44::SetRotationX, Matrix44::SetRotationY, Matrix44::SetRotationZ};
  for (u32 axis = 0; axis < 3; ++axis) {
    const f32 angle = guest::LoadF32(angles + 4 * axis);
    if (angle == 0.0f) continue;  // a NaN is not 0.0 and is applied
    builders[axis](rotation, angle);
    console::gfxutil::MatrixMultiply(product, rotation, product);
  }
  const u32 local = EmitterObjectAt(emitter)->record + offsetof(CtrpEmitterRecord, local);
  console::gfxutil::MatrixMultiply(local, local, product);
}

void CtrpEmitter::Release(u32 emitter, u32 releaseRecord) {
  CtrpEmitter* e = EmitterObjectAt(emitter);
  const u32 record = e->record;
  if (record == 0) return;
  CtrpEmitterRecord* r = guest::View<CtrpEmitterRecord>(record);
  if (r->tracks != 0) {
    for (u32 j = 0; j < r->header.trackCount; ++j) CtrpParamBlock::Release(EmitterTrackAddress(r, j));
  }
  const u32 flags = guest::Load32(EmitterViewAt(WriteView(emitter))->flags);
  CtrpElementState::Release(EmitterHolderOf(emitter), flags & kCtrpFlagStoreOwned);
  CtrpClearFlags(EmitterViewAt(WriteView(emitter))->flags, kCtrpFlagStoreOwned);
  if ((flags & kCtrpFlagTracksOwned) != 0) {
    FreeHeapBlock(r->tracks, kEmitterOwnedKind);
    r->tracks = 0;
    CtrpClearFlags(EmitterViewAt(WriteView(emitter))->flags, kCtrpFlagTracksOwned);
  }
  if (releaseRecord != 0) {
    FreeHeapBlock(record, kEmitterOwnedKind);
    e->record = 0;
  }
}

}  // namespace game
