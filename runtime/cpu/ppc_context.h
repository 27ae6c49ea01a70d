// The console processor's register context, one per console thread.
#pragma once

#include <cstdint>

#include "runtime/base/types.h"

namespace zix {

// A 128-bit vector register. Lanes are kept in host order; lane 0 is the console's element 0.
union PPCVRegister {
  u8 bytes[16];
  u16 halves[8];
  u32 words[4];
  u64 dwords[2];
  float floats[4];
};

struct PPCContext {
  u64 r[32]{};          // general registers; r1 is the stack pointer, r13 the thread pointer
  double f[32]{};       // floating-point registers
  PPCVRegister v[128]{};  // vector registers
  u64 lr = 0;
  u64 ctr = 0;  // indirect calls leave their target here, as bctrl did
  u32 cr = 0;
  u32 xer = 0;
  u32 fpscr = 0;

  // Set by the stand-in kernel for the thread this context belongs to.
  u32 thread_id = 0;
  void* kernel_thread = nullptr;
};

// Every registered game function is reached through an entry of this shape: the thread's context
// and the host address of console address 0.
using PPCFunc = void(PPCContext& ctx, u8* base);

}  // namespace zix
