// Effect passes and parameters, run on the render thread while it replays the effect commands:
// select a technique of a named effect, begin one of its passes (shaders first, then the pass's
// state assignments, the state send deferred), end it (the changed states go to the device) and
// write vector parameters with a dirty mark for the next commit.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

// What GetParameterDesc reports of a parameter.
struct EffectParameterDesc {
  /*0x00*/ be<u32> name;  // address of its name text
  /*0x04*/ be<u32> flags;
  /*0x08*/ be<u32> klass;
  /*0x0C*/ be<u32> type;
  /*0x10*/ be<u32> rows;
  /*0x14*/ be<u32> columns;
  /*0x18*/ be<u32> elements;
  /*0x1C*/ be<u32> annotations;
  /*0x20*/ be<u32> registerBits;
  /*0x24*/ be<u32> bytes;
};
GUEST_SIZE(EffectParameterDesc, 40);

struct Effect {
  // The handle of the first technique called `name` (a text), else 0.
  static u32 FindTechnique(u32 effect, u32 name);
  // 1 when the handle names a parameter of the effect (filled), else 0 (`out` cleared).
  static u32 GetParameterDesc(u32 effect, u32 handle, u32 out);
  static void BeginPass(u32 effect, u32 pass);
  static void CommitStates(u32 effect);
};

struct NamedEffect {
  static void BeginPassByName(u32 record, u32 technique, u32 pass, u32 commit);
  static void BeginPassByIndex(u32 record, u32 technique, u32 pass, u32 commit);
  static void EndPass(u32 record);
  // `name` is 16 bytes; `value` four floats.
  static void SetVector(u32 record, u32 name, u32 value);
  // `name` is a text, of which the first 15 characters count.
  static void SetVectorByText(u32 record, u32 name, u32 value);
};

}  // namespace game
