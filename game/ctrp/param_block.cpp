#include "game/ctrp/param_block.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/random.h"
#include "game/ctrp/ctrp_random.h"
#include "game/ctrp/evaluator_tables.h"
#include "game/ctrp/load_stream.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kTrackOwnedKind = 2;  // new[]
// NextScaledRandom's multiplier and addend before the hash bytes are added.
constexpr s32 kScaledMultiplierBase = 300;
constexpr s32 kScaledAddendBase = 750;

CtrpParamBlock* ParamBlockAt(u32 block) { return guest::View<CtrpParamBlock>(block); }

bool HasParam(const CtrpParamBlock* b, u32 index) { return index < b->paramCount && b->params != 0; }

f32 ParamValueAt(const CtrpParamBlock* b, u32 index) { return guest::LoadF32(b->params + 4 * index); }

u32 LittleWordOf(const u8* bytes) {
  return u32{bytes[0]} | u32{bytes[1]} << 8 | u32{bytes[2]} << 16 | u32{bytes[3]} << 24;
}

// A little-endian word of the block.
bool ReadTrackWord(CtrpLoadStream& stream, u32& value) {
  u8 bytes[4];
  if (!stream.ReadHost(4, bytes)) return false;
  value = LittleWordOf(bytes);
  return true;
}

// A zero-filled owned array of `size` bytes; 0 when the heap has no room.
u32 NewZeroedTrackArray(u32 size) {
  const u32 block = OperatorNewArray(size);
  if (block != 0) std::memset(guest::HostAddress(block), 0, size);
  return block;
}

u32 RefuseTrack(const CtrpLoadStream& stream, const char* what) {
  zix::CtrpLog().error("CTRP block at {:08X}: track at offset {}: {}; refused", stream.blockStart, stream.Offset(),
                       what);
  return 0;
}

u32 EvaluatorRoutineOf(const guest::ClassTable& table, u32 evaluatorId) {
  return guest::Load32(table.address() + 4 * evaluatorId);
}

}  // namespace

f32 CtrpParamBlock::GetFloat(u32 block, u32 index) {
  const CtrpParamBlock* b = ParamBlockAt(block);
  return HasParam(b, index) ? ParamValueAt(b, index) : 0.0f;
}

s32 CtrpParamBlock::GetInt(u32 block, u32 index) {
  const CtrpParamBlock* b = ParamBlockAt(block);
  return HasParam(b, index) ? guest::SaturatingCast<s32>(ParamValueAt(b, index)) : 0;
}

u32 CtrpParamBlock::GetInt64(u32 block, u32 index) {
  const CtrpParamBlock* b = ParamBlockAt(block);
  return HasParam(b, index) ? static_cast<u32>(guest::SaturatingCast<s64>(ParamValueAt(b, index))) : 0;
}

f32 CtrpParamBlock::NextScaledRandom(u32 block) {
  const CtrpParamBlock* b = ParamBlockAt(block);
  return CtrpRandom::NextScaledFrom(block + offsetof(CtrpParamBlock, seed), kScaledMultiplierBase + b->hash[0],
                                    kScaledAddendBase + b->hash[1]);
}

u32 CtrpParamBlock::Read(u32 block, u32 emitter, CtrpLoadStream& stream) {
  CtrpParamBlock* b = ParamBlockAt(block);
  b->emitter = emitter;
  u32 evaluatorId = 0, firstFrame = 0, endFrame = 0, stored = 0;
  if (!ReadTrackWord(stream, evaluatorId) || !ReadTrackWord(stream, firstFrame) || !ReadTrackWord(stream, endFrame)) {
    return RefuseTrack(stream, "the block ends inside its evaluator and frame window");
  }
  b->evaluatorId = evaluatorId;
  b->firstFrame = firstFrame;
  b->endFrame = endFrame;
  // Dispatch indexes the tables with the id.
  if (evaluatorId >= ctrp_format::kEvaluatorCount) return RefuseTrack(stream, "its evaluator is not one of the 36");
  const u32 slots = CtrpEvaluatorParamSlots(evaluatorId);
  b->paramCount = static_cast<u8>(slots);
  if (!ReadTrackWord(stream, stored)) return RefuseTrack(stream, "the block ends before its parameter count");
  const u64 storedBytes = u64{stored} * 4;
  if (stored == slots) {
    b->params = stream.TakeArena(storedBytes);
    if (b->params == 0) return RefuseTrack(stream, "its parameters do not fit the arena");
  } else {
    // The parameters the evaluator reads, in an array of their own; the stored ones keep their
    // arena bytes, unused.
    if (slots != 0) {
      b->params = NewZeroedTrackArray(slots * 4);
      if (b->params == 0) return RefuseTrack(stream, "no heap room for its parameters");
      b->ownsParams = 1;
    }
    if (stream.TakeArena(storedBytes) == 0 && storedBytes != 0) {
      return RefuseTrack(stream, "its stored parameters do not fit the arena");
    }
  }
  // Only the first 32 stored values are read; the stream goes on right after the 32nd.
  const u32 readCount = stored > ctrp_format::kMaxParams ? ctrp_format::kMaxParams : stored;
  u8 values[ctrp_format::kMaxParams * 4] = {};
  if (!stream.ReadHost(readCount * 4, values)) return RefuseTrack(stream, "the block ends inside its parameters");
  for (u32 i = 0; i < slots && b->params != 0; ++i) guest::Store32(b->params + 4 * i, LittleWordOf(values + 4 * i));
  u32 stateSize = 0;
  if (!ReadTrackWord(stream, stateSize)) return RefuseTrack(stream, "the block ends before its state size");
  const u32 expected = CtrpEvaluatorStateSize(evaluatorId);
  if (stateSize == expected) {
    b->output = stream.TakeArena(expected);
    if (b->output == 0) return RefuseTrack(stream, "its output block does not fit the arena");
  } else {
    if (stream.TakeArena(stateSize) == 0 && stateSize != 0) {
      return RefuseTrack(stream, "its stored state size does not fit the arena");
    }
    if (expected != 0) {
      b->output = NewZeroedTrackArray(expected);
      if (b->output == 0) return RefuseTrack(stream, "no heap room for its output block");
      b->ownsOutput = 1;
    }
  }
  b->enabled = 1;
  return 1;
}

void CtrpParamBlock::Start(u32 block) {
  CtrpParamBlock* b = ParamBlockAt(block);
  const u32 seed = GenerateRandomUInt32();
  b->seed = seed;
  const u32 h = seed * block;
  b->hash[0] = static_cast<u8>(h >> 8);
  b->hash[1] = static_cast<u8>(h >> 16);
  const u32 size = CtrpEvaluatorStateSize(b->evaluatorId);
  if (b->output != 0 && size != 0) std::memset(guest::HostAddress(b->output), 0, size);
  if (b->evaluatorId < ctrp_format::kEvaluatorCount)
    guest::Call<void>(EvaluatorRoutineOf(CtrpEvaluatorStartTable, b->evaluatorId), block);
}

void CtrpParamBlock::Dispatch(u32 block) {
  const u32 evaluatorId = ParamBlockAt(block)->evaluatorId;
  // A loaded track's id always indexes the tables; the test keeps a stray block from calling data.
  if (evaluatorId < ctrp_format::kEvaluatorCount)
    guest::Call<void>(EvaluatorRoutineOf(CtrpEvaluatorFrameTable, evaluatorId), block);
}

void CtrpParamBlock::Release(u32 block) {
  CtrpParamBlock* b = ParamBlockAt(block);
  b->enabled = 0;
  if (b->ownsOutput != 0) {
    b->ownsOutput = 0;
    FreeHeapBlock(b->output, kTrackOwnedKind);
    b->output = 0;
  }
  if (b->ownsParams != 0) {
    b->ownsParams = 0;
    FreeHeapBlock(b->params, kTrackOwnedKind);
    b->params = 0;
  }
}

}  // namespace game
