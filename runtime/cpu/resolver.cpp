#include "runtime/cpu/resolver.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "runtime/memory/memory_map.h"

namespace zix {

namespace {

// A contiguous window of 4-byte-aligned addresses indexed directly.
struct DenseWindow {
  u32 base = 0;
  std::vector<PPCFunc*> entries;

  PPCFunc* Find(u32 address) const {
    const u32 offset = address - base;
    if (address < base || (offset & 3) != 0) return nullptr;
    const u32 index = offset / 4;
    return index < entries.size() ? entries[index] : nullptr;
  }
};

struct Resolver {
  const PPCFuncMapping* table = nullptr;
  DenseWindow code;
  DenseWindow automatic;
  std::vector<PPCFuncMapping> others;  // ascending
};

// Swapped whole, so a reader never sees a half-built resolver. Old resolvers are kept alive: a
// thread may still be reading one (tables are installed once per run, a few times per test run).
std::atomic<Resolver*> g_resolver{nullptr};

void Fill(DenseWindow& window, u32 base, u32 size, const PPCFuncMapping* table) {
  window.base = base;
  u32 highest = base;
  for (const PPCFuncMapping* m = table; m->guest != 0 || m->host != nullptr; ++m) {
    const u64 a = m->guest;
    if (a >= base && a < static_cast<u64>(base) + size && (a & 3) == 0) highest = std::max(highest, static_cast<u32>(a));
  }
  window.entries.assign((highest - base) / 4 + 1, nullptr);
}

}  // namespace

void InstallFunctionTable(const PPCFuncMapping* table, u32 code_base, u32 code_size) {
  auto resolver = std::make_unique<Resolver>();
  resolver->table = table;
  const u32 auto_size = guest::map::kAutoFunctionEnd - guest::map::kAutoFunctionBase;
  Fill(resolver->code, code_base, code_size, table);
  Fill(resolver->automatic, guest::map::kAutoFunctionBase, auto_size, table);
  for (const PPCFuncMapping* m = table; m->guest != 0 || m->host != nullptr; ++m) {
    const u32 a = static_cast<u32>(m->guest);
    if (a >= code_base && a - code_base < code_size && (a & 3) == 0) {
      resolver->code.entries[(a - code_base) / 4] = m->host;
    } else if (a >= guest::map::kAutoFunctionBase && a < guest::map::kAutoFunctionEnd && (a & 3) == 0) {
      resolver->automatic.entries[(a - guest::map::kAutoFunctionBase) / 4] = m->host;
    } else {
      resolver->others.push_back(*m);
    }
  }
  std::sort(resolver->others.begin(), resolver->others.end(),
            [](const PPCFuncMapping& x, const PPCFuncMapping& y) { return x.guest < y.guest; });
  g_resolver.store(resolver.release(), std::memory_order_release);
}

const PPCFuncMapping* InstalledFunctionTable() {
  const Resolver* r = g_resolver.load(std::memory_order_acquire);
  return r == nullptr ? nullptr : r->table;
}

PPCFunc* ResolveIndirectFunction(u32 address) {
  const Resolver* r = g_resolver.load(std::memory_order_acquire);
  if (r == nullptr) return nullptr;
  if (PPCFunc* f = r->code.Find(address)) return f;
  if (PPCFunc* f = r->automatic.Find(address)) return f;
  auto it = std::lower_bound(r->others.begin(), r->others.end(), address,
                             [](const PPCFuncMapping& m, u32 a) { return m.guest < a; });
  return it != r->others.end() && it->guest == address ? it->host : nullptr;
}

}  // namespace zix
