// Two small release routines of screens and platform clients: delete the object a word points to
// and clear the word; delete an object's two member objects and clear their words.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The object at the word `pointer` holds (if any) goes through its deleting destructor with 1;
// the word becomes 0.
void DeleteObjectAndClear(u32 pointer);
// The same for the two words after the object's first word, in order.
void DeleteTwoMembers(u32 object);

}  // namespace game
