// The request dialog as the screens reach it: the program-wide screen object (held in the dialog
// owner word) that shows the game requests screens hand it. Its class, with its fades, texts and
// layout, arrives with the game flow; here are the operations the start-up and title screens call,
// which read its stage word and two of its words and call its class table.
#pragma once

#include "game/framework/clients/dialog_owner.h"
#include "runtime/base/types.h"

namespace game {

struct RequestDialog {
  // Where the words lie in the dialog: its stage (a staged object's), the kind of the request on
  // show (1: a request that follows another) and the queue flag (non-zero while a request is up).
  static constexpr u32 kStageOffset = 0x10;
  static constexpr u32 kKindOffset = kDialogOwnerOpenWordOffset - 4;
  static constexpr u32 kQueueFlagOffset = kDialogOwnerOpenWordOffset;

  static constexpr u32 kOnNotifySlot = 6;
  static constexpr u32 kOnNotifyOtherSlot = 7;
  static constexpr u32 kIsFinishedSlot = 9;
  static constexpr u32 kOpenSlot = 28;

  // Hands `request` (a GameRequest) to the dialog.
  static void Open(u32 dialog, u32 request);
  // Non-zero once the dialog has a result.
  static u32 IsFinished(u32 dialog);
  static u32 GetQueueFlag(u32 dialog);
};

// Stage 1 or 2: the dialog's kind-1 notification for `kind` 1, its other one otherwise; stage 5
// with a follow-on request (kind word 1): that word cleared, then the same; else nothing. Nothing
// for a null dialog.
void NotifyObjectBySlot(u32 dialog, u32 kind);

}  // namespace game
