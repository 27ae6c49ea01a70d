// The title's frame statistics, as the debug overlay shows them.
#pragma once

#include <cstdint>

namespace zix::ui {

struct FrameStats {
  uint64_t frame_count = 0;  // frames shown since the title started
  double frame_time_ms = 0;  // the last frame
  double average_frame_time_ms = 0;
  double frames_per_second = 0;
};

}  // namespace zix::ui
