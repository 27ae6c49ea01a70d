#include "game/render/display_modes.h"

#include <cstring>

#include "console/sysapi/video.h"
#include "game/render/relaxed_word.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(DisplayRecord, DisplayRecordData, 0x824D77A8);
GUEST_GLOBAL(be<u32>, DisplayRecordInitialised, guest::kDataSegment);

namespace {

// Timing values of one refresh rate. The frame step is one frame in seconds; factors B and C
// scale steps and durations given for 60 Hz; A is the frame in milliseconds.
struct RateConstants {
  be<u32> rate;
  be<f32> timingA;
  be<f32> frameStep;
  be<f32> factorB;
  be<f32> factorC;
};

constexpr RateConstants MakeRate(u32 rate) {
  const f32 hz = static_cast<f32>(rate);
  return {be<u32>(rate), be<f32>(1000.0f / hz), be<f32>(1.0f / hz), be<f32>(60.0f / hz), be<f32>(60.0f / hz)};
}

using RateTable = RateConstants[4];
constexpr u32 kRateCount = 4;

}  // namespace

GUEST_CONST(RateTable, DisplayRateConstants, guest::kDataSegment,
            {MakeRate(60), MakeRate(50), MakeRate(30), MakeRate(25)});
// Divided by the frame step into word 9: 1.0 makes it the frames per second.
GUEST_CONST(be<f32>, DisplayRateConstant, guest::kDataSegment, 1.0f);
// Entries 0, 1 and 5 are the standard-definition and high-definition back buffers the video-mode
// query picks; 2 to 4 are the other output sizes, which no start-up path selects.
GUEST_CONST(ModeSize[kModeCount], ModeTable, guest::kDataSegment,
            {{be<u32>(640u), be<u32>(480u)},
             {be<u32>(640u), be<u32>(576u)},
             {be<u32>(720u), be<u32>(480u)},
             {be<u32>(720u), be<u32>(576u)},
             {be<u32>(1920u), be<u32>(1080u)},
             {be<u32>(1280u), be<u32>(720u)}});

namespace {

DisplayRecord* Record() { return DisplayRecordData.ptr(); }

const RateConstants* RateSet(u32 rate) {
  for (u32 i = 0; i < kRateCount; ++i) {
    if ((*DisplayRateConstants)[i].rate == rate) return &(*DisplayRateConstants)[i];
  }
  return nullptr;
}

// Words 7, 8, 15 and 16 from the rate's set; the frame step is read by other threads each frame.
void WriteRateSet(const RateConstants& set) {
  DisplayRecord* r = Record();
  r->timingA = set.timingA;
  RelaxedStore(r->frameStep, static_cast<f32>(set.frameStep));
  r->frameFactor = set.factorB;
  r->durationScale = set.factorC;
}

void WriteRateOverStep() {
  DisplayRecord* r = Record();
  const f32 step = r->frameStep;
  // A record without a rate yet has no step to divide by: word 9 stays as it is.
  if (step != 0.0f) r->rateOverStep = static_cast<f32>(*DisplayRateConstant) / step;
}

// Switches to `rate` with its constants and the given milliseconds per frame.
void SwitchRate(u32 rate, u32 msPerFrame) {
  RelaxedStore(Record()->refreshRate, rate);
  Record()->msPerFrame = msPerFrame;
  WriteRateSet(*RateSet(rate));
  WriteRateOverStep();
}

struct OutputSize {
  u32 flags, width, height, half;
  f32 scale;
};
constexpr OutputSize kOutputSizes[] = {
    {1, 640, 480, 240, 1.0f},    {2, 640, 480, 240, 1.0f},    {4, 640, 576, 288, 0.0f},
    {8, 720, 480, 240, 1.0f},    {16, 720, 576, 288, 1.0f},   {32, 1920, 1080, 540, 1.0f},
    {128, 1920, 1080, 540, 1.0f}, {64, 1280, 720, 360, 1.0f}, {256, 480, 272, 136, 1.0f},
};

}  // namespace

const ModeSize* ModeTableEntry(u32 mode) { return mode < kModeCount ? &(*ModeTable)[mode] : nullptr; }

void InitDisplayRecord(u32 source) {
  *DisplayRecordInitialised = 1;
  std::memset(static_cast<void*>(Record()), 0, sizeof(DisplayRecord));
  std::memcpy(static_cast<void*>(Record()), guest::HostAddress(source), 32);
  SetDisplayRefreshRate(Record()->refreshRate);
  SetOutputSize(Record()->outputFlags);
}

void SetDisplayRefreshRate(u32 rate) {
  DisplayRecord* r = Record();
  if (rate == 0) rate = 60;
  if (const RateConstants* set = RateSet(rate)) {
    RelaxedStore(r->refreshRate, rate);
    WriteRateSet(*set);
  }
  const u32 stored = r->refreshRate;
  r->msPerFrame = stored != 0 ? 1000 / stored : 0;
  WriteRateOverStep();
}

void HalveRefreshRate() {
  const u32 rate = Record()->refreshRate;
  if (rate == 50) SwitchRate(25, 40);
  if (rate == 60) SwitchRate(30, 33);
}

void RestoreFullRefreshRate() {
  if (Record()->fullRateLock != 0) return;
  const u32 rate = Record()->refreshRate;
  if (rate == 25) SwitchRate(50, 20);
  if (rate == 30) SwitchRate(60, 16);
}

void SetOutputSize(u32 flags) {
  DisplayRecord* r = Record();
  r->outputFlags = flags;
  for (const OutputSize& s : kOutputSizes) {
    if (s.flags != flags) continue;
    r->outputWidth = s.width;
    r->outputHeight = s.height;
    r->halfHeight = s.half;
    r->outputScale = s.scale;
    return;
  }
}

void QueryVideoMode(u32 record) {
  guest::StackFrame frame;
  const u32 mode = frame.Alloc(sizeof(console::sysapi::VideoMode));
  console::sysapi::XGetVideoMode(mode);
  FillDisplayModeRecord(record, mode);
}

void FillDisplayModeRecord(u32 record, u32 videoMode) {
  const console::sysapi::VideoMode* m = guest::View<console::sysapi::VideoMode>(videoMode);
  const bool pal576i = m->videoStandard == console::sysapi::kVideoStandardPal && m->displayHeight == 576 &&
                       m->isInterlaced != 0;
  DisplayModeRecord* r = guest::View<DisplayModeRecord>(record);
  auto set = [r](u32 mode, u32 width, u32 height, u32 pal50) {
    r->modeIndex = mode;
    r->width = width;
    r->height = height;
    r->pal50 = pal50;
  };
  const ModeSize& hd = (*ModeTable)[kHighDefinitionMode];
  set(0, 0, 0, 0);
  if (m->isHiDef != 0) {
    set(kHighDefinitionMode, hd.width, hd.height, 0);
  } else if (m->isWideScreen != 0) {
    if (pal576i) {
      set(kHighDefinitionMode, 640, 432, 1);
    } else {
      set(kHighDefinitionMode, hd.width, hd.height, 0);
    }
  } else if (Record()->standard43 != 0) {
    if (pal576i) {
      set(1, 640, 576, 1);
    } else {
      set(0, 640, 480, 0);
    }
  } else if (pal576i) {
    set(kHighDefinitionMode, 640, 432, 1);
  } else {
    set(kHighDefinitionMode, 640, 360, 0);
  }
}

void BuildScalerParameters(u32 record, u32 scaler) {
  const DisplayModeRecord* r = guest::View<DisplayModeRecord>(record);
  ScalerParameters* s = guest::View<ScalerParameters>(scaler);
  std::memset(static_cast<void*>(s), 0, sizeof(ScalerParameters));
  const ModeSize* t = ModeTableEntry(r->modeIndex);
  // A mode beyond the table has no size to scale from: no scaling.
  if (t == nullptr) return;
  if (r->height == t->height && (r->pal50 == 0 || r->width == t->width)) return;
  s->right = t->width;
  s->bottom = t->height;
  s->outputWidth = r->width;
  s->outputHeight = r->height;
}

TargetSurfaceLayout ComputeTargetSurfaceLayout(u32 width, u32 height, u32 format) {
  TargetSurfaceLayout l{};
  l.tilesAcross = static_cast<u32>((static_cast<u64>(width) + 79) / 80);
  l.paddedWidth = 80 * l.tilesAcross;
  l.paddedHeight = static_cast<u32>((static_cast<u64>(height) + 15) & ~u64{15});
  const u32 low = format & 63;
  l.bytesPerSample = (low == 21 || low == 32 || low == 37) ? 8 : 4;
  l.colourTiles = static_cast<u32>(static_cast<u64>(l.paddedWidth) * l.paddedHeight * l.bytesPerSample / 5120);
  return l;
}

}  // namespace game
