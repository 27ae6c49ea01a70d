// The image description of this program's console executable.
#pragma once

#include <string>

#include "runtime/cpu/image_info.h"

namespace quorlan {

// Console code from 0x82080000 (0x3A8A2C bytes) in an image at 0x82000000 (0x540000 bytes); no
// console C runtime heap. Its function table is filled by BuildFunctionTable.
extern zix::PPCImageInfo PPCImageConfig;

// Builds the table of every registered game function and points PPCImageConfig at it. False, with
// the reason, when the registrations conflict (two functions at one address): start-up stops then.
bool BuildFunctionTable(std::string* error);

}  // namespace quorlan
