// The game data's archive directory, set up once before the start-up reads its first pack: the
// main directory of the display's output mode cut into the sections the name list names, or,
// without a main directory, the directories of the archives the name list names; then the
// optional update archives in front. The loader thread does it before it reads the start-up
// file.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// 1 once the data sources were set up.
extern guest::Global<be<u32>> StartupDataLoaded;

// With the main directory: 1 when it was read (and the rest done), 0 when it could not be (then
// nothing else happens). 0 as well once set up, or without an archive index.
u32 SetUpDataSourcesChecked();
// Without it: the name list's archives and the optional ones. Nothing once set up.
void SetUpDataSources();

}  // namespace game
