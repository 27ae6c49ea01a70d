#include "game/ctrp/definition.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/ctrp/emitter.h"
#include "game/ctrp/load_stream.h"
#include "game/ctrp/param_block.h"
#include "game/render/render_slots.h"
#include "game/render/render_view.h"
#include "game/render/renderer.h"
#include "runtime/base/byte_order.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

static_assert(ctrp_format::kRecordSizes[0] == sizeof(CtrpRootRecord) &&
                  ctrp_format::kRecordSizes[1] == sizeof(CtrpEmitterRecord) &&
                  ctrp_format::kRecordSizes[2] == sizeof(CtrpParamBlock) &&
                  ctrp_format::kRecordSizes[4] == sizeof(CtrpElement) &&
                  ctrp_format::kRecordSizes[6] == sizeof(CtrpResourceNameTable) &&
                  ctrp_format::kRecordSizes[7] == kCtrpResourceNameBytes,
              "the arena is sized with the records' own sizes");
constexpr u32 SumOfSideArrayEntries() {
  u32 sum = 0;
  for (u32 size : ctrp_format::kSideArrayEntrySizes) sum += size;
  return sum;
}
static_assert(ctrp_format::kRecordSizes[5] == SumOfSideArrayEntries(),
              "an element's side data: every side array's entry");

namespace {

constexpr u32 kDefinitionArenaKind = 0;
constexpr u32 kDefinitionObjectKind = 1;
constexpr u32 kDefinitionArrayKind = 2;
constexpr u32 kSizeBlockWords = sizeof(CtrpSizeBlock) / 4;

CtrpDefinition* DefinitionObjectAt(u32 definition) { return guest::View<CtrpDefinition>(definition); }
CtrpRootRecord* DefinitionRootOf(u32 definition) {
  return guest::View<CtrpRootRecord>(DefinitionObjectAt(definition)->root);
}

void ReverseBlockWord(u32 address) { guest::Store32(address, guest::ByteSwap(guest::Load32(address))); }

u32 RefuseBlock(const CtrpLoadStream& stream, const std::string& what) {
  zix::CtrpLog().error("CTRP block at {:08X}: {} (at offset {}); refused", stream.blockStart, what, stream.Offset());
  return 0;
}

// The emitters a root lists, never more than its table holds.
u32 EmitterCountOf(const CtrpRootRecord* root) {
  const s32 count = static_cast<s32>(static_cast<u32>(root->emitterCount));
  return count <= 0 ? 0 : std::min<u32>(static_cast<u32>(count), ctrp_format::kMaxEmitters);
}

void CopyViewMatrix(u32 to, u32 from) {
  std::memmove(guest::HostAddress(to), guest::HostAddress(from), sizeof(Matrix44));
}

}  // namespace

void CtrpDefinition::Construct(u32 definition) {
  std::memset(guest::HostAddress(definition), 0, sizeof(CtrpDefinition));
  for (u32 i = 0; i < 2; ++i) {
    Matrix44::SetIdentity(definition + offsetof(CtrpDefinition, viewMatrices) + i * sizeof(Matrix44));
  }
}

void CtrpDefinition::SwapHeader(u32 header, u32 full) {
  for (u32 at : {0u, 4u, 8u}) ReverseBlockWord(header + at);
  for (u32 at : {12u, 14u}) guest::Store16(header + at, guest::ByteSwap(guest::Load16(header + at)));
  if (full != 0) {
    ReverseBlockWord(header + 16);
    ReverseBlockWord(header + 20);
  }
}

s32 CtrpDefinition::ExtraArenaBytes(u32 sizeBlock, const u32 programSizes[ctrp_format::kRecordKinds]) {
  const CtrpSizeBlock* block = guest::View<CtrpSizeBlock>(sizeBlock);
  u32 sum = 0;  // 32-bit arithmetic, as the block's writer used
  for (u32 k = 0; k < ctrp_format::kRecordKinds; ++k) {
    if (programSizes[k] != block->recordSize[k])
      sum += (programSizes[k] - block->recordSize[k]) * block->recordCount[k];
  }
  return static_cast<s32>(sum);
}

u32 CtrpDefinition::Load(u32 data, u32 size) {
  CtrpLoadStream stream;
  stream.Clear();
  stream.Init(data, size);
  guest::StackFrame frame;
  const u32 header = frame.Alloc(sizeof(CtrpBlockHeader));
  const u32 sizeBlock = frame.Alloc(sizeof(CtrpSizeBlock));
  if (stream.Read(sizeof(CtrpBlockHeader), header) == 0) {
    return RefuseBlock(stream, fmt::format("{} bytes hold no 24-byte header", size));
  }
  SwapHeader(header, 1);
  const CtrpBlockHeader* h = guest::View<CtrpBlockHeader>(header);
  if (h->version < ctrp_format::kVersionLowest || h->version > ctrp_format::kVersionHighest) {
    return RefuseBlock(stream, fmt::format("version {:X} is not one of {:X} to {:X}", static_cast<u32>(h->version),
                                           ctrp_format::kVersionLowest, ctrp_format::kVersionHighest));
  }
  if (h->magic != ctrp_format::kMagic)
    return RefuseBlock(stream, fmt::format("magic {:08X} is not CTRP", static_cast<u32>(h->magic)));
  const u32 emitterCount = h->emitterCount;
  if (emitterCount > ctrp_format::kMaxEmitters) {
    return RefuseBlock(stream, fmt::format("{} emitters are more than {}", emitterCount, ctrp_format::kMaxEmitters));
  }
  if (stream.Read(sizeof(CtrpSizeBlock), sizeBlock) == 0)
    return RefuseBlock(stream, "the block ends inside its size block");
  for (u32 i = 0; i < kSizeBlockWords; ++i) ReverseBlockWord(sizeBlock + 4 * i);
  const s32 extra = std::max<s32>(ExtraArenaBytes(sizeBlock, ctrp_format::kRecordSizes), 0);
  const u64 arenaBytes = u64{h->arenaSize} + static_cast<u64>(extra);
  if (arenaBytes < sizeof(CtrpRootRecord) || arenaBytes > 0xFFFFFFF0u) {
    return RefuseBlock(stream, fmt::format("an arena of {} bytes cannot hold its records", arenaBytes));
  }
  if (!stream.ReserveArena(static_cast<u32>(arenaBytes))) {
    return RefuseBlock(stream, fmt::format("no heap room for its {}-byte arena", arenaBytes));
  }
  const u32 definition = OperatorNew(sizeof(CtrpDefinition));
  if (definition == 0) {
    FreeHeapBlock(stream.arenaStart, kDefinitionArenaKind);
    return RefuseBlock(stream, "no heap room for its definition");
  }
  Construct(definition);
  const u32 root = stream.TakeArena(sizeof(CtrpRootRecord));  // fits: checked above
  DefinitionObjectAt(definition)->root = root;
  InitViews(definition);
  CtrpRootRecord* r = guest::View<CtrpRootRecord>(root);
  r->emitterCount = emitterCount;
  r->arenaSize = h->arenaSize;
  const auto fail = [&](const char* what) {
    if (what != nullptr) RefuseBlock(stream, what);
    Destroy(definition);
    return 0u;
  };
  for (u32 i = 0; i < emitterCount; ++i) {
    bool ended = false;
    if (!stream.ReadTag(ctrp_format::kEmitterTag, ended)) {
      return fail(ended ? "the block ends before an emitter chunk's tag"
                        : "an emitter chunk's tag is not the emitter tag");
    }
    const u32 emitter = OperatorNew(sizeof(CtrpEmitter));
    if (emitter == 0) return fail("no heap room for an emitter");
    CtrpEmitter::Construct(emitter);
    r->emitters[i] = emitter;
    if (CtrpEmitter::Read(emitter, stream, definition) == 0) return fail(nullptr);
  }
  r->nameTableOwned = 0;
  bool ended = false;
  if (!stream.ReadTag(ctrp_format::kNameTableTag, ended)) {
    return fail(ended ? "the block ends before the name table's tag"
                      : "the name table's tag is not the name-table tag");
  }
  const u32 table = CtrpResourceNameTable::Read(stream);
  if (table == 0) return fail(nullptr);
  r->nameTable = table;
  return definition;
}

void CtrpDefinition::Destroy(u32 definition) {
  if (definition == 0) return;
  const u32 root = DefinitionObjectAt(definition)->root;
  if (root != 0) {
    CtrpRootRecord* r = guest::View<CtrpRootRecord>(root);
    for (u32 i = 0; i < EmitterCountOf(r); ++i) {
      const u32 emitter = r->emitters[i];
      if (emitter == 0) continue;
      u32 releaseRecord = 0;
      if (guest::View<CtrpEmitter>(emitter)->record != 0) {
        const u32 flags = guest::Load32(guest::View<CtrpEmitterView>(CtrpEmitter::WriteView(emitter))->flags);
        releaseRecord = flags & kCtrpFlagReleaseRecord;
      }
      CtrpEmitter::Release(emitter, releaseRecord);
      FreeHeapBlock(emitter, kDefinitionObjectKind);
      r->emitters[i] = 0;
    }
    if (r->nameTableOwned != 0 && r->nameTable != 0) {
      CtrpResourceNameTable::Release(r->nameTable);
      FreeHeapBlock(r->nameTable, kDefinitionArrayKind);
      r->nameTable = 0;
    }
    FreeHeapBlock(root, kDefinitionArenaKind);
  }
  FreeHeapBlock(definition, kDefinitionObjectKind);
}

u32 CtrpDefinition::GetResourceNameCount(u32 definition) {
  const u32 table = DefinitionRootOf(definition)->nameTable;
  return table == 0 ? 0 : static_cast<u32>(guest::View<CtrpResourceNameTable>(table)->count);
}

void CtrpDefinition::SetBackView(u32 definition, u32 matrix) {
  const CtrpDefinition* d = DefinitionObjectAt(definition);
  CopyViewMatrix(d->viewPointers[d->backIndex & 1u], matrix);
}

void CtrpDefinition::UpdateEmitters(u32 definition) {
  const CtrpRootRecord* r = DefinitionRootOf(definition);
  for (u32 i = 0; i < EmitterCountOf(r); ++i) {
    if (const u32 emitter = r->emitters[i]; emitter != 0) CtrpEmitter::Update(emitter);
  }
}

void CtrpDefinition::InitViews(u32 definition) {
  CtrpDefinition* d = DefinitionObjectAt(definition);
  std::memset(static_cast<void*>(d->viewMatrices), 0, sizeof(d->viewMatrices));
  for (u32 i = 0; i < 2; ++i)
    d->viewPointers[i] = definition + offsetof(CtrpDefinition, viewMatrices) + i * sizeof(Matrix44);
  d->frontIndex = 1;
  d->backIndex = 0;
  Refresh(definition);
}

void CtrpDefinition::Refresh(u32 definition) {
  CtrpDefinition* d = DefinitionObjectAt(definition);
  if (*RendererInstance != 0) {
    if (const u32 view = GetThreadRenderSlotA(); view != 0) {
      CopyViewMatrix(d->viewPointers[d->backIndex & 1u], view + offsetof(RenderView, viewMatrix));
    }
  }
  d->frontIndex = d->frontIndex ^ 1u;
  d->backIndex = d->backIndex ^ 1u;
  CopyViewMatrix(d->viewPointers[d->backIndex & 1u], d->viewPointers[d->frontIndex & 1u]);
  const CtrpRootRecord* r = DefinitionRootOf(definition);
  for (u32 i = 0; i < EmitterCountOf(r); ++i) {
    if (const u32 emitter = r->emitters[i]; emitter != 0) CtrpEmitter::SwapViews(emitter);
  }
}

u32 CtrpResourceNameTable::Read(CtrpLoadStream& stream) {
  const u32 table = stream.TakeArena(sizeof(CtrpResourceNameTable));
  if (table == 0) return RefuseBlock(stream, "its name table does not fit the arena");
  const u32 header = table + offsetof(CtrpResourceNameTable, count);
  if (stream.Read(kCtrpHeaderBytes, header) == 0)
    return RefuseBlock(stream, "the block ends inside the name table's header");
  ReverseBlockWord(header);
  ReverseBlockWord(table + offsetof(CtrpResourceNameTable, headerWord));
  CtrpResourceNameTable* t = guest::View<CtrpResourceNameTable>(table);
  const u64 bytes = u64{t->count} * kCtrpResourceNameBytes;
  if (bytes != 0) {
    if (bytes > stream.bytesLeft) {
      return RefuseBlock(stream,
                         fmt::format("{} resource names are more than the block holds", static_cast<u32>(t->count)));
    }
    t->names = stream.TakeArena(bytes);
    if (t->names == 0) return RefuseBlock(stream, "its resource names do not fit the arena");
    stream.Read(static_cast<u32>(bytes), t->names);
  } else {
    t->names = 0;
  }
  std::memset(guest::HostAddress(table), 0, sizeof(t->pad_000));
  t->namesOwned = 0;
  return table;
}

void CtrpResourceNameTable::Release(u32 table) {
  CtrpResourceNameTable* t = guest::View<CtrpResourceNameTable>(table);
  if (t->namesOwned == 0) return;
  FreeHeapBlock(t->names, kDefinitionArrayKind);
  t->names = 0;
  t->namesOwned = 0;
}

}  // namespace game
