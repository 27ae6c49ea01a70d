#include "game/render/effect_pass.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "console/gfxutil/effect.h"
#include "game/render/shader_library.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace {

namespace fx = console::gfxutil;

fx::EffectHeader* EffectHeaderAt(u32 effect) { return guest::View<fx::EffectHeader>(effect); }

// A render-state value kept as a float, as the state setters take it: toward zero, saturated,
// NaN giving 0.
s32 StateInteger(f32 value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<s32>::max();
  if (value < -2147483648.0f) return std::numeric_limits<s32>::min();
  return static_cast<s32>(value);
}

// Parameter `index` of the local table (bit 0 of the handle set) or the pool's: its record, name
// and type word, or false when the index is outside the table.
struct ParameterPlace {
  u32 record, name, typeWord, data, dirty;
};
bool PlaceOf(u32 effect, u32 handle, ParameterPlace* place) {
  const fx::EffectHeader* e = EffectHeaderAt(effect);
  const u32 index = handle >> 18;
  if (handle & 1) {
    if (index >= e->localCount) return false;
    *place = {e->localParameters + 8 * index, guest::Load32(e->localNames + 4 * index),
              guest::Load32(e->localTypeWords + 4 * index), e->localData, e->localDirty};
    return true;
  }
  if (e->pool == 0) return false;
  const auto* p = guest::View<fx::EffectPoolHeader>(e->pool);
  if (index >= p->count) return false;
  *place = {p->parameters + 8 * index, guest::Load32(p->names + 4 * index), guest::Load32(p->typeWords + 4 * index),
            p->data, p->dirty};
  return true;
}

u32 TechniqueRecord(u32 effect, u32 index) {
  const fx::EffectHeader* e = EffectHeaderAt(effect);
  if (index >= e->techniqueCount) return 0;
  return guest::Load32(e->techniqueTable + 4 * index);
}

// Selects technique `index` with handle `h` and begins pass `pass` of it.
void BeginTechniquePass(u32 effect, u32 h, u32 index, u32 pass, u32 commit) {
  const u32 technique = TechniqueRecord(effect, index);
  fx::EffectHeader* e = EffectHeaderAt(effect);
  e->dirtyState = 0;
  e->previousPass = 0;
  e->currentTechniqueHandle = h;
  e->currentTechnique = technique;
  if (technique == 0) {
    zix::RenderLog().error("Effect {:08X}: technique {} of {} does not exist", effect, index,
                           static_cast<u32>(e->techniqueCount));
    return;
  }
  const auto* t = guest::View<fx::EffectTechniqueRecord>(technique);
  if (pass >= t->passCount) {
    zix::RenderLog().error("Effect {:08X}: pass {} of technique {} does not exist", effect, pass, index);
    return;
  }
  Effect::BeginPass(effect, guest::Load32(technique + offsetof(fx::EffectTechniqueRecord, passes) + 4 * pass));
  if (commit != 0) fx::Effect_Commit(effect);
}

// Calls the setter at `block + 64 + offset` for every state whose bit is set in the 64-bit mask
// word `mask` (bit 63 first), state number = base + bit position from the top.
template <typename Send>
void ForEachSetBit(u64 mask, Send send) {
  u32 from_top = 0;
  while (mask != 0) {
    const u32 zeros = static_cast<u32>(__builtin_clzll(mask));
    from_top += zeros;
    mask <<= zeros;
    // The run of ones that follows.
    const u32 ones = mask == ~0ull ? 64 : static_cast<u32>(__builtin_clzll(~mask));
    for (u32 k = 0; k < ones; ++k) send(from_top + k);
    from_top += ones;
    mask = ones == 64 ? 0 : mask << ones;
  }
}

}  // namespace

u32 Effect::FindTechnique(u32 effect, u32 name) {
  const char* wanted = guest::View<const char>(name);
  for (u32 i = 0; i < EffectHeaderAt(effect)->techniqueCount; ++i) {
    const u32 text = guest::Load32(TechniqueRecord(effect, i));
    if (text != 0 && std::strcmp(guest::View<const char>(text), wanted) == 0) return fx::TechniqueHandle(i);
  }
  return 0;
}

u32 Effect::GetParameterDesc(u32 effect, u32 handle, u32 out) {
  EffectParameterDesc* d = guest::View<EffectParameterDesc>(out);
  std::memset(guest::HostAddress(out), 0, sizeof(EffectParameterDesc));
  ParameterPlace place{};
  if (!PlaceOf(effect, handle, &place)) return 0;
  const auto* record = guest::View<fx::EffectParameterRecord>(place.record);
  const u32 type = place.typeWord;
  d->name = place.name;
  d->flags = type & 0x03000000u;
  if (d->flags != 0) {
    d->klass = 5;
    d->type = 9;
    d->rows = 1;
    d->columns = 1;
    d->registerBits = (type >> 2) & 0x3FFF;
  } else {
    d->klass = (type >> 2) & 3;
    d->type = ((type >> 28) & 7) + (((type >> 26) & 3) == 3 ? 4 : 0);
    d->rows = ((type >> 7) & 3) + 1;
    d->columns = ((type >> 17) & 3) + 1;
    d->elements = 0;
    d->registerBits = record->registerIndex;
  }
  const fx::EffectHeader* e = EffectHeaderAt(effect);
  d->annotations = e->annotationCounts != 0 && (handle & 1) ? guest::Load16(e->annotationCounts + 2 * (handle >> 18)) : 0;
  d->bytes = static_cast<u32>(record->wordCount) * 4;
  return 1;
}

void Effect::BeginPass(u32 effect, u32 pass) {
  fx::EffectHeader* e = EffectHeaderAt(effect);
  const auto* p = guest::View<fx::EffectPassRecord>(pass);
  const u32 previous = e->previousPass;
  const bool sameShaders =
      previous != 0 && guest::View<fx::EffectPassRecord>(previous)->shaderRecord == p->shaderRecord;
  if (!sameShaders) {
    // New shaders: every constant they read is sent again.
    std::memset(guest::HostAddress(e->floatDirtyBlock), 0, 128);
    if (e->localDirty != 0 && e->localCount != 0) {
      std::memset(guest::HostAddress(e->localDirty), 0xFF, (e->localCount + 7) / 8);
    }
    if (!(guest::Load32(fx::EffectKeepWordAddress()) != 0 && e->keep != 0)) {
      std::memset(guest::HostAddress(e->secondDirtyBlock), 0, 128);
    }
  }
  const u32 block = e->stateBlock;
  fx::Effect_SetPassShaders(block, p->shaderRecord);

  const u32 pool = EffectHeaderAt(effect)->pool;
  for (u32 list = 0; list < 2; ++list) {
    const u32 count = p->assignmentCounts[list];
    for (u32 i = 0; i < count; ++i) {
      const auto* a = guest::View<fx::EffectAssignment>(p->assignments[list] + 8 * i);
      const u32 source = a->source;
      const u32 data = (source & 0x80000000u) != 0 && pool != 0
                           ? static_cast<u32>(guest::View<fx::EffectPoolHeader>(pool)->data)
                           : static_cast<u32>(EffectHeaderAt(effect)->localData);
      const u32 value = data + 16 * (source & 0x7FFFFFFFu);
      const auto* parameter =
          guest::View<fx::EffectStateParameter>(EffectHeaderAt(effect)->stateParameters + a->parameterOffset);
      const u32 word = list == 0 ? static_cast<u32>(StateInteger(guest::LoadF32(value))) : guest::Load32(value);
      guest::Call<void>(parameter->setter, block, word, static_cast<u32>(parameter->argument));
    }
    // The setters leave their states waiting for the end of the pass.
    if (count != 0) EffectHeaderAt(effect)->dirtyState = EffectHeaderAt(effect)->dirtyState | (1u << list);
  }

  e = EffectHeaderAt(effect);
  if ((e->dirtyState & 3) != 0) {
    for (u32 w = 0; w < 2; ++w) e->renderStateDirty[w] = e->renderStateDirty[w] | p->renderStateMask[w];
    for (u32 k = 0; k < 8; ++k) {
      for (u32 w = 0; w < 2; ++w) e->samplerStateDirty[k][w] = e->samplerStateDirty[k][w] | p->samplerMasks[k][w];
    }
  }
  e->passShaderRecord = p->shaderRecord;
  e->currentPass = pass;
}

void Effect::CommitStates(u32 effect) {
  fx::EffectHeader* e = EffectHeaderAt(effect);
  const u32 block = e->stateBlock;
  if (e->dirtyState & 1) {
    for (u32 w = 0; w < 2; ++w) {
      const u64 mask = EffectHeaderAt(effect)->renderStateDirty[w];
      ForEachSetBit(mask, [&](u32 bit) {
        const u32 entry = fx::EffectRenderStateTableAddress() + 8 * (64 * w + bit);
        guest::Call<void>(guest::Load32(block + 64 + guest::Load32(entry)), block, guest::Load32(entry + 4));
      });
      EffectHeaderAt(effect)->renderStateDirty[w] = 0;
    }
  }
  if (EffectHeaderAt(effect)->dirtyState & 2) {
    const u32 technique = EffectHeaderAt(effect)->currentTechnique;
    const u32 samplers = technique != 0 ? static_cast<u32>(guest::View<fx::EffectTechniqueRecord>(technique)->samplerCount)
                                        : fx::kEffectSamplers;
    for (u32 k = 0; k < 8 && 4 * k < samplers; ++k) {
      for (u32 w = 0; w < 2; ++w) {
        const u64 mask = EffectHeaderAt(effect)->samplerStateDirty[k][w];
        ForEachSetBit(mask, [&](u32 bit) {
          const u32 b = 64 * w + bit, state = b % 32;
          if (state >= 16) return;
          const u32 entry = fx::EffectSamplerStateTableAddress() + 8 * state;
          guest::Call<void>(guest::Load32(block + 64 + guest::Load32(entry)), block, 4 * k + b / 32,
                            guest::Load32(entry + 4));
        });
        EffectHeaderAt(effect)->samplerStateDirty[k][w] = 0;
      }
    }
  }
  e = EffectHeaderAt(effect);
  e->dirtyState = e->dirtyState & ~3u;
  e->currentTechnique = 0;
  e->currentTechniqueHandle = 0;
}

void NamedEffect::BeginPassByName(u32 record, u32 technique, u32 pass, u32 commit) {
  const u32 effect = guest::View<NamedEffectRecord>(record)->effect;
  if (effect == 0) return;
  const u32 h = Effect::FindTechnique(effect, technique);
  BeginTechniquePass(effect, h, h >> 18, pass, commit);
}

void NamedEffect::BeginPassByIndex(u32 record, u32 technique, u32 pass, u32 commit) {
  const u32 effect = guest::View<NamedEffectRecord>(record)->effect;
  if (effect == 0) return;
  BeginTechniquePass(effect, fx::TechniqueHandle(technique), technique & 0x3FFF, pass, commit);
}

void NamedEffect::EndPass(u32 record) {
  const u32 effect = guest::View<NamedEffectRecord>(record)->effect;
  if (effect == 0) return;
  fx::EffectHeader* e = EffectHeaderAt(effect);
  e->previousPass = e->currentPass;
  e->currentPass = 0;
  Effect::CommitStates(effect);
}

void NamedEffect::SetVector(u32 record, u32 name, u32 value) {
  const u32 h = NamedEffectRecord::FindParameter(record, name);
  const u32 effect = guest::View<NamedEffectRecord>(record)->effect;
  if (h == 0 || effect == 0) return;
  ParameterPlace place{};
  if (!PlaceOf(effect, h, &place)) return;
  const u32 unit = guest::View<fx::EffectParameterRecord>(place.record)->dataUnit;
  std::memcpy(guest::HostAddress(place.data + 16 * unit), guest::HostAddress(value), 16);
  const u8 flag = guest::Load8(fx::EffectDirtyFlagTableAddress() + ((h >> 1) & 7));
  const u32 byte = place.dirty + ((h >> 4) & 0x3FFF);
  guest::Store8(byte, guest::Load8(byte) | flag);
}

void NamedEffect::SetVectorByText(u32 record, u32 name, u32 value) {
  guest::StackFrame frame;
  const u32 buffer = frame.Alloc(16);
  CopyName16(buffer, name);
  SetVector(record, buffer, value);
}

}  // namespace game
