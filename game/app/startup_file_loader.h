// The loader thread: reads the start-up file whole on a thread of its own while the rest of the
// start-up goes on. It waits until the renderer exists, reads the file into one block of the last
// heap and raises its done flag; a start-up object of the render side takes the data over and
// releases it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct StartupFileLoader {
  /*0x00*/ be<u32> data;          // the whole file; 0 until loaded, after release, or when it failed
  /*0x04*/ be<u32> size;          // the file's size in bytes
  /*0x08*/ be<u32> done;          // 1 once the load has finished (also when it failed)
  /*0x0C*/ be<u32> threadHandle;
  /*0x10*/ be<u32> threadId;

  // Clears the record, starts the thread at once and publishes the record.
  static u32 Construct(u32 record);
  // The thread body: waits for the renderer (16 ms polls; none when it exists already), loads the
  // file and sets done. Returns without loading when the engine stop request comes first.
  static u32 Run(u32 record);
  // The done flag as a polling reader must read it: once 1, data and size are complete.
  static u32 IsDone(u32 record);
};
GUEST_SIZE(StartupFileLoader, 0x14);

inline constexpr u32 kStartupFilePollMs = 16;
inline constexpr u32 kStartupFileSectorBytes = 2048;

extern guest::Global<be<u32>> StartupFileLoaderInstance;
extern guest::Constant<char[18]> StartupFilePath;

// Reads the file into a raw block (kind 0) of the last heap, its length the size rounded up to
// whole 2048-byte sectors. A missing file, a size whose rounding wraps or a failed allocation or
// read is logged with the path and leaves data 0 and size 0.
void LoadStartupFile(u32 record);
// Unpublishes the record and frees its data, if any; the record itself is the caller's to free.
void ReleaseStartupFile(u32 record);

}  // namespace game
