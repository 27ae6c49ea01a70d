// The flags of the window.
#pragma once

#include "runtime/cvar/typed_flag.h"

ZIX_DECLARE_FLAG(bool, fullscreen);
