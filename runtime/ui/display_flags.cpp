#include "runtime/ui/display_flags.h"

ZIX_DEFINE_FLAG(bool, fullscreen, false, "Display", "Show the window full screen; may be changed while running");
