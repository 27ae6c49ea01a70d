// A base class with a class table and nothing else; its destructor only writes its table back.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"

namespace game {

namespace VtableOnlyBase {
void Destruct(u32 object);
// The destructor, then the object's memory (a single-object block) when bit 0 of flags is set.
u32 DeletingDestructor(u32 object, u32 flags);
}  // namespace VtableOnlyBase

extern guest::ClassTable VtableOnlyBaseTable;

}  // namespace game
