// The game's single handle on the system library's file cache: starts it with a settings record,
// stops and restarts it, switches its mode, asks for its statistics and hands it lists. Every
// operation on an inactive object answers kFileCacheInactive.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr s32 kFileCacheInactive = -9999;
// What the veto answers while the game has the cache switched off.
inline constexpr u32 kFileCacheVetoed = 0x800003E8;

// Words 0, 2..5 go to FileCacheInit, word 6 to FileCacheStartStep; word 1 is not passed on.
struct FileCacheSettings {
  /*0x00*/ be<u32> words[7];
};
GUEST_SIZE(FileCacheSettings, 0x1C);

struct FileCacheControl {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ Mutex lock;          // guards Start and Stop
  /*0x28*/ be<u32> active;      // 1 while the cache runs under this object
  /*0x2C*/ be<u32> mode;        // the mode last set (0 or 1)

  // `settings`: 0 for the default record.
  static u32 Construct(u32 control, u32 settings);
  static void Destruct(u32 control);
  static void DeletingDestructor(u32 control, u32 flags);

  static s32 Start(u32 control, u32 settings);
  static s32 Stop(u32 control);
  static s32 SetMode(u32 control, u32 on);
  // Fills the 60-byte statistics record at `statistics`.
  static s32 Query(u32 control, u32 statistics);
  static s32 ApplyList(u32 control, u32 mode, u32 list, u32 count);
};
GUEST_OFFSET(FileCacheControl, active, 0x28);
GUEST_SIZE(FileCacheControl, 0x30);

// The program's file-cache control, 0 when there is none.
extern guest::Global<be<u32>> FileCacheControlInstance;
extern guest::Constant<FileCacheSettings> DefaultFileCacheSettings;
extern guest::ClassTable FileCacheControlTable;

// The veto routine the cache asks: kFileCacheVetoed while the control's mode word is 0, else 0.
u32 FileCacheVeto(u32 context);

// Reads the file at `path` twice, once write-through and once normally, and sets the word at
// `equalOut` to 1 when both reads give the same bytes (0 on any difference or failure). 0, or
// kFileCacheInactive when the control is inactive or `equalOut` is 0.
s32 CompareFileReads(u32 control, u32 path, u32 equalOut);
// Its last step: 1 when the `size` bytes at `first` and `second` are the same, else 0.
u32 SameBytes(u32 first, u32 second, u32 size);

}  // namespace game
