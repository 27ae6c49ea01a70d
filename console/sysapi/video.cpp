#include "console/sysapi/video.h"

#include <cstring>

#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

void XGetVideoMode(u32 out) {
  VideoMode* mode = guest::View<VideoMode>(out);
  std::memset(guest::HostAddress(out), 0, sizeof(VideoMode));
  mode->displayWidth = 1280;
  mode->displayHeight = 720;
  mode->isInterlaced = 0;
  mode->isWideScreen = 1;
  mode->isHiDef = 1;
  mode->refreshRate = 60.0f;
  mode->videoStandard = kVideoStandardNtscM;
}

}  // namespace console::sysapi
