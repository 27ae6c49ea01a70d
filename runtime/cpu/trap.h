// The handler that translated console code calls at a trap instruction.
#pragma once

#include <cstdint>

#include "runtime/cpu/ppc_context.h"

// `memory_base` is the host address of console address 0; `type` is the trap's code. Logs in the
// "cpu" category and returns; a trap never stops the process.
void ppc_trap(zix::PPCContext& ctx, uint8_t* memory_base, uint16_t type);
