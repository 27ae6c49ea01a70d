// Launch data and relaunch. The title can restart itself: it leaves a 116-byte record with the
// loader that says why and for whom, and reads it back first thing at the next start. The
// SystemStatusListener watches the system (notifications, the reasons to restart), shows the
// status panel and, once it has been shown, the between-frames pass performs the relaunch.
#pragma once

#include "game/core/registry_listener.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

enum LaunchKind : u32 {
  kLaunchNone = 0,
  kLaunchUserRelaunch = 1,
  kLaunchSessionRelaunch = 2,
  kLaunchContentBusyRelaunch = 3,
  kLaunchDeviceLostRelaunch = 4,
};

struct LaunchData {
  /*0x00*/ be<u32> kind;
  /*0x04*/ be<u32> userIndex;
  /*0x08*/ be<s32> sessionUser;
  /*0x0C*/ be<u32> sessionOwnerFlag;
  /*0x10*/ be<u32> storageWord;
  /*0x14*/ u8 sessionInfo[84];
  /*0x68*/ be<u32> flagA;
  /*0x6C*/ be<u32> flagB;
  /*0x70*/ be<u32> flagC;
};
GUEST_OFFSET(LaunchData, sessionInfo, 20);
GUEST_OFFSET(LaunchData, flagA, 104);
GUEST_SIZE(LaunchData, 116);

struct SystemStatusListener {
  /*0x00*/ RegistryListener base;  // slot 1 (the registry's update-begin hook) is Update
  /*0x04*/ be<u32> busyMask;         // bits of the save-data tasks; non-zero holds the panel back
  /*0x08*/ be<u32> overlayShown;     // 1 once a pass got past the early exits; the relaunch waits for it
  /*0x0C*/ be<u32> listener;         // system notification listener (system area)
  /*0x10*/ be<u32> systemUiVisible;  // 1 while the system interface is shown
  /*0x14*/ be<u32> relaunchFrames;   // how often the relaunch was entered after the panel showed
  /*0x18*/ be<u32> contentBusy;
  /*0x1C*/ be<u32> relaunchMode;     // 0 the title image; 1 the system target first; else nothing

  static constexpr u32 kUpdateSlot = 1;

  static u32 Construct(u32 self);
  static void Destruct(u32 self);
  static void DeletingDestructor(u32 self, u32 flags);
  static void SetBusyBit(u32 self, u32 bit);
  static void ClearBusyBit(u32 self, u32 bit);
  // The per-frame method: the notification poll, the relaunch reasons and the status panel.
  static void Update(u32 self);
};
GUEST_SIZE(SystemStatusListener, 32);

extern guest::Global<LaunchData> LaunchDataRecord;
extern guest::Global<be<u32>> StartedByRelaunch;
extern guest::Global<be<u32>> SystemStatusListenerInstance;
extern guest::ClassTable SystemStatusListenerTable;

void InitLaunchDataRecord(u32 record);
u32 GetLaunchDataRecord();
// Defaults, then the loader's launch data when it is exactly one record long (anything else is
// logged and the defaults stay; an unknown kind reads as 0), then the sign-in check.
void ReadLaunchData();
// A kind-2 record whose session user is signed out becomes kind 1 for that user: 1, else 0.
u32 CheckLaunchUserSignedIn();
// Creator of the start-up singleton (heap 0 is current).
void CreateSystemStatusListener();
// Run between frames: on the third call after the panel was shown (never while the system
// interface is up) stores the launch record and launches the title again. Always 0.
u32 PerformRelaunch(u32 listener);
// 1 when the status textures are loaded (their owner exists and its texture list is set).
u32 IsStatusPanelReady();

// Bytes a captured frame of width x height needs in one block: 4 per pixel and 1 MiB more.
u32 CaptureBytesFor(u32 width, u32 height);
// The first enabled pool whose largest free block holds `bytes`, or -1.
s32 FindCapturePool(u32 bytes);

// The status panel's band in the status texture, in texels, and the strip height it is drawn at.
struct StatusBand {
  u32 left, top, right, bottom;
  float stripHeight;
};
// First match wins: device lost or content busy (tall), an online session, the active user signed
// out, else signed in.
StatusBand SelectStatusBand(u32 deviceLost, u32 contentBusy, u32 sessionWord, u32 userSignedIn);
// The user whose sign-in state the panel shows: PlatformServices' active user, 0 without it.
u32 StatusPanelActiveUser();

// The panel's layout, in screen units (a 1280x720 screen): a strip across the panel's top.
struct StatusPanelLayout {
  be<f32> panelX, panelY, panelWidth, panelHeight;
  be<f32> stripY, stripWidth, stripHeight, tallStripHeight;
};
GUEST_SIZE(StatusPanelLayout, 32);
extern guest::Constant<StatusPanelLayout> StatusPanelLayoutConstants;
extern guest::Constant<char[10]> StatusTextureName;

}  // namespace game
