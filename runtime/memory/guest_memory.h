// Console memory: one 4 GiB reservation per process, big-endian contents.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "runtime/base/byte_order.h"
#include "runtime/base/types.h"

namespace guest {

namespace detail {
extern u8* g_base;
u8* ReserveAddressSpace();
}  // namespace detail

// Host address of console address 0. The space is reserved on first use.
inline u8* Base() {
  u8* base = detail::g_base;
  return base != nullptr ? base : detail::ReserveAddressSpace();
}

// Host pointer for a console address. The caller knows the address holds a T.
template <typename T>
inline T* View(u32 address) {
  return reinterpret_cast<T*>(Base() + address);
}

inline u8* HostAddress(u32 address) { return Base() + address; }

// Console address of a host pointer into console memory.
u32 AddressOf(const void* host);
bool IsConsolePointer(const void* host);

inline u8 Load8(u32 a) { return *HostAddress(a); }
inline u16 Load16(u32 a) { return LoadBigEndian<u16>(HostAddress(a)); }
inline u32 Load32(u32 a) { return LoadBigEndian<u32>(HostAddress(a)); }
inline u64 Load64(u32 a) { return LoadBigEndian<u64>(HostAddress(a)); }
inline f32 LoadF32(u32 a) { return LoadBigEndian<f32>(HostAddress(a)); }
inline f64 LoadF64(u32 a) { return LoadBigEndian<f64>(HostAddress(a)); }
inline void Store8(u32 a, u8 v) { *HostAddress(a) = v; }
inline void Store16(u32 a, u16 v) { StoreBigEndian(HostAddress(a), v); }
inline void Store32(u32 a, u32 v) { StoreBigEndian(HostAddress(a), v); }
inline void Store64(u32 a, u64 v) { StoreBigEndian(HostAddress(a), v); }
inline void StoreF32(u32 a, f32 v) { StoreBigEndian(HostAddress(a), v); }
inline void StoreF64(u32 a, f64 v) { StoreBigEndian(HostAddress(a), v); }

// Bounded copies between host and console memory. The console range [address, address + size)
// must not pass the end of the address space; these check that and return false instead of
// touching memory outside it.
bool ReadBytes(u32 address, void* out, u64 size);
bool WriteBytes(u32 address, const void* data, u64 size);

// True when [address, address + size) lies inside the 4 GiB space (without wrapping).
inline bool RangeFits(u32 address, u64 size) { return static_cast<u64>(address) + size <= 0x1'0000'0000ull; }

// Clears all of console memory back to zeros (test fixtures) and runs the reset hooks, so the
// allocators and per-thread state built on the old contents start again. Not for a running title.
void ResetMemory();

namespace detail {
extern std::atomic<u64> g_generation;
}  // namespace detail

// Bumped by every ResetMemory: per-thread state compares it to notice that its memory was reset.
// Inline: every lock and allocation asks.
inline u64 MemoryGeneration() { return detail::g_generation.load(); }

// Services that carve console memory register a hook to forget their allocations on reset.
void AddResetHook(std::function<void()> hook);

}  // namespace guest
