#include "game/app/launch_data.h"

#include <cstring>

#include "console/sysapi/launch.h"
#include "console/sysapi/notify.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/video.h"
#include "game/app/content_service.h"
#include "game/app/game_instance.h"
#include "game/app/memory_hooks.h"
#include "game/app/startup_objects.h"
#include "game/core/heap.h"
#include "game/core/region_settings.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/renderer.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/notification.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(LaunchData, LaunchDataRecord, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, StartedByRelaunch, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SystemStatusListenerInstance, guest::kDataSegment);
// The system's own launch target, started first when the relaunch mode asks for it.
GUEST_CONST(char[17], SystemLaunchTarget, guest::kDataSegment, "system:\\launcher");
GUEST_CONST(char[1], EmptyImagePath, guest::kDataSegment, "");
// A black panel 256x120 in the middle of the 1280x720 screen; the strip sits on the panel's top
// edge, as wide as the panel and the 256-texel texture, one screen unit per texel, so the 24- and
// 50-texel bands are drawn 24 and 50 tall.
GUEST_CONST(StatusPanelLayout, StatusPanelLayoutConstants, guest::kDataSegment,
            StatusPanelLayout{512.0f, 300.0f, 256.0f, 120.0f, 300.0f, 256.0f, 24.0f, 50.0f});
GUEST_CONST(char[10], StatusTextureName, guest::kDataSegment, "sysstatus");

namespace {

SystemStatusListener* SystemStatusListenerAt(u32 listener) { return guest::View<SystemStatusListener>(listener); }

constexpr u32 kMusicPlayerPauseRequest = 0x70004;
constexpr u32 kMusicPlayerPauseValue = 2;
// Where the image path starts in the region object's relaunch block.
constexpr u32 kImagePathOffset = 97;
constexpr u32 kRelaunchAfterCalls = 2;
// The pools a captured frame may go to.
constexpr u32 kCapturePoolCount = 48;

// Platform services, the online session and the storage-device listener are not part of the
// program yet: no provider (user 0 is active), no session, no lost device.
u32 SignedInUserIndex() { return 0; }
u32 SessionWord() { return 0; }
u32 StorageDeviceLost() { return 0; }

}  // namespace

void InitLaunchDataRecord(u32 record) {
  std::memset(guest::HostAddress(record), 0, sizeof(LaunchData));
  guest::View<LaunchData>(record)->flagB = 1;
}

u32 GetLaunchDataRecord() { return LaunchDataRecord.address(); }

void ReadLaunchData() {
  const u32 record = GetLaunchDataRecord();
  InitLaunchDataRecord(record);
  guest::StackFrame frame;
  const u32 sizeWord = frame.Alloc(4);
  if (console::sysapi::XamLoaderGetLaunchDataSize(sizeWord) != 0) return;
  const u32 size = guest::Load32(sizeWord);
  // The record is all that the title ever leaves; launch data of another length is not its own.
  if (size != sizeof(LaunchData)) {
    zix::AppLog().warn("Launch data of {} bytes is not a launch record ({} bytes); the defaults stay", size,
                       sizeof(LaunchData));
    return;
  }
  const u32 buffer = frame.Alloc(sizeof(LaunchData));
  if (console::sysapi::XamLoaderGetLaunchData(buffer, sizeof(LaunchData)) != 0) return;
  std::memcpy(guest::HostAddress(record), guest::HostAddress(buffer), sizeof(LaunchData));
  LaunchData* r = guest::View<LaunchData>(record);
  if (r->kind > kLaunchDeviceLostRelaunch) {
    zix::AppLog().warn("Launch data of unknown kind {} reads as none", static_cast<u32>(r->kind));
    r->kind = kLaunchNone;
  }
  CheckLaunchUserSignedIn();
}

u32 CheckLaunchUserSignedIn() {
  LaunchData* r = guest::View<LaunchData>(GetLaunchDataRecord());
  if (r->kind != kLaunchSessionRelaunch) return 0;
  if (console::sysapi::XUserGetSigninState(static_cast<u32>(r->sessionUser.get())) != 0) return 0;
  r->kind = kLaunchUserRelaunch;
  r->userIndex = static_cast<u32>(r->sessionUser.get());
  *StartedByRelaunch = 1;
  return 1;
}

u32 SystemStatusListener::Construct(u32 self) {
  RegistryListener::Construct(self);
  SystemStatusListener* l = SystemStatusListenerAt(self);
  l->base.classTable = SystemStatusListenerTable.address();
  l->busyMask = 0;
  l->overlayShown = 0;
  l->listener = 0;
  l->systemUiVisible = 0;
  l->relaunchFrames = 0;
  l->contentBusy = 0;
  l->relaunchMode = 0;
  const u32 kind = LaunchDataRecord->kind;
  if (kind == kLaunchUserRelaunch || kind == kLaunchContentBusyRelaunch || kind == kLaunchDeviceLostRelaunch) {
    *StartedByRelaunch = 1;
  }
  SystemStatusListenerAt(self)->listener = console::sysapi::XNotifyCreateListener(zix::kernel::kNotifyAreaSystem);
  return self;
}

void SystemStatusListener::Destruct(u32 self) {
  SystemStatusListenerAt(self)->base.classTable = SystemStatusListenerTable.address();
  // The registry deletes its listeners when it goes, before the game services' teardown.
  if (*SystemStatusListenerInstance == self) *SystemStatusListenerInstance = 0;
  console::sysapi::CloseHandle(SystemStatusListenerAt(self)->listener);
  RegistryListener::Destruct(self);
}

void SystemStatusListener::DeletingDestructor(u32 self, u32 flags) {
  Destruct(self);
  if ((flags & 1) != 0) FreeHeapBlock(self, 1);
}

void SystemStatusListener::SetBusyBit(u32 self, u32 bit) {
  SystemStatusListenerAt(self)->busyMask = SystemStatusListenerAt(self)->busyMask | (1u << (bit & 31));
}

void SystemStatusListener::ClearBusyBit(u32 self, u32 bit) {
  SystemStatusListenerAt(self)->busyMask = SystemStatusListenerAt(self)->busyMask & ~(1u << (bit & 31));
}

void SystemStatusListener::Update(u32 self) {
  {
    guest::StackFrame frame;
    const u32 id = frame.Alloc(4);
    const u32 parameter = frame.Alloc(4);
    if (console::sysapi::XNotifyGetNext(SystemStatusListenerAt(self)->listener, zix::kernel::kNotifySystemUi, id,
                                        parameter) != 0 &&
        guest::Load32(id) == zix::kernel::kNotifySystemUi) {
      SystemStatusListenerAt(self)->systemUiVisible = guest::Load32(parameter) != 0 ? 1 : 0;
    }
  }
  const u32 deviceLost = StorageDeviceLost();
  const u32 table = GetGameObjectTable();
  const u32 objectsActive = table != 0 ? static_cast<u32>(guest::View<GameObjectTable>(table)->header[2]) : 0;
  const u32 contentBusy = IsContentServiceBusy();
  if (objectsActive == 0 && contentBusy == 0 && deviceLost == 0) return;
  if (SystemStatusListenerAt(self)->busyMask != 0) return;
  SystemStatusListenerAt(self)->contentBusy = (contentBusy != 0 && objectsActive == 0) ? 1 : 0;
  // The panel is drawn with the render nodes once its textures are loaded; the choices it draws
  // with are SelectStatusBand and the layout constants.
  if (IsStatusPanelReady() != 0) {
    const u32 user = StatusPanelActiveUser();
    SelectStatusBand(deviceLost, SystemStatusListenerAt(self)->contentBusy, SessionWord(),
                     console::sysapi::XUserGetSigninState(user));
  }
  SystemStatusListenerAt(self)->overlayShown = 1;
}

void CreateSystemStatusListener() {
  const u32 block = AllocateStartupBlock(sizeof(SystemStatusListener));
  *SystemStatusListenerInstance = block != 0 ? SystemStatusListener::Construct(block) : 0;
}

u32 IsStatusPanelReady() {
  // The owner of the status textures comes with the render-side start-up objects.
  return 0;
}

u32 StatusPanelActiveUser() { return SignedInUserIndex(); }

StatusBand SelectStatusBand(u32 deviceLost, u32 contentBusy, u32 sessionWord, u32 userSignedIn) {
  const StatusPanelLayout& layout = *StatusPanelLayoutConstants;
  if (deviceLost != 0 || contentBusy != 0) return {0, 78, 256, 128, layout.tallStripHeight};
  if (sessionWord != 0) return {0, 52, 256, 76, layout.stripHeight};
  if (userSignedIn == 0) return {0, 26, 256, 50, layout.stripHeight};
  return {0, 0, 256, 24, layout.stripHeight};
}

u32 CaptureBytesFor(u32 width, u32 height) { return 4 * width * height + 1048576; }

s32 FindCapturePool(u32 bytes) {
  guest::StackFrame frame;
  const u32 result = frame.Alloc(4);
  for (u32 pool = 0; pool < kCapturePoolCount; ++pool) {
    const u32 record = XMemGetPool(pool);
    if (record == 0 || guest::View<XMemPool>(record)->enabled == 0) continue;
    guest::Store32(result, 0);
    XMemMeasurePoolLargestFree(pool, result);
    if (guest::Load32(result) >= bytes) return static_cast<s32>(pool);
  }
  return -1;
}

u32 PerformRelaunch(u32 listener) {
  SystemStatusListener* l = SystemStatusListenerAt(listener);
  if (l->overlayShown == 0 || l->systemUiVisible != 0) return 0;
  const u32 before = l->relaunchFrames;
  l->relaunchFrames = before + 1;
  if (before < kRelaunchAfterCalls) return 0;

  guest::StackFrame frame;
  const u32 block = frame.Alloc(kRegionRelaunchBlockSize + 1);
  std::memset(guest::HostAddress(block), 0, kRegionRelaunchBlockSize + 1);
  if (const u32 region = GetRegionSettings()) {
    std::memcpy(guest::HostAddress(block), guest::HostAddress(region + kRegionRelaunchBlockOffset),
                kRegionRelaunchBlockSize);
  }
  const u32 imagePath = block + kImagePathOffset;

  // Keeping the picture on screen needs the renderer and the graphics runtime's capture, which
  // come with the render side; the pool is chosen as it will be used.
  if (*RendererInstance != 0) {
    const u32 mode = frame.Alloc(sizeof(console::sysapi::VideoMode));
    console::sysapi::XGetVideoMode(mode);
    const auto* m = guest::View<console::sysapi::VideoMode>(mode);
    const s32 pool = FindCapturePool(CaptureBytesFor(m->displayWidth, m->displayHeight));
    if (pool >= 0) {
      ThreadHeapScope heap(static_cast<u32>(pool));
      zix::AppLog().debug("Relaunch: the frame capture would go to pool {}", pool);
    }
  }

  console::sysapi::MusicPlayerRequest(kMusicPlayerPauseRequest, kMusicPlayerPauseValue);

  const u32 record = frame.Alloc(sizeof(LaunchData));
  InitLaunchDataRecord(record);
  LaunchData* r = guest::View<LaunchData>(record);
  if (SessionWord() != 0) {
    r->kind = kLaunchSessionRelaunch;
  } else if (SystemStatusListenerAt(listener)->contentBusy != 0) {
    r->kind = kLaunchContentBusyRelaunch;
  } else if (StorageDeviceLost() != 0) {
    r->kind = kLaunchDeviceLostRelaunch;
  } else {
    r->kind = kLaunchUserRelaunch;
    r->userIndex = SignedInUserIndex();
    r->flagA = 1;
    r->flagB = 0;
    r->flagC = 1;
  }
  console::sysapi::XamLoaderSetLaunchData(record, sizeof(LaunchData));
  zix::AppLog().info("Relaunch: launch record of kind {} stored", static_cast<u32>(r->kind));

  const u32 mode = SystemStatusListenerAt(listener)->relaunchMode;
  if (mode == 0) {
    console::sysapi::XLaunchNewImage(imagePath, 0);
  } else if (mode == 1) {
    console::sysapi::XLaunchNewImage(SystemLaunchTarget.address(), 0);
    console::sysapi::XLaunchNewImage(imagePath, 0);
  }
  return 0;
}

GUEST_FUNCTION_AUTO(SystemStatusListener::DeletingDestructor);
GUEST_FUNCTION_AUTO(SystemStatusListener::Update);
GUEST_CLASS_TABLE(SystemStatusListenerTable, {SystemStatusListener::DeletingDestructor, SystemStatusListener::Update,
                                              RegistryListener::OnFrameStep, RegistryListener::OnFrameStep});

}  // namespace game
