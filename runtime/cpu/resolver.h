// Resolves console addresses to registered host functions, for every indirect call.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/image_info.h"

namespace zix {

// Makes `table` (zero-ended, as in PPCImageInfo) the one that indirect calls resolve through.
// The code range gets a direct index; other addresses are found by binary search.
void InstallFunctionTable(const PPCFuncMapping* table, u32 code_base, u32 code_size);

// The installed table, or null before any was installed.
const PPCFuncMapping* InstalledFunctionTable();

// The host function registered at `address`, or null.
PPCFunc* ResolveIndirectFunction(u32 address);

}  // namespace zix
