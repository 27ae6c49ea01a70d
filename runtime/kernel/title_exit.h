// The title-exit request: the shell raises it when the user closes the window (or interrupts the
// program); the title reads it through its system calls and ends its frame loop by itself.
#pragma once

namespace zix::kernel {

void RequestTitleExit();
void ClearTitleExitRequest();
bool TitleExitRequested();

// The title asked to be started again: it is asked to exit, and once it has ended in order the
// shell starts the program's own executable again with its original arguments.
void RequestTitleRelaunch();
void ClearTitleRelaunchRequest();
bool TitleRelaunchRequested();

}  // namespace zix::kernel
