// A base class with a class table and nothing else; its destructor only writes its table back.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"

namespace game {

namespace VtableOnlyBase {
void Destruct(u32 object);
}  // namespace VtableOnlyBase

extern guest::ClassTable VtableOnlyBaseTable;

}  // namespace game
