// Maths routines that step by explicit fused multiply-adds (std::fma) are built twice, with and
// without the CPU's fused multiply-add instruction, and the copy to run is picked once at load time
// from what the CPU offers. The instruction and the library call both round each step once, so the
// two copies give the same bits (a NaN stays a NaN, its sign following the operand order, on which
// the library's own paths differ as well); the instruction only spares a call (and the register
// spills around it) per step. Contraction stays off in both (-ffp-contract=off): only an
// explicit std::fma fuses.
#pragma once

//
// Sanitizer builds take the default copy alone: the picking routine runs while the program is
// being loaded, before a sanitizer's runtime is up, and instrumented it faults.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORLAN_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORLAN_SANITIZED_BUILD 1
#endif
#endif

#if defined(__x86_64__) && defined(__linux__) && !defined(QUORLAN_SANITIZED_BUILD)
#define QUORLAN_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define QUORLAN_FMA_CLONES
#endif
