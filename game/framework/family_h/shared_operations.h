// Small operations that family-H classes share with a few family-A screens: the default selections
// of the HMCl component and a message request shown through a screen.
#pragma once

#include "runtime/base/types.h"

namespace game {

// HMCl value 50, then entry 0 selected.
void ApplyHmclDefaultSelection();
// HMCl value 52, then entry 0 selected.
void ApplyHmclAlternateSelection();

// Hands `screen` a default game request of `kind` with message `textId` through its SubmitRequest
// operation (class-table slot 37), with `option`.
void ShowRequestMessage(u32 screen, u32 textId, u32 option, u32 kind);

}  // namespace game
