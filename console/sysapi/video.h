// The console system API's video mode: what the display connected to the console shows.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

inline constexpr u32 kVideoStandardNtscM = 1;
inline constexpr u32 kVideoStandardNtscJ = 2;
inline constexpr u32 kVideoStandardPal = 3;

struct VideoMode {
  /*0x00*/ be<u32> displayWidth;
  /*0x04*/ be<u32> displayHeight;
  /*0x08*/ be<u32> isInterlaced;
  /*0x0C*/ be<u32> isWideScreen;
  /*0x10*/ be<u32> isHiDef;
  /*0x14*/ be<f32> refreshRate;
  /*0x18*/ be<u32> videoStandard;
  /*0x1C*/ u8 pad_01C[20];
};
GUEST_SIZE(VideoMode, 0x30);

// Fills the record at `out`: the stand-in's display is 1280x720, progressive, wide, high
// definition, 60 Hz, NTSC.
void XGetVideoMode(u32 out);

}  // namespace console::sysapi
