// The title-exit request: the shell raises it when the user closes the window (or interrupts the
// program); the title reads it through its system calls and ends its frame loop by itself.
#pragma once

namespace zix::kernel {

void RequestTitleExit();
void ClearTitleExitRequest();
bool TitleExitRequested();

}  // namespace zix::kernel
