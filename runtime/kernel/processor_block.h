// The per-thread block in console memory that r13 points at: the thread's processor block, its TLS
// slots and the engine's per-thread values. One block per console or adopted thread, zeroed when the
// thread gets it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace zix::kernel {

inline constexpr u32 kTlsSlotCount = 64;
// Room for the game's per-thread engine values (device and render-context overrides, the current
// engine worker, ...), which the game lays out itself.
inline constexpr u32 kEngineThreadBlockSize = 0x100;

struct ProcessorBlock {
  /*0x000*/ be<u32> tls_slots;     // console address of `tls` below
  /*0x004*/ be<u32> engine_block;  // console address of `engine` below
  /*0x008*/ be<u32> thread_id;
  /*0x00C*/ be<u32> processor;     // the hardware thread (0..5) the thread was given
  /*0x010*/ u8 pad_10[0x70];
  /*0x080*/ be<u32> tls[kTlsSlotCount];
  /*0x180*/ u8 engine[kEngineThreadBlockSize];
};
GUEST_OFFSET(ProcessorBlock, tls, 0x80);
GUEST_OFFSET(ProcessorBlock, engine, 0x180);
GUEST_SIZE(ProcessorBlock, 0x280);

// A zeroed block for a thread with id `thread_id`, its inner addresses filled in; 0 when the range
// is full.
u32 AllocateProcessorBlock(u32 thread_id);
// Gives a block back. `memory_generation` is the one the block was allocated in: a block from
// before a console-memory reset is already gone.
void FreeProcessorBlock(u32 address, u64 memory_generation);

// The calling thread's processor block and engine block (console addresses). Inline: drawing code
// asks for the engine block several times per command it records.
inline u32 CurrentProcessorBlock() { return CurrentKernelThread().processor_block(); }
inline u32 CurrentEngineThreadBlock() {
  return guest::View<ProcessorBlock>(CurrentProcessorBlock())->engine_block;
}

}  // namespace zix::kernel
