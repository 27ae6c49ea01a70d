// What the renderer knows of the television picture: the display record (output size, refresh
// rate and the per-rate timing values the game's frame step comes from), the video-mode record
// that picks the back-buffer mode and the hardware scaler, and the mode table.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Seventeen words, filled at start-up and changed later by the refresh-rate operations.
struct DisplayRecord {
  /*0x00*/ be<u32> outputFlags;
  /*0x04*/ be<u32> aspectSelector;  // 1: views use the wide projection aspect
  /*0x08*/ be<u32> refreshRate;     // Hz: 60, 50, 30 or 25
  /*0x0C*/ be<u32> fullRateLock;    // non-zero: RestoreFullRefreshRate does nothing
  /*0x10*/ be<u32> word4;
  /*0x14*/ be<u32> standard43;      // non-zero: true 4:3 back buffers on a 4:3 set
  /*0x18*/ be<u32> word6;
  /*0x1C*/ be<f32> timingA;
  /*0x20*/ be<f32> frameStep;       // seconds per frame
  /*0x24*/ be<f32> rateOverStep;    // the rate constant divided by the frame step
  /*0x28*/ be<u32> msPerFrame;
  /*0x2C*/ be<f32> outputScale;     // 1.0, or 0.0 for output flags 4
  /*0x30*/ be<u32> halfHeight;
  /*0x34*/ be<u32> outputWidth;
  /*0x38*/ be<u32> outputHeight;
  /*0x3C*/ be<f32> frameFactor;     // per-frame steps given for 60 Hz are scaled by it
  /*0x40*/ be<f32> durationScale;   // durations given in 60 Hz frames are scaled by it
};
GUEST_OFFSET(DisplayRecord, refreshRate, 0x08);
GUEST_OFFSET(DisplayRecord, frameStep, 0x20);
GUEST_OFFSET(DisplayRecord, frameFactor, 0x3C);
GUEST_SIZE(DisplayRecord, 68);

extern guest::Global<DisplayRecord> DisplayRecordData;
// 1 once InitDisplayRecord has run.
extern guest::Global<be<u32>> DisplayRecordInitialised;

// The back-buffer mode: an index into the mode table, the size shown and the 50 Hz flag.
struct DisplayModeRecord {
  /*0x00*/ be<u32> modeIndex;
  /*0x04*/ be<u32> width;
  /*0x08*/ be<u32> height;
  /*0x0C*/ be<u32> pal50;
};
GUEST_SIZE(DisplayModeRecord, 16);

struct ModeSize {
  /*0x00*/ be<u32> width;
  /*0x04*/ be<u32> height;
};
GUEST_SIZE(ModeSize, 8);

inline constexpr u32 kModeCount = 6;
inline constexpr u32 kHighDefinitionMode = 5;
extern guest::Constant<ModeSize[kModeCount]> ModeTable;
// The mode table's entry, or null for an index beyond it.
const ModeSize* ModeTableEntry(u32 mode);

// The seven scaler words: source rectangle, scaled output size, filter.
struct ScalerParameters {
  /*0x00*/ be<u32> left;
  /*0x04*/ be<u32> top;
  /*0x08*/ be<u32> right;
  /*0x0C*/ be<u32> bottom;
  /*0x10*/ be<u32> outputWidth;
  /*0x14*/ be<u32> outputHeight;
  /*0x18*/ be<u32> filter;
};
GUEST_SIZE(ScalerParameters, 28);

// Display set-up from the start-up's eight-word video mode record.
void InitDisplayRecord(u32 source);
void SetDisplayRefreshRate(u32 rate);
void HalveRefreshRate();
void RestoreFullRefreshRate();
void SetOutputSize(u32 flags);

// Fills the video-mode record from the console's video mode.
void QueryVideoMode(u32 record);
// The same from a console video mode record (console::sysapi::VideoMode) at `videoMode`.
void FillDisplayModeRecord(u32 record, u32 videoMode);
void BuildScalerParameters(u32 record, u32 scaler);

// Where the target surfaces go in EDRAM for a back buffer of this size and format.
struct TargetSurfaceLayout {
  u32 tilesAcross;
  u32 paddedWidth;
  u32 paddedHeight;
  u32 bytesPerSample;
  u32 colourTiles;  // EDRAM tiles of the colour surface: the depth surface starts there
};
TargetSurfaceLayout ComputeTargetSurfaceLayout(u32 width, u32 height, u32 format);

}  // namespace game
