// The game's dialog owner as other areas reach it: the singleton that shows in-game dialogs. Its
// dialog-open word is set while it handles a request (a dialog is on screen).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kDialogOwnerOpenWordOffset = 1812;

// The dialog owner, 0 while there is none.
extern guest::Global<be<u32>> DialogOwnerInstance;

// 1 when the dialog owner exists and shows a dialog, else 0.
u32 IsDialogOpen();

}  // namespace game
