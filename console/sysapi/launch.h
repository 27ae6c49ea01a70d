// The console loader's launch data and the title launch, as the stand-in keeps them. The launch
// data lives in a file of the user data folder: written atomically (a temporary file renamed over
// it), only over a file of its own kind, and consumed by the next start, which takes it in on
// its first question and removes the file. Launching a new image never runs anything the game
// names: it asks the title to exit, and the shell starts the program's own executable again once
// the title has ended.
#pragma once

#include <filesystem>

#include "console/sysapi/error_codes.h"
#include "runtime/base/types.h"

namespace console::sysapi {

// The largest launch data the loader keeps.
inline constexpr u32 kMaxLaunchDataSize = 1024;
// The file's name in the user data folder and the bytes it starts with.
inline constexpr char kLaunchDataFileName[] = "launch-data.bin";
inline constexpr char kLaunchDataMagic[8] = {'Q', 'L', 'A', 'U', 'N', 'C', 'H', '1'};

// The launch data's size into the word at `sizeOut`: 0, or kErrorNotFound when there is none.
u32 XamLoaderGetLaunchDataSize(u32 sizeOut);
// Copies the launch data, at most `size` bytes, to `buffer`: 0, or kErrorNotFound.
u32 XamLoaderGetLaunchData(u32 buffer, u32 size);
// Keeps `size` bytes at `data` for the next start: 0, or an error (nothing is then replaced).
u32 XamLoaderSetLaunchData(u32 data, u32 size);
// Asks for the title's end and the program's restart; the path is only logged. Returns (the
// title ends through its own frame loop).
void XLaunchNewImage(u32 imagePath, u32 flags);
// The console music player's request: logged; 0.
u32 MusicPlayerRequest(u32 request, u32 value);
// Whether the title may play its own music: stores 1 at `resultOut` while the music player is
// idle, else 0; 0 (success). The stand-in plays no music of the user's, so it is idle unless a
// test says otherwise.
u32 MusicPlayerTitleHasControl(u32 resultOut);
// The stand-in's control for tests: the user's music plays (the title then has no control).
void SetMusicPlayerUserMusicPlaying(bool playing);

// The launch-data file in `userDataRoot`.
std::filesystem::path LaunchDataFile(const std::filesystem::path& userDataRoot);
// Forgets the launch data taken in, so that the next question reads the file again (a new start).
void ForgetLaunchData();

}  // namespace console::sysapi
