#include "game/render/render_setup_state.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/render/render_slots.h"
#include "game/render/scene/vtable_only_base.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>, RenderSetupStateInstance, guest::kDataSegment);

// The set-up records' fixed vectors. A: a unit direction along z, the light the shaders start
// from; B: mid grey; C: full intensity and no offset.
GUEST_CONST(be<f32>, RenderSetupA1, guest::kDataSegment, 0.0f);
GUEST_CONST(be<f32>, RenderSetupA2, guest::kDataSegment, 0.0f);
GUEST_CONST(be<f32>, RenderSetupA3, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, RenderSetupB1, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, RenderSetupB2, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, RenderSetupB3, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, RenderSetupC1, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, RenderSetupC2, guest::kDataSegment, 0.0f);
// Shared values 4 and 5 and the blocks' two floats: neutral scales.
GUEST_CONST(be<f32>, RenderSetupD1, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, RenderSetupD2, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, RenderSetupE1, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, RenderSetupE2, guest::kDataSegment, 1.0f);

namespace {

constexpr u32 kArrayHeader = 16;
// The largest block count whose array size fits in 32 bits.
constexpr u32 kMaxBlockCount = 2556528;

RenderSetupState* RenderSetupStateAt(u32 object) { return guest::View<RenderSetupState>(object); }
RenderSetupBlock* RenderSetupBlockAt(u32 block) { return guest::View<RenderSetupBlock>(block); }

std::atomic<bool> reportedMissingBlock{false};

RenderSetupBlock* Current(u32 object) {
  const RenderSetupState* s = RenderSetupStateAt(object);
  const u32 slot = CurrentRenderSlot();
  if (s->blocks == 0 || slot >= s->blockCount) {
    if (!reportedMissingBlock.exchange(true)) {
      zix::RenderLog().error("Render set-up: no block for thread slot {} ({} blocks{}); its calls do nothing",
                             slot, static_cast<u32>(s->blockCount), s->blocks == 0 ? ", none allocated" : "");
    }
    return nullptr;
  }
  return RenderSetupBlockAt(s->blocks + slot * sizeof(RenderSetupBlock));
}

void SetSetupVector4(be<f32>* v, f32 x, f32 y, f32 z, f32 w) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = w;
}

void ConstructBlock(u32 block) {
  RenderSetupObject::Construct(block + offsetof(RenderSetupBlock, setup1));
  RenderSetupBlock* b = RenderSetupBlockAt(block);
  b->float1 = static_cast<f32>(*RenderSetupE1);
  b->float2 = static_cast<f32>(*RenderSetupE2);
  b->word1 = 1;
  b->word2 = 0;
  b->word3 = 0;
  b->word4 = 0;
  b->pair1[0] = 0;
  b->pair1[1] = 0;
  SetSetupVector4(b->vector1, 0, 0, 0, 1);
  SetSetupVector4(b->vector2, 0, 0, 0, 1);
  SetSetupVector4(b->vector3, 0, 0, 0, 1);
  b->word5 = 0;
  b->word6 = 0;
  SetSetupVector4(b->vector4, 0, 0, 0, 0);
  b->pair2[0] = 0;
  b->pair2[1] = 0;
  b->word7 = 0;
  RenderSetupObject::Construct(block + offsetof(RenderSetupBlock, setup2));
}

}  // namespace

u32 RenderSetupObject::Construct(u32 object) {
  RenderSetupObject* o = guest::View<RenderSetupObject>(object);
  o->classTable = VtableOnlyBaseTable.address();
  for (u32 i = 0; i < kVectorCount; ++i) SetSetupVector4(o->vectors[i], 0, 0, 0, 1);
  for (u32 i = 0; i < 4; ++i) SetSetupVector4(o->vectors[i], 0, 0, 1, 1);
  SetSetupVector4(o->vectors[8], 0, 0, 0, 0);
  SetSetupVector4(o->vectors[9], *RenderSetupA1, *RenderSetupA2, *RenderSetupA3, 1);
  SetSetupVector4(o->vectors[10], 1, 1, 1, 1);
  SetSetupVector4(o->vectors[15], *RenderSetupB1, *RenderSetupB2, *RenderSetupB3, 1);
  SetSetupVector4(o->vectors[16], *RenderSetupC1, *RenderSetupC1, *RenderSetupC2, 1);
  return object;
}

void RenderSetupObject::Assign(u32 destination, u32 source) {
  if (destination == source) return;
  std::memmove(guest::HostAddress(destination + offsetof(RenderSetupObject, vectors)),
               guest::HostAddress(source + offsetof(RenderSetupObject, vectors)), kVectorCount * 16);
}

u32 RenderSetupState::Construct(u32 object, u32 blockCount) {
  RenderSetupState* s = RenderSetupStateAt(object);
  s->blockCount = blockCount;
  s->blocks = 0;
  s->classTable = RenderSetupStateTable.address();
  Matrix44::SetIdentity(object + offsetof(RenderSetupState, matrixA));
  Matrix44::SetIdentity(object + offsetof(RenderSetupState, matrixB));
  s = RenderSetupStateAt(object);
  s->wordA = 0;
  s->wordB = 0;
  s->values[2] = 0.0f;
  s->values[3] = static_cast<f32>(*RenderSetupD1);
  s->values[4] = static_cast<f32>(*RenderSetupD2);
  s->defaultFloat2 = static_cast<f32>(*RenderSetupE2);
  Matrix44::SetIdentity(object + offsetof(RenderSetupState, matrixC));
  s = RenderSetupStateAt(object);
  s->wordC = 0;
  s->wordD = 0;
  s->defaultFloat1 = static_cast<f32>(*RenderSetupE1);

  const u32 size = blockCount <= kMaxBlockCount ? blockCount * static_cast<u32>(sizeof(RenderSetupBlock)) + kArrayHeader
                                                : 0xFFFFFFFFu;
  const u32 array = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(size, 2)
                                                      : AllocateHeapUnits(static_cast<u32>((u64{size} + 15) / 16), 2);
  if (array != 0) {
    guest::Store32(array, blockCount);
    const u32 blocks = array + kArrayHeader;
    for (u32 i = 0; i < blockCount; ++i) ConstructBlock(blocks + i * sizeof(RenderSetupBlock));
    RenderSetupStateAt(object)->blocks = blocks;
  }
  return object;
}

void RenderSetupState::DestroyBlocks(u32 object) {
  RenderSetupStateAt(object)->classTable = RenderSetupStateTable.address();
  const u32 blocks = RenderSetupStateAt(object)->blocks;
  if (blocks == 0) return;
  for (u32 i = RenderSetupStateAt(object)->blockCount; i-- > 0;) {
    const u32 block = blocks + i * sizeof(RenderSetupBlock);
    VtableOnlyBase::Destruct(block + offsetof(RenderSetupBlock, setup2));
    VtableOnlyBase::Destruct(block + offsetof(RenderSetupBlock, setup1));
  }
  FreeHeapBlock(blocks - kArrayHeader, 2);
  RenderSetupStateAt(object)->blocks = 0;
}

u32 RenderSetupState::DeletingDestructor(u32 object, u32 flags) {
  DestroyBlocks(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

f32 RenderSetupState::GetValue(u32 object, u32 index) {
  return index >= 1 && index <= 5 ? static_cast<f32>(RenderSetupStateAt(object)->values[index - 1]) : 0.0f;
}
void RenderSetupState::SetValue(u32 object, u32 index, f32 value) {
  if (index >= 1 && index <= 5) RenderSetupStateAt(object)->values[index - 1] = value;
}
u32 RenderSetupState::GetMatrixC(u32 object) { return object + offsetof(RenderSetupState, matrixC); }
void RenderSetupState::SetMatrixC(u32 object, u32 matrix) {
  std::memmove(guest::HostAddress(GetMatrixC(object)), guest::HostAddress(matrix), sizeof(Matrix44));
}
u32 RenderSetupState::GetWordC(u32 object) { return RenderSetupStateAt(object)->wordC; }
void RenderSetupState::ClearWordsAB(u32 object) {
  RenderSetupStateAt(object)->wordA = 0;
  RenderSetupStateAt(object)->wordB = 0;
}
void RenderSetupState::ClearWordE(u32 object) { RenderSetupStateAt(object)->wordE = 0; }

u32 RenderSetupState::GetCurrentBlock(u32 object) {
  const RenderSetupBlock* b = Current(object);
  return b != nullptr ? guest::AddressOf(b) : 0;
}

void RenderSetupState::SetCurrentSetup(u32 object, u32 setup) {
  if (setup == 0) return;
  if (RenderSetupBlock* b = Current(object)) RenderSetupObject::Assign(guest::AddressOf(&b->setup1), setup);
}

void RenderSetupState::ResetCounters(u32 object) {
  const u32 blocks = RenderSetupStateAt(object)->blocks;
  if (blocks == 0) return;
  for (u32 i = 0; i < RenderSetupStateAt(object)->blockCount; ++i)
    RenderSetupBlockAt(blocks + i * sizeof(RenderSetupBlock))->counter = 0;
}

void RenderSetupState::IncrementCounter(u32 object) {
  if (RenderSetupBlock* b = Current(object)) b->counter = b->counter + 1;
}
u32 RenderSetupState::GetCounter(u32 object) {
  const RenderSetupBlock* b = Current(object);
  return b != nullptr ? static_cast<u32>(b->counter) : 0;
}

void RenderSetupState::SetFloat1(u32 object, f32 value) {
  if (RenderSetupBlock* b = Current(object)) b->float1 = value;
}
f32 RenderSetupState::GetFloat1(u32 object) {
  const RenderSetupBlock* b = Current(object);
  return b != nullptr ? static_cast<f32>(b->float1) : 0.0f;
}
void RenderSetupState::SetFloat2(u32 object, f32 value) {
  if (RenderSetupBlock* b = Current(object)) b->float2 = value;
}
f32 RenderSetupState::GetFloat2(u32 object) {
  const RenderSetupBlock* b = Current(object);
  return b != nullptr ? static_cast<f32>(b->float2) : 0.0f;
}

namespace {
be<u32>* BlockWord(RenderSetupBlock* b, u32 index) {
  switch (index) {
    case 1: return &b->word1;
    case 2: return &b->word2;
    case 3: return &b->word3;
    case 4: return &b->word4;
    case 5: return &b->word5;
    case 6: return &b->word6;
    case 7: return &b->word7;
    default: return nullptr;
  }
}
be<f32>* BlockVector(RenderSetupBlock* b, u32 index) {
  switch (index) {
    case 1: return b->vector1;
    case 2: return b->vector2;
    case 3: return b->vector3;
    case 4: return b->vector4;
    default: return nullptr;
  }
}
}  // namespace

void RenderSetupState::SetWord(u32 object, u32 index, u32 value) {
  RenderSetupBlock* b = Current(object);
  if (be<u32>* word = b != nullptr ? BlockWord(b, index) : nullptr) *word = value;
}
u32 RenderSetupState::GetWord(u32 object, u32 index) {
  RenderSetupBlock* b = Current(object);
  const be<u32>* word = b != nullptr ? BlockWord(b, index) : nullptr;
  return word != nullptr ? static_cast<u32>(*word) : 0;
}

void RenderSetupState::SetPair1(u32 object, u64 value) {
  if (RenderSetupBlock* b = Current(object)) {
    b->pair1[0] = static_cast<u32>(value >> 32);
    b->pair1[1] = static_cast<u32>(value);
  }
}
u32 RenderSetupState::GetPair1(u32 result, u32 object) {
  const RenderSetupBlock* b = Current(object);
  guest::Store32(result, b != nullptr ? static_cast<u32>(b->pair1[0]) : 0);
  guest::Store32(result + 4, b != nullptr ? static_cast<u32>(b->pair1[1]) : 0);
  return result;
}

void RenderSetupState::SetVector(u32 object, u32 index, u32 source) {
  RenderSetupBlock* b = Current(object);
  be<f32>* v = b != nullptr && index <= 3 ? BlockVector(b, index) : nullptr;
  if (v != nullptr) std::memmove(static_cast<void*>(v), guest::HostAddress(source), 16);
}
u32 RenderSetupState::GetVector(u32 object, u32 index) {
  RenderSetupBlock* b = Current(object);
  be<f32>* v = b != nullptr ? BlockVector(b, index) : nullptr;
  return v != nullptr ? guest::AddressOf(v) : 0;
}

void RenderSetupState::CopyBlock(u32 destination, u32 source) {
  if (destination == source) return;
  RenderSetupObject::Assign(destination + offsetof(RenderSetupBlock, setup1), source + offsetof(RenderSetupBlock, setup1));
  RenderSetupBlock* d = RenderSetupBlockAt(destination);
  const RenderSetupBlock* s = RenderSetupBlockAt(source);
  d->counter = static_cast<u32>(s->counter);
  d->float1 = static_cast<f32>(s->float1);
  d->float2 = static_cast<f32>(s->float2);
  d->word1 = static_cast<u32>(s->word1);
  d->word2 = static_cast<u32>(s->word2);
  d->word3 = static_cast<u32>(s->word3);
  d->word4 = static_cast<u32>(s->word4);
  d->pair1[0] = static_cast<u32>(s->pair1[0]);
  d->pair1[1] = static_cast<u32>(s->pair1[1]);
  std::memcpy(static_cast<void*>(d->vector1), s->vector1, 48);
  d->word5 = static_cast<u32>(s->word5);
  d->word6 = static_cast<u32>(s->word6);
  std::memcpy(static_cast<void*>(d->vector4), s->vector4, 16);
  d->pair2[0] = static_cast<u32>(s->pair2[0]);
  d->pair2[1] = static_cast<u32>(s->pair2[1]);
  d->word7 = static_cast<u32>(s->word7);
  RenderSetupObject::Assign(destination + offsetof(RenderSetupBlock, setup2), source + offsetof(RenderSetupBlock, setup2));
}

void RenderSetupState::CopyMainBlockToSlot(u32 object, u32 slot) {
  const RenderSetupState* s = RenderSetupStateAt(object);
  if (s->blocks == 0 || slot >= s->blockCount) {
    zix::RenderLog().error("Render set-up: no block {} to copy into ({} blocks)", slot,
                           static_cast<u32>(s->blockCount));
    return;
  }
  const u32 destination = s->blocks + slot * sizeof(RenderSetupBlock);
  const u32 word7 = RenderSetupBlockAt(destination)->word7;
  CopyBlock(destination, s->blocks);
  RenderSetupBlockAt(destination)->word7 = word7;
}

void CreateSceneRenderSetup(u32 blockCount) {
  const u32 object = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(sizeof(RenderSetupState), 1)
                                                       : AllocateHeapUnits((sizeof(RenderSetupState) + 15) / 16, 1);
  *RenderSetupStateInstance = object != 0 ? RenderSetupState::Construct(object, blockCount) : 0;
}

GUEST_FUNCTION_AUTO(RenderSetupState::DeletingDestructor);
GUEST_CLASS_TABLE(RenderSetupStateTable, {RenderSetupState::DeletingDestructor});

}  // namespace game
