// The lightweight effect framework of the graphics utility library: parameter pools, effects
// created from compiled-effect data, commit of changed parameters and states, pass shaders.
//
// Compiled-effect data (this framework's own format; big-endian words):
//   header (32 bytes): "QFX1", technique count, parameter count, strings offset, strings size,
//     techniques offset, parameters offset, 0
//   parameter (32 bytes): name, class, type, rows, columns, register (0xFFFFFFFF none; bit 15
//     set: a pixel register), size in 4-byte words, flags (bit 0: shared through the pool)
//   technique (12 bytes): name, pass count, passes offset
//   pass (24 bytes): name, vertex program name, pixel program name, assignment count,
//     assignments offset, 0
//   assignment (16 bytes): kind (0 render state, 1 sampler state), sampler, state, value
// Names are offsets into the strings, each ending in a NUL inside them. Every count, offset and
// name is checked against the data's size; data that is not of this format (a console blob)
// gives the default effect: technique "Default" (one pass, no parameters), then the techniques of
// the host effect manifest (host_effect_manifest.h) with their program names.
//
// The effect in console memory is one block laid out as the pass and parameter operations walk
// it; EffectHeader gives every field's place.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::gfxutil {

inline constexpr u32 kEffectMagic = 0x51465831;  // "QFX1"
inline constexpr u32 kEffectKind = 0x45464658;
inline constexpr u32 kPoolKind = 0x45465050;
inline constexpr u32 kNoRegister = 0xFFFF;
inline constexpr u32 kPixelRegisterBit = 0x8000;
inline constexpr u32 kMaxTechniques = 64;
inline constexpr u32 kMaxPasses = 16;
inline constexpr u32 kMaxParameters = 256;
inline constexpr u32 kMaxAssignments = 256;
inline constexpr u32 kMaxParameterWords = 4096;
inline constexpr u32 kEffectSamplers = 32;
inline constexpr u32 kPoolParameters = 256;
inline constexpr u32 kPoolDataUnits = 4096;

// Handles: technique (index << 18) | 0x3FFFC; parameter: bit 0 local, bits 1-3 dirty-flag bit,
// bits 4-17 dirty byte, bits 18-31 index.
inline constexpr u32 TechniqueHandle(u32 index) { return (index << 18) | 0x3FFFC; }

// 8 bytes per parameter.
struct EffectParameterRecord {
  /*0x0*/ guest::be<u16> registerIndex;  // kNoRegister, or register | kPixelRegisterBit for pixel ones
  /*0x2*/ guest::be<u16> dataUnit;       // the value is at data + 16 x dataUnit
  /*0x4*/ guest::be<u16> wordCount;      // size in 4-byte words
  /*0x6*/ guest::be<u16> pad_6;
};
GUEST_SIZE(EffectParameterRecord, 8);

// A state-assignment target: the setter routine (state block, value, argument) and its argument
// (the render state, or sampler << 8 | sampler state).
struct EffectStateParameter {
  /*0x0*/ guest::be<u32> setter;
  /*0x4*/ guest::be<u32> argument;
};
GUEST_SIZE(EffectStateParameter, 8);

// Two words: the offset of the state parameter from the effect's state-parameter table, and the
// source: bit 31 set for shared data, the low bits the 16-byte unit of the value. List 0 (render
// states) keeps its values as four floats (the caller converts them to integers); list 1
// (sampler states) as integer words.
struct EffectAssignment {
  /*0x0*/ guest::be<u32> parameterOffset;
  /*0x4*/ guest::be<u32> source;
};
GUEST_SIZE(EffectAssignment, 8);

// {vertex program, pixel program}: console addresses of their name texts.
struct EffectShaderRecord {
  /*0x0*/ guest::be<u32> vertexProgram;
  /*0x4*/ guest::be<u32> pixelProgram;
};
GUEST_SIZE(EffectShaderRecord, 8);

struct EffectPassRecord {
  /*0x00*/ guest::be<u32> shaderRecord;
  /*0x04*/ guest::be<u32> name;
  /*0x08*/ guest::be<u32> assignments[2];      // lists 0 (render states) and 1 (sampler states)
  /*0x10*/ guest::be<u32> assignmentCounts[2];
  /*0x18*/ guest::be<u64> renderStateMask[2];  // bit 63 - (v % 64) of word v / 64: state 4v
  /*0x28*/ guest::be<u64> samplerMasks[8][2];  // pair k: samplers 4k..4k+3, 32 bits each, state 4 x bit
};
GUEST_OFFSET(EffectPassRecord, renderStateMask, 0x18);
GUEST_OFFSET(EffectPassRecord, samplerMasks, 0x28);
GUEST_SIZE(EffectPassRecord, 0xA8);

// Technique record: name, pass count, sampler count, 0, then the pass record addresses (word 4
// on, one per pass).
struct EffectTechniqueRecord {
  /*0x00*/ guest::be<u32> name;
  /*0x04*/ guest::be<u32> passCount;
  /*0x08*/ guest::be<u32> samplerCount;
  /*0x0C*/ guest::be<u32> pad_0C;
  /*0x10*/ guest::be<u32> passes[1];
};
GUEST_OFFSET(EffectTechniqueRecord, passes, 0x10);

// The state block: the device, the setter routines (from +0x40) and the state values they keep.
struct EffectStateBlock {
  /*0x000*/ guest::be<u32> device;
  /*0x004*/ guest::be<u32> effect;
  /*0x008*/ u8 pad_008[0x38];
  /*0x040*/ guest::be<u32> setRenderState;     // (block, value, render state)
  /*0x044*/ guest::be<u32> setSamplerState;    // (block, value, sampler << 8 | state)
  /*0x048*/ guest::be<u32> applyRenderState;   // (block, render state)
  /*0x04C*/ guest::be<u32> applySamplerState;  // (block, sampler, sampler state)
  /*0x050*/ guest::be<u32> renderValues[128];  // by render state / 4
  /*0x250*/ guest::be<u32> samplerValues[kEffectSamplers][16];  // by sampler state / 4
};
GUEST_OFFSET(EffectStateBlock, setRenderState, 0x40);
GUEST_OFFSET(EffectStateBlock, renderValues, 0x50);
GUEST_OFFSET(EffectStateBlock, samplerValues, 0x250);
GUEST_SIZE(EffectStateBlock, 0xA50);

struct EffectHeader {
  /*0x000*/ guest::be<u32> kind;
  /*0x004*/ guest::be<u32> refCount;
  /*0x008*/ guest::be<u32> device;
  /*0x00C*/ guest::be<u32> pool;
  /*0x010*/ guest::be<u32> techniqueTable;  // technique record addresses
  /*0x014*/ guest::be<u32> techniqueCount;
  /*0x018*/ guest::be<u32> currentTechnique;
  /*0x01C*/ guest::be<u32> currentTechniqueHandle;
  /*0x020*/ guest::be<u32> currentPass;
  /*0x024*/ guest::be<u32> previousPass;
  /*0x028*/ guest::be<u32> passShaderRecord;
  /*0x02C*/ guest::be<u32> dirtyState;  // bit 0 render states, bit 1 sampler states waiting
  /*0x030*/ guest::be<u64> renderStateDirty[2];
  /*0x040*/ guest::be<u64> samplerStateDirty[8][2];
  /*0x0C0*/ guest::be<u32> stateBlock;
  /*0x0C4*/ guest::be<u32> localParameters;   // EffectParameterRecord per parameter
  /*0x0C8*/ guest::be<u32> localData;         // 16-byte units
  /*0x0CC*/ guest::be<u32> localDirty;        // dirty bytes, one bit per local parameter
  /*0x0D0*/ guest::be<u32> localNames;        // name text address per local parameter
  /*0x0D4*/ guest::be<u32> localTypeWords;    // type word per local parameter
  /*0x0D8*/ guest::be<u32> parameterHandles;  // handle per parameter, in file order
  /*0x0DC*/ guest::be<u32> parameterCount;
  /*0x0E0*/ guest::be<u32> parameterNames;    // name text address per parameter, in file order
  /*0x0E4*/ guest::be<u32> stateParameters;   // EffectStateParameter table
  /*0x0E8*/ guest::be<u32> floatDirtyBlock;   // 128 bytes
  /*0x0EC*/ guest::be<u32> secondDirtyBlock;  // 128 bytes of the second constant area
  /*0x0F0*/ guest::be<u32> keep;              // the effect's own keep word
  /*0x0F4*/ guest::be<u32> annotationCounts;  // 0: none
  /*0x0F8*/ guest::be<u32> localCount;
  /*0x0FC*/ guest::be<u32> blockSize;         // bytes of the whole block
};
GUEST_OFFSET(EffectHeader, techniqueTable, 0x010);
GUEST_OFFSET(EffectHeader, currentTechniqueHandle, 0x01C);
GUEST_OFFSET(EffectHeader, passShaderRecord, 0x028);
GUEST_OFFSET(EffectHeader, dirtyState, 0x02C);
GUEST_OFFSET(EffectHeader, renderStateDirty, 0x030);
GUEST_OFFSET(EffectHeader, samplerStateDirty, 0x040);
GUEST_OFFSET(EffectHeader, stateBlock, 0x0C0);
GUEST_OFFSET(EffectHeader, parameterHandles, 0x0D8);
GUEST_OFFSET(EffectHeader, parameterCount, 0x0DC);
GUEST_OFFSET(EffectHeader, keep, 0x0F0);
GUEST_SIZE(EffectHeader, 0x100);

// The pool: shared parameters by name. Entry 0 of its tables is never handed out: a shared
// parameter's handle carries its index and nothing else, so index 0 would make handle 0, "none".
inline constexpr u32 kFirstPoolParameter = 1;
struct EffectPoolHeader {
  /*0x00*/ guest::be<u32> kind;
  /*0x04*/ guest::be<u32> refCount;
  /*0x08*/ guest::be<u32> parameters;  // EffectParameterRecord x kPoolParameters
  /*0x0C*/ guest::be<u32> data;        // kPoolDataUnits units
  /*0x10*/ guest::be<u32> dirty;       // kPoolParameters / 8 bytes
  /*0x14*/ guest::be<u32> names;       // name text address per parameter (the first effect's copy)
  /*0x18*/ guest::be<u32> typeWords;
  /*0x1C*/ guest::be<u32> count;  // entries in use, entry 0 included
  /*0x20*/ guest::be<u32> unitsUsed;
  /*0x24*/ guest::be<u32> pad_24[3];
};
GUEST_SIZE(EffectPoolHeader, 0x30);

// 0 and the pool at `out_pool`, or a negative status.
u32 EffectPool_Create(u32 out_pool);
void EffectPool_Release(u32 pool);
// 0 and the effect at `out_effect`, or a negative status (`out_effect` holds 0). `size` bounds
// every read of `data`.
u32 Effect_CreateFromMemory(u32 device, u32 data, u32 size, u32 pool, u32 out_effect);
// The new count; at 0 the effect is freed (its pool keeps the shared parameters).
u32 Effect_Release(u32 effect);
// Writes the changed parameters (local and shared) to their registers, then the changed render and
// sampler states, and clears what it sent.
void Effect_Commit(u32 effect);
void Effect_SetPassShaders(u32 state_block, u32 shader_record);

// The framework's tables: the dirty-flag byte per bit number, and the {setter offset, argument}
// entries that the commit of a render state (128) or sampler state (16) walks.
u32 EffectDirtyFlagTableAddress();
u32 EffectRenderStateTableAddress();
u32 EffectSamplerStateTableAddress();
// The framework's global keep word.
u32 EffectKeepWordAddress();

}  // namespace console::gfxutil
