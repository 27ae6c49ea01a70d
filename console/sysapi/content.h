// The console's content services for saved games, as the stand-in keeps them: each content is a
// folder
//
//   <device folder>/user<index>/<title id>/00000001/<file name>/
//     display-name   the content's display name, UTF-8
//     files/         the content's files, which the game reaches as "<root name>:\<file>" while
//                    the content is open under that root name
//
// A content made with "create always" is written into a staging folder beside the live one;
// XamContentClose flushes its files and folders, swaps it in and flushes the folder above, so a
// crash, a full device or a killed process leaves the old content or the new one, whole; a made
// content in which a write failed (the device ran full) is dropped at the close, which then fails. A content
// opened to be read is mounted read-only. XamContentDelete removes a content the same way. What a
// crash leaves behind (a staging folder, a swapped-out copy) is put right before the next
// enumeration or open (runtime/filesystem/durable_replace.h). Content names and display names
// read from the disk are outside input: a name that is not a content name (over 42 characters,
// path characters) is skipped and logged, a display name is cut to its record's size.
//
// Calls run synchronously on the calling thread (the save-data worker's); a call given an
// asynchronous-call record also completes it before it returns.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/sysapi/error_codes.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

inline constexpr u32 kContentTypeSavedGame = 1;
inline constexpr u32 kContentFileNameSize = 42;
inline constexpr u32 kContentDisplayNameSize = 128;
inline constexpr u32 kDeviceNameSize = 28;
// Content flags: the low bits are the disposition; the game's 2066 is "create always" with two
// flags the stand-in does not need.
inline constexpr u32 kContentCreateNew = 1;
inline constexpr u32 kContentCreateAlways = 2;
inline constexpr u32 kContentOpenExisting = 3;
inline constexpr u32 kContentDispositionMask = 0x7;
// The disposition word: what XamContentCreateEx did.
inline constexpr u32 kContentDispositionCreated = 1;
inline constexpr u32 kContentDispositionOpened = 2;
// The most contents one enumerator lists.
inline constexpr u32 kMaxEnumeratedContents = 70;
// The name a content's data file has among its files: direct access (XamContentResolve) opens it.
inline constexpr char kContentDataFileName[] = "data";
// Root names: 1 to 12 letters and digits.
inline constexpr u32 kMaxContentRootNameLength = 12;

// The console's record of one content.
struct XContentData {
  /*0x000*/ be<u32> deviceId;
  /*0x004*/ be<u32> contentType;
  /*0x008*/ be<u16> displayName[kContentDisplayNameSize];  // zero-ended when shorter
  /*0x108*/ char fileName[kContentFileNameSize];           // zero-ended when shorter
  /*0x132*/ u8 pad_132[2];
};
GUEST_OFFSET(XContentData, displayName, 0x008);
GUEST_OFFSET(XContentData, fileName, 0x108);
GUEST_SIZE(XContentData, 308);

// The console's record of one storage device.
struct XDeviceData {
  /*0x00*/ be<u32> deviceId;
  /*0x04*/ be<u32> deviceType;
  /*0x08*/ be<u64> totalBytes;
  /*0x10*/ be<u64> freeBytes;
  /*0x18*/ be<u16> name[kDeviceNameSize];
};
GUEST_OFFSET(XDeviceData, freeBytes, 0x10);
GUEST_SIZE(XDeviceData, 80);

// An enumerator of the saved games of `userIndex` on `deviceId` (0: every attached device), at most
// `maxItems` (1 to 70) records a call. The buffer size an XamEnumerate call needs goes to
// `bufferSizeOut`, the handle (closed with CloseHandle) to `handleOut`. 0; kResultInvalidArgument
// for a bad argument; kErrorDeviceNotConnected for a device that is not there.
u32 XamContentCreateEnumerator(u32 userIndex, u32 deviceId, u32 contentType, u32 flags, u32 maxItems,
                               u32 bufferSizeOut, u32 handleOut);
// The next records (XContentData) into `buffer`, as many as fit and the enumerator gives a call;
// their count to `countOut`. 0; kErrorNoMoreFiles once every record was given.
u32 XamEnumerate(u32 handle, u32 flags, u32 buffer, u32 bufferSize, u32 countOut, u32 overlapped);

// Opens (flags kContentOpenExisting) or makes (kContentCreateNew, kContentCreateAlways) the content
// that the record at `contentData` names, under `rootName`. 0; kErrorFileCorrupt when the content or
// its device is damaged (the content is open all the same); kErrorPathNotFound for a content that
// does not exist; kErrorAlreadyExists (create new); kErrorDeviceNotConnected, kErrorDeviceRemoved;
// kErrorAccessDenied for a folder of that name that is not a content (left alone).
u32 XamContentCreateEx(u32 userIndex, u32 rootName, u32 contentData, u32 contentFlags, u32 dispositionOut,
                       u64 contentSize, u32 overlapped);
// Closes the content open under `rootName`; a made one takes the place of the old one now. 0, or
// the error that kept it out (the old content stays).
u32 XamContentClose(u32 rootName, u32 overlapped);
// Removes the content the record names. 0; kErrorFileNotFound when there is none.
u32 XamContentDelete(u32 userIndex, u32 contentData, u32 overlapped);
// The console path of the content's data file, for direct access, into `pathOut` (`pathSize`
// bytes); the path's device is read-only, so a direct open to write is refused: files of a content
// are written only through a made content.
u32 XamContentResolve(u32 userIndex, u32 contentData, u32 pathOut, u32 pathSize);

// The device's record into `deviceDataOut`. 0, or kErrorDeviceNotConnected.
u32 XamContentGetDeviceData(u32 deviceId, u32 deviceDataOut);
// 0 while the device can be used, else kErrorDeviceNotConnected.
u32 XamContentGetDeviceState(u32 deviceId, u32 overlapped);

// The bytes a content holding `dataBytes` bytes of files in `directoryCount` folders takes on a
// device: whole 4 KiB blocks for the data, and a block for each folder and for the content itself.
u64 XContentCalculateSize(u64 dataBytes, u32 directoryCount);

// The title whose contents the services reach (its id names their folder); set once at start-up.
void SetContentTitleId(u32 titleId);
// The folder of the contents of `userIndex` on the device folder `deviceRoot`.
std::filesystem::path ContentsFolder(const std::filesystem::path& deviceRoot, u32 userIndex);

// One content folder as the listing reads it: its name and the display name file's bytes. Nothing
// when the name is not a content name; a display name that is not UTF-8 lists as empty, a long
// one is cut to 127 characters. Both logged.
struct ListedContent {
  std::string fileName;
  std::u16string displayName;
};
std::optional<ListedContent> ReadListedContent(std::string_view folderName, std::string_view displayNameBytes);
// Whether `name` may name a content: 1 to 42 printable ASCII characters, no path, drive or wildcard
// character, not starting with '.' or a space.
bool IsContentFileName(std::string_view name);

// Tests: forgets every open content (unmounting their devices) without closing them.
void ForgetOpenContents();

}  // namespace console::sysapi
