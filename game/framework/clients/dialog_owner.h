// The game's dialog owner as other areas reach it: the game-side singleton that shows in-game
// dialogs for the game requests that screens hand it. Its dialog-open word is set while it handles
// a request (a dialog is on screen).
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

// The owner's class-table operations that screens use; each does nothing (answers 0) while there
// is no owner.
struct GameOwner {
  // Called before a request is handed over (operation 29).
  static void PrepareRequest();
  // Hands over a 48-byte game request (operation 28).
  static void HandleRequest(u32 request);
  // Non-zero once the request handed over last has been answered (operation 9).
  static u32 HasNotice();
};

}  // namespace game
