#include "console/gfxutil/effect.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "console/gfxutil/host_effect_manifest.h"
#include "console/graphics/device.h"
#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "console/sysapi/memory_defaults.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::gfxutil {
namespace {

using guest::be;

constexpr u32 kAttributes = sysapi::kXMemZeroBit | (graphics::kGraphicsAllocatorId << 16);
constexpr u32 kInvalidData = 0x88760B59;
constexpr u32 kInvalidCall = 0x8876086C;
constexpr u32 kOutOfMemory = 0x8007000E;
constexpr u32 kHeaderBytes = 32;
// No effect block is larger than this.
constexpr u64 kMaxBlock = 16u << 20;

// --- the framework's tables ---

struct FlagTable {
  u8 flags[8];
};
constexpr FlagTable MakeFlagTable() { return {{1, 2, 4, 8, 16, 32, 64, 128}}; }

struct RenderStateTable {
  be<u32> words[128 * 2];
};
// Entry v: the applier of a render state (state block +0x48, i.e. offset 8 after +64), state 4v.
RenderStateTable MakeRenderStateTable() {
  RenderStateTable t{};
  for (u32 v = 0; v < 128; ++v) {
    t.words[2 * v] = 8;
    t.words[2 * v + 1] = 4 * v;
  }
  return t;
}

struct SamplerStateTable {
  be<u32> words[16 * 2];
};
SamplerStateTable MakeSamplerStateTable() {
  SamplerStateTable t{};
  for (u32 v = 0; v < 16; ++v) {
    t.words[2 * v] = 12;
    t.words[2 * v + 1] = 4 * v;
  }
  return t;
}

// The eight flag bytes of the dirty bits: flag for bit number n is 1 << n.
GUEST_DATA(FlagTable, EffectDirtyFlagTable, guest::kDataSegment, MakeFlagTable());
GUEST_DATA(RenderStateTable, EffectRenderStateTable, guest::kDataSegment, MakeRenderStateTable());
GUEST_DATA(SamplerStateTable, EffectSamplerStateTable, guest::kDataSegment, MakeSamplerStateTable());
// Zero: a pass change clears the second constant area's dirty block too.
GUEST_GLOBAL(be<u32>, EffectKeepWord, guest::kDataSegment);

EffectStateBlock* EffectStateBlockAt(u32 block) { return guest::View<EffectStateBlock>(block); }

void EffectSetRenderState(u32 block, u32 value, u32 state) {
  if (state / 4 < 128) EffectStateBlockAt(block)->renderValues[state / 4] = value;
}
void EffectSetSamplerState(u32 block, u32 value, u32 argument) {
  const u32 sampler = argument >> 8, state = argument & 0xFF;
  if (sampler < kEffectSamplers && state / 4 < 16) EffectStateBlockAt(block)->samplerValues[sampler][state / 4] = value;
}
void EffectApplyRenderState(u32 block, u32 state) {
  if (state / 4 >= 128) return;
  const EffectStateBlock* b = EffectStateBlockAt(block);
  graphics::GfxDevice::SetRenderState(b->device, state, b->renderValues[state / 4]);
}
void EffectApplySamplerState(u32 block, u32 sampler, u32 state) {
  if (sampler >= kEffectSamplers || state / 4 >= 16) return;
  const EffectStateBlock* b = EffectStateBlockAt(block);
  graphics::GfxDevice::SetSamplerState(b->device, sampler, state, b->samplerValues[sampler][state / 4]);
}
GUEST_FUNCTION_AUTO(EffectSetRenderState);
GUEST_FUNCTION_AUTO(EffectSetSamplerState);
GUEST_FUNCTION_AUTO(EffectApplyRenderState);
GUEST_FUNCTION_AUTO(EffectApplySamplerState);

// --- live objects ---

std::mutex g_mutex;
std::set<u32>& Live() {
  static std::set<u32> live;
  static const bool hooked = [] {
    guest::AddResetHook([] {
      std::lock_guard lock(g_mutex);
      Live().clear();
    });
    return true;
  }();
  (void)hooked;
  return live;
}
bool IsLive(u32 address, u32 kind) {
  std::lock_guard lock(g_mutex);
  return address != 0 && Live().count(address) != 0 && guest::Load32(address) == kind;
}

// --- parsing ---

struct Assignment {
  u32 kind, sampler, state, value;
};
struct Pass {
  u32 name, vertex, pixel;  // string offsets; kNone for none
  std::vector<Assignment> assignments;
};
struct Technique {
  u32 name;
  std::vector<Pass> passes;
};
struct Parameter {
  u32 name, klass, type, rows, columns, reg, words;
  bool shared;
};
struct Parsed {
  std::vector<Technique> techniques;
  std::vector<Parameter> parameters;
  std::string strings;  // with a NUL guard at the end
};
constexpr u32 kNone = 0xFFFFFFFF;

u32 Word(const std::vector<u8>& d, u64 at) {
  return static_cast<u32>(d[at]) << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3];
}

// [offset, offset + count x stride) inside the data.
bool Fits(u64 size, u64 offset, u64 count, u64 stride) { return offset <= size && count * stride <= size - offset; }

bool Fail(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

bool Parse(const std::vector<u8>& d, Parsed* out, std::string* error) {
  const u64 size = d.size();
  if (size < kHeaderBytes) return Fail(error, "header cut short");
  const u32 technique_count = Word(d, 4), parameter_count = Word(d, 8);
  const u32 strings_offset = Word(d, 12), strings_size = Word(d, 16);
  const u32 techniques_offset = Word(d, 20), parameters_offset = Word(d, 24);
  if (technique_count == 0 || technique_count > kMaxTechniques) return Fail(error, "technique count");
  if (parameter_count > kMaxParameters) return Fail(error, "parameter count");
  if (!Fits(size, strings_offset, strings_size, 1)) return Fail(error, "strings outside the data");
  if (!Fits(size, techniques_offset, technique_count, 12)) return Fail(error, "techniques outside the data");
  if (!Fits(size, parameters_offset, parameter_count, 32)) return Fail(error, "parameters outside the data");
  out->strings.assign(reinterpret_cast<const char*>(d.data()) + strings_offset, strings_size);
  auto name_ok = [&](u32 offset) {
    return offset < strings_size && out->strings.find('\0', offset) != std::string::npos;
  };
  out->strings.push_back('\0');
  for (u32 i = 0; i < parameter_count; ++i) {
    const u64 p = parameters_offset + 32ull * i;
    Parameter param{Word(d, p),      Word(d, p + 4),  Word(d, p + 8), Word(d, p + 12),
                    Word(d, p + 16), Word(d, p + 20), Word(d, p + 24), (Word(d, p + 28) & 1) != 0};
    if (!name_ok(param.name)) return Fail(error, "parameter " + std::to_string(i) + " name");
    if (param.rows < 1 || param.rows > 4 || param.columns < 1 || param.columns > 4 || param.klass > 3 ||
        param.type > 7) {
      return Fail(error, "parameter " + std::to_string(i) + " shape");
    }
    if (param.words == 0 || param.words > kMaxParameterWords) return Fail(error, "parameter " + std::to_string(i) + " size");
    if (param.reg != kNone) {
      const u32 reg = param.reg & 0x7FFF;
      if ((param.reg & ~0xFFFFu) != 0 || reg + (param.words + 3) / 4 > graphics::kFloatConstantCount) {
        return Fail(error, "parameter " + std::to_string(i) + " register");
      }
    }
    out->parameters.push_back(param);
  }
  u32 total_assignments = 0;
  for (u32 t = 0; t < technique_count; ++t) {
    const u64 p = techniques_offset + 12ull * t;
    Technique technique{Word(d, p), {}};
    const u32 pass_count = Word(d, p + 4), passes_offset = Word(d, p + 8);
    if (!name_ok(technique.name)) return Fail(error, "technique " + std::to_string(t) + " name");
    if (pass_count == 0 || pass_count > kMaxPasses || !Fits(size, passes_offset, pass_count, 24)) {
      return Fail(error, "technique " + std::to_string(t) + " passes");
    }
    for (u32 i = 0; i < pass_count; ++i) {
      const u64 q = passes_offset + 24ull * i;
      Pass pass{Word(d, q), Word(d, q + 4), Word(d, q + 8), {}};
      const u32 count = Word(d, q + 12), offset = Word(d, q + 16);
      if (!name_ok(pass.name) || (pass.vertex != kNone && !name_ok(pass.vertex)) ||
          (pass.pixel != kNone && !name_ok(pass.pixel))) {
        return Fail(error, "pass names");
      }
      if (count > kMaxAssignments || !Fits(size, offset, count, 16)) return Fail(error, "pass assignments");
      total_assignments += count;
      if (total_assignments > kMaxAssignments * kMaxPasses) return Fail(error, "too many assignments");
      for (u32 a = 0; a < count; ++a) {
        const u64 r = offset + 16ull * a;
        const Assignment as{Word(d, r), Word(d, r + 4), Word(d, r + 8), Word(d, r + 12)};
        const bool render_ok = as.kind == 0 && as.state / 4 < 128;
        const bool sampler_ok = as.kind == 1 && as.sampler < kEffectSamplers && as.state / 4 < 16;
        if (!render_ok && !sampler_ok) return Fail(error, "assignment state");
        pass.assignments.push_back(as);
      }
      technique.passes.push_back(std::move(pass));
    }
    out->techniques.push_back(std::move(technique));
  }
  return true;
}

// "Default" (one pass, no programs), then the host manifest's techniques, so that the names the
// game asks for are found and drawn with the host programs.
Parsed DefaultEffect() {
  Parsed p;
  auto text = [&](std::string_view name) {
    const u32 at = static_cast<u32>(p.strings.size());
    p.strings.append(name);
    p.strings.push_back('\0');
    return at;
  };
  p.techniques.push_back({text("Default"), {Pass{text("P0"), kNone, kNone, {}}}});
  for (const HostTechnique& technique : HostEffectManifest()) {
    Technique t{text(technique.name), {}};
    for (size_t i = 0; i < technique.passes.size(); ++i) {
      const u32 name = text("P" + std::to_string(i));
      const u32 vertex = text(technique.passes[i].vertex);
      t.passes.push_back(Pass{name, vertex, text(technique.passes[i].pixel), {}});
    }
    p.techniques.push_back(std::move(t));
  }
  p.strings.push_back('\0');
  return p;
}

u32 Align(u32 v) { return (v + 15) & ~15u; }

// Shared parameters: the pool's index for `name` of `words`, added when new; -1 when it cannot.
s32 PoolIndex(u32 pool, const std::string& name, const Parameter& param, u32 name_address) {
  EffectPoolHeader* h = guest::View<EffectPoolHeader>(pool);
  const u32 units = (param.words + 3) / 4;
  for (u32 i = kFirstPoolParameter; i < h->count; ++i) {
    const u32 text = guest::Load32(h->names + 4 * i);
    std::string existing;
    for (u32 c = text; guest::Load8(c) != 0; ++c) existing.push_back(static_cast<char>(guest::Load8(c)));
    if (existing == name) {
      const auto* rec = guest::View<EffectParameterRecord>(h->parameters + 8 * i);
      return rec->wordCount == param.words ? static_cast<s32>(i) : -1;
    }
  }
  if (h->count >= kPoolParameters || h->unitsUsed + units > kPoolDataUnits) return -1;
  const u32 i = h->count;
  auto* rec = guest::View<EffectParameterRecord>(h->parameters + 8 * i);
  rec->registerIndex = static_cast<u16>(param.reg == kNone ? kNoRegister : param.reg);
  rec->dataUnit = static_cast<u16>(h->unitsUsed);
  rec->wordCount = static_cast<u16>(param.words);
  // The name text must outlive this effect: the pool keeps its own copy.
  const u32 copy = sysapi::LibraryAlloc(static_cast<u32>(name.size() + 1), kAttributes);
  if (copy == 0) return -1;
  guest::WriteBytes(copy, name.c_str(), name.size() + 1);
  (void)name_address;
  guest::Store32(h->names + 4 * i, copy);
  guest::Store32(h->typeWords + 4 * i, 0);
  h->unitsUsed = h->unitsUsed + units;
  h->count = i + 1;
  return static_cast<s32>(i);
}

u32 TypeWord(const Parameter& p) {
  return (p.klass & 3) << 2 | ((p.rows - 1) & 3) << 7 | ((p.columns - 1) & 3) << 17 | (p.type & 7) << 28;
}

// Lays the parsed effect out in one block; 0 when memory is short or the pool is full.
u32 Build(u32 device, u32 pool, const Parsed& e) {
  u32 local_count = 0, local_units = 0, assignments = 0, passes = 0, technique_words = 0;
  for (const Parameter& p : e.parameters) {
    if (!(p.shared && pool != 0)) {
      ++local_count;
      local_units += (p.words + 3) / 4;
    }
  }
  for (const Technique& t : e.techniques) {
    passes += static_cast<u32>(t.passes.size());
    technique_words += 4 + static_cast<u32>(t.passes.size());
    for (const Pass& pass : t.passes) assignments += static_cast<u32>(pass.assignments.size());
  }
  const u32 param_count = static_cast<u32>(e.parameters.size());
  const u32 techniques = static_cast<u32>(e.techniques.size());
  // Offsets inside the block.
  u32 at = sizeof(EffectHeader);
  const u32 o_block = at; at += Align(sizeof(EffectStateBlock));
  const u32 o_ttable = at; at += Align(4 * techniques);
  const u32 o_trecords = at; at += Align(4 * technique_words);
  const u32 o_passes = at; at += Align(sizeof(EffectPassRecord) * passes);
  const u32 o_shaders = at; at += Align(8 * passes);
  const u32 o_stateparams = at; at += Align(8 * assignments);
  const u32 o_assign = at; at += Align(8 * assignments);
  const u32 o_lparams = at; at += Align(8 * local_count);
  const u32 o_ltypes = at; at += Align(4 * local_count);
  const u32 o_lnames = at; at += Align(4 * local_count);
  const u32 o_handles = at; at += Align(4 * param_count);
  const u32 o_pnames = at; at += Align(4 * param_count);
  const u32 o_ldirty = at; at += Align((local_count + 7) / 8);
  const u32 o_fdirty = at; at += 128;
  const u32 o_sdirty = at; at += 128;
  const u32 o_data = at; at += 16 * (local_units + assignments);
  const u32 o_strings = at; at += Align(static_cast<u32>(e.strings.size()));
  if (at > kMaxBlock) return 0;
  const u32 base = sysapi::LibraryAlloc(at, kAttributes);
  if (base == 0) return 0;
  guest::WriteBytes(base + o_strings, e.strings.data(), e.strings.size());
  auto text = [&](u32 offset) { return offset == kNone ? 0u : base + o_strings + offset; };

  EffectHeader* h = guest::View<EffectHeader>(base);
  h->kind = kEffectKind;
  h->refCount = 1;
  h->device = device;
  h->pool = pool;
  h->techniqueTable = base + o_ttable;
  h->techniqueCount = techniques;
  h->stateBlock = base + o_block;
  h->localParameters = base + o_lparams;
  h->localData = base + o_data;
  h->localDirty = base + o_ldirty;
  h->localNames = base + o_lnames;
  h->localTypeWords = base + o_ltypes;
  h->parameterHandles = base + o_handles;
  h->parameterCount = param_count;
  h->parameterNames = base + o_pnames;
  h->stateParameters = base + o_stateparams;
  h->floatDirtyBlock = base + o_fdirty;
  h->secondDirtyBlock = base + o_sdirty;
  h->keep = 0;
  h->localCount = local_count;
  h->blockSize = at;

  EffectStateBlock* block = EffectStateBlockAt(base + o_block);
  block->device = device;
  block->effect = base;
  block->setRenderState = guest::FunctionAddress(&EffectSetRenderState);
  block->setSamplerState = guest::FunctionAddress(&EffectSetSamplerState);
  block->applyRenderState = guest::FunctionAddress(&EffectApplyRenderState);
  block->applySamplerState = guest::FunctionAddress(&EffectApplySamplerState);

  // Parameters: local ones in their own table, shared ones through the pool.
  u32 local = 0, unit = 0;
  for (u32 i = 0; i < param_count; ++i) {
    const Parameter& p = e.parameters[i];
    const std::string name(e.strings.c_str() + p.name);
    guest::Store32(h->parameterNames + 4 * i, text(p.name));
    u32 index = 0, flag = 0;
    if (p.shared && pool != 0) {
      const s32 shared = PoolIndex(pool, name, p, text(p.name));
      if (shared < 0) {
        zix::GfxLog().error("Effect_CreateFromMemory: the pool cannot take shared parameter \"{}\"", name);
        sysapi::LibraryFree(base, kAttributes);
        return 0;
      }
      index = static_cast<u32>(shared);
    } else {
      index = local++;
      flag = 1;
      auto* rec = guest::View<EffectParameterRecord>(h->localParameters + 8 * index);
      rec->registerIndex = static_cast<u16>(p.reg == kNone ? kNoRegister : p.reg);
      rec->dataUnit = static_cast<u16>(unit);
      rec->wordCount = static_cast<u16>(p.words);
      unit += (p.words + 3) / 4;
      guest::Store32(h->localNames + 4 * index, text(p.name));
      guest::Store32(h->localTypeWords + 4 * index, TypeWord(p));
    }
    guest::Store32(h->parameterHandles + 4 * i, index << 18 | (index / 8) << 4 | (index % 8) << 1 | flag);
  }

  // Techniques and passes; each assignment gets a state parameter and a data unit for its value.
  u32 record = base + o_trecords, pass_at = base + o_passes, shader_at = base + o_shaders;
  u32 stateparam = 0;
  for (u32 t = 0; t < techniques; ++t) {
    const Technique& technique = e.techniques[t];
    guest::Store32(h->techniqueTable + 4 * t, record);
    auto* tr = guest::View<EffectTechniqueRecord>(record);
    tr->name = text(technique.name);
    tr->passCount = static_cast<u32>(technique.passes.size());
    u32 samplers = 0;
    for (u32 i = 0; i < technique.passes.size(); ++i) {
      const Pass& pass = technique.passes[i];
      guest::Store32(record + 16 + 4 * i, pass_at);
      auto* pr = guest::View<EffectPassRecord>(pass_at);
      auto* sr = guest::View<EffectShaderRecord>(shader_at);
      sr->vertexProgram = text(pass.vertex);
      sr->pixelProgram = text(pass.pixel);
      pr->shaderRecord = shader_at;
      pr->name = text(pass.name);
      for (u32 list = 0; list < 2; ++list) {
        pr->assignments[list] = base + o_assign + 8 * stateparam;
        u32 count = 0;
        for (const Assignment& a : pass.assignments) {
          if (a.kind != list) continue;
          auto* sp = guest::View<EffectStateParameter>(base + o_stateparams + 8 * stateparam);
          auto* as = guest::View<EffectAssignment>(base + o_assign + 8 * stateparam);
          const u32 value_unit = local_units + stateparam;
          const u32 value_at = base + o_data + 16 * value_unit;
          if (list == 0) {
            sp->setter = block->setRenderState;
            sp->argument = a.state;
            guest::StoreF32(value_at, static_cast<f32>(a.value));
            const u32 v = a.state / 4;
            pr->renderStateMask[v / 64] = pr->renderStateMask[v / 64] | (1ull << (63 - v % 64));
          } else {
            sp->setter = block->setSamplerState;
            sp->argument = a.sampler << 8 | a.state;
            guest::Store32(value_at, a.value);
            const u32 b = (a.sampler % 4) * 32 + a.state / 4;
            auto& word = pr->samplerMasks[a.sampler / 4][b / 64];
            word = word | (1ull << (63 - b % 64));
            samplers = std::max(samplers, a.sampler + 1);
          }
          as->parameterOffset = 8 * stateparam;
          as->source = value_unit;
          ++stateparam;
          ++count;
        }
        pr->assignmentCounts[list] = count;
      }
      pass_at += sizeof(EffectPassRecord);
      shader_at += 8;
    }
    tr->samplerCount = samplers;
    record += 16 + 4 * static_cast<u32>(technique.passes.size());
  }
  return base;
}

// Writes parameter `index` of a table to the device when its dirty flag is set, and clears it.
void CommitParameter(u32 device, u32 records, u32 data, u32 dirty, u32 index) {
  const u32 byte = dirty + index / 8;
  const u8 flag = static_cast<u8>(1u << (index % 8));
  if ((guest::Load8(byte) & flag) == 0) return;
  guest::Store8(byte, guest::Load8(byte) & static_cast<u8>(~flag));
  const auto* rec = guest::View<EffectParameterRecord>(records + 8 * index);
  if (rec->registerIndex == kNoRegister) return;
  const u32 reg = rec->registerIndex & 0x7FFF;
  const u32 units = (rec->wordCount + 3u) / 4u;
  const u32 source = data + 16 * rec->dataUnit;
  if (rec->registerIndex & kPixelRegisterBit) {
    graphics::GfxDevice::SetPixelFloatConstants(device, reg, source, units, graphics::FloatConstantDirtyMask(reg, units));
  } else {
    graphics::GfxDevice::SetVertexFloatConstants(device, reg, source, units, graphics::FloatConstantDirtyMask(reg, units));
  }
}

}  // namespace

u32 EffectDirtyFlagTableAddress() { return EffectDirtyFlagTable.address(); }
u32 EffectRenderStateTableAddress() { return EffectRenderStateTable.address(); }
u32 EffectSamplerStateTableAddress() { return EffectSamplerStateTable.address(); }
u32 EffectKeepWordAddress() { return EffectKeepWord.address(); }

u32 EffectPool_Create(u32 out_pool) {
  if (out_pool == 0) return kInvalidCall;
  guest::Store32(out_pool, 0);
  const u32 pool = sysapi::LibraryAlloc(sizeof(EffectPoolHeader), kAttributes);
  const u32 parameters = sysapi::LibraryAlloc(8 * kPoolParameters, kAttributes);
  const u32 data = sysapi::LibraryAlloc(16 * kPoolDataUnits, kAttributes);
  const u32 dirty = sysapi::LibraryAlloc(kPoolParameters / 8, kAttributes);
  const u32 names = sysapi::LibraryAlloc(4 * kPoolParameters, kAttributes);
  const u32 types = sysapi::LibraryAlloc(4 * kPoolParameters, kAttributes);
  if (pool == 0 || parameters == 0 || data == 0 || dirty == 0 || names == 0 || types == 0) {
    for (u32 a : {pool, parameters, data, dirty, names, types}) {
      if (a != 0) sysapi::LibraryFree(a, kAttributes);
    }
    return kOutOfMemory;
  }
  EffectPoolHeader* h = guest::View<EffectPoolHeader>(pool);
  h->kind = kPoolKind;
  h->refCount = 1;
  h->parameters = parameters;
  h->data = data;
  h->dirty = dirty;
  h->names = names;
  h->typeWords = types;
  h->count = kFirstPoolParameter;
  {
    std::lock_guard lock(g_mutex);
    Live().insert(pool);
  }
  guest::Store32(out_pool, pool);
  return 0;
}

void EffectPool_Release(u32 pool) {
  if (!IsLive(pool, kPoolKind)) {
    zix::GfxLog().error("EffectPool_Release: {:#010x} is not a live pool", pool);
    return;
  }
  EffectPoolHeader* h = guest::View<EffectPoolHeader>(pool);
  h->refCount = h->refCount - 1;
  if (h->refCount != 0) return;
  for (u32 i = kFirstPoolParameter; i < h->count; ++i) {
    sysapi::LibraryFree(guest::Load32(h->names + 4 * i), kAttributes);
  }
  for (u32 a : {u32{h->parameters}, u32{h->data}, u32{h->dirty}, u32{h->names}, u32{h->typeWords}}) {
    sysapi::LibraryFree(a, kAttributes);
  }
  h->kind = 0;
  {
    std::lock_guard lock(g_mutex);
    Live().erase(pool);
  }
  sysapi::LibraryFree(pool, kAttributes);
}

u32 Effect_CreateFromMemory(u32 device, u32 data, u32 size, u32 pool, u32 out_effect) {
  if (out_effect == 0) return kInvalidCall;
  guest::Store32(out_effect, 0);
  if (pool != 0 && !IsLive(pool, kPoolKind)) {
    zix::GfxLog().error("Effect_CreateFromMemory: {:#010x} is not a live pool", pool);
    return kInvalidCall;
  }
  if ((data == 0 && size != 0) || !guest::RangeFits(data, size)) {
    zix::GfxLog().error("Effect_CreateFromMemory: data {:#010x} of {} bytes is not in console memory", data, size);
    return kInvalidCall;
  }
  std::vector<u8> bytes(size);
  if (size != 0) guest::ReadBytes(data, bytes.data(), size);
  static const u8 kMagic[4] = {'Q', 'F', 'X', '1'};
  // Data too short to tell is taken as a cut of our own header and refused.
  const bool ours = size == 0 || std::memcmp(bytes.data(), kMagic, std::min<u32>(size, 4)) == 0;
  Parsed parsed;
  if (ours) {
    std::string error;
    if (!Parse(bytes, &parsed, &error)) {
      zix::GfxLog().error("Effect_CreateFromMemory: effect data at {:#010x} ({} bytes) refused: {}", data, size, error);
      return kInvalidData;
    }
  } else {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
      zix::GfxLog().warn("Effect_CreateFromMemory: effect data of another format; using the default effect");
    }
    parsed = DefaultEffect();
  }
  const u32 effect = Build(device, pool, parsed);
  if (effect == 0) return kOutOfMemory;
  if (pool != 0) {
    auto* p = guest::View<EffectPoolHeader>(pool);
    p->refCount = p->refCount + 1;
  }
  {
    std::lock_guard lock(g_mutex);
    Live().insert(effect);
  }
  guest::Store32(out_effect, effect);
  return 0;
}

u32 Effect_Release(u32 effect) {
  if (!IsLive(effect, kEffectKind)) {
    zix::GfxLog().error("Effect_Release: {:#010x} is not a live effect", effect);
    return 0;
  }
  EffectHeader* h = guest::View<EffectHeader>(effect);
  const u32 refs = h->refCount - 1;
  h->refCount = refs;
  if (refs != 0) return refs;
  const u32 pool = h->pool;
  h->kind = 0;
  {
    std::lock_guard lock(g_mutex);
    Live().erase(effect);
  }
  sysapi::LibraryFree(effect, kAttributes);
  if (pool != 0) EffectPool_Release(pool);
  return 0;
}

void Effect_Commit(u32 effect) {
  if (!IsLive(effect, kEffectKind)) {
    zix::GfxLog().error("Effect_Commit: {:#010x} is not a live effect", effect);
    return;
  }
  EffectHeader* h = guest::View<EffectHeader>(effect);
  const u32 device = h->device;
  for (u32 i = 0; i < h->localCount; ++i) CommitParameter(device, h->localParameters, h->localData, h->localDirty, i);
  if (h->pool != 0) {
    const EffectPoolHeader* p = guest::View<EffectPoolHeader>(h->pool);
    for (u32 i = 0; i < h->parameterCount; ++i) {
      const u32 handle = guest::Load32(h->parameterHandles + 4 * i);
      if ((handle & 1) == 0 && (handle >> 18) < p->count) {
        CommitParameter(device, p->parameters, p->data, p->dirty, handle >> 18);
      }
    }
  }
  const u32 block = h->stateBlock;
  if (h->dirtyState & 1) {
    for (u32 w = 0; w < 2; ++w) {
      const u64 mask = h->renderStateDirty[w];
      for (u32 bit = 0; bit < 64; ++bit) {
        if ((mask >> (63 - bit) & 1) == 0) continue;
        const u32 v = w * 64 + bit;
        const u32 entry = EffectRenderStateTable.address() + 8 * v;
        guest::Call<void>(guest::Load32(block + 64 + guest::Load32(entry)), block, guest::Load32(entry + 4));
      }
      h->renderStateDirty[w] = 0;
    }
  }
  if (h->dirtyState & 2) {
    const u32 technique = h->currentTechnique;
    const u32 samplers = technique != 0 ? guest::Load32(technique + 8) : kEffectSamplers;
    for (u32 k = 0; k < 8 && k * 4 < samplers; ++k) {
      for (u32 w = 0; w < 2; ++w) {
        const u64 mask = h->samplerStateDirty[k][w];
        for (u32 bit = 0; bit < 64; ++bit) {
          if ((mask >> (63 - bit) & 1) == 0) continue;
          const u32 b = w * 64 + bit, v = b % 32;
          if (v >= 16) continue;
          const u32 entry = EffectSamplerStateTable.address() + 8 * v;
          guest::Call<void>(guest::Load32(block + 64 + guest::Load32(entry)), block, 4 * k + b / 32,
                            guest::Load32(entry + 4));
        }
      }
    }
    for (auto& pair : h->samplerStateDirty) pair[0] = pair[1] = 0;
  }
  h->dirtyState = h->dirtyState & ~3u;
}

void Effect_SetPassShaders(u32 state_block, u32 shader_record) {
  if (state_block == 0 || shader_record == 0) return;
  const EffectStateBlock* b = EffectStateBlockAt(state_block);
  const auto* s = guest::View<EffectShaderRecord>(shader_record);
  graphics::GfxDevice::SetVertexShader(b->device, s->vertexProgram);
  graphics::GfxDevice::SetPixelShader(b->device, s->pixelProgram);
}

}  // namespace console::gfxutil
