// The engine services brought up by the main game thread before its first frame (random seeds,
// object registry, job queue, tables, job manager), the video mode and the render side, and their
// teardown after the last frame.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

// Eight words handed to the display set-up.
struct VideoModeRecord {
  /*0x00*/ be<u32> modeFlags;  // 32, 64, 4 or 2
  /*0x04*/ be<u32> wide;
  /*0x08*/ be<u32> refreshRate;
  /*0x0C*/ be<u32> word3;
  /*0x10*/ be<u32> word4;
  /*0x14*/ be<u32> standardDefinition43;
  /*0x18*/ be<u32> word6;
  /*0x1C*/ be<u32> word7;
};
GUEST_SIZE(VideoModeRecord, 0x20);

// The seed from a console time record: (hour << 24) | (minute << 16) | (second << 8) | ms, an OR
// in which milliseconds above 255 overlap the seconds.
u32 TimeOfDaySeed(u32 systemTime);
// Seeds the random generators, the random byte cursor and the C runtime's sequence of the calling
// thread from a console time record.
void SeedFromTimeOfDay(u32 systemTime);
// Builds the record from a console video mode record.
void BuildVideoModeRecord(u32 videoMode, u32 record);

// Heap 0 current around the engine services, the video and render side, and the start-up
// singletons.
void InitSystemServices();
void InitEngineServices();
void InitVideoAndRenderer();
// Handed to the render command queue: the render side binds its static handles through it.
void ResolveStaticRenderHandles();

// The teardown after the last frame: engine services, then the render side, then the game
// services. Each object made is destroyed and its pointer cleared; a missing one is skipped.
void ShutdownSubsystems();
void ShutdownEngineServices();
void ShutdownRenderer();
void ShutdownGameServices();

// The job manager's worker threads.
inline constexpr u32 kJobWorkerCount = 2;

}  // namespace game
