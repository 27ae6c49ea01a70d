// The content listing over arbitrary content folders on disk, shared by the fuzz target and the
// mutation test: the input is a series of folders, each a name-length byte, the name, a two-byte
// display-name length (little-endian) and the display-name file's bytes. The harness writes them
// below a user's contents folder, lists them through the content services and checks every record.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "console/sysapi/content.h"
#include "console/sysapi/storage_devices.h"
#include "console/sysapi/sync.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi::testdata {

// Console scratch of the harness: out words, then the records.
inline constexpr u32 kListingWords = 0x00160000;
inline constexpr u32 kListingRecords = 0x00161000;

// Input bytes for `folders` (name, display-name bytes).
inline std::vector<uint8_t> ContentListingInput(const std::vector<std::pair<std::string, std::string>>& folders) {
  std::vector<uint8_t> bytes;
  for (const auto& [name, display] : folders) {
    bytes.push_back(static_cast<uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(static_cast<uint8_t>(display.size()));
    bytes.push_back(static_cast<uint8_t>(display.size() >> 8));
    bytes.insert(bytes.end(), display.begin(), display.end());
  }
  return bytes;
}

// Writes the folders of `data` on device 1 (the user data folder set beforehand), lists them and
// checks the records; "" when they hold, else what is wrong. The contents folder is emptied first.
inline std::string RunContentListing(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const fs::path contents = ContentsFolder(StorageDeviceRoot(*FindStorageDevice(kHardDriveDeviceId)), 0);
  std::error_code ec;
  fs::remove_all(contents, ec);
  fs::create_directories(contents, ec);
  size_t at = 0;
  while (at < size) {
    const size_t name_length = data[at++];
    if (size - at < name_length + 2) break;
    std::string name(reinterpret_cast<const char*>(data + at), name_length);
    at += name_length;
    const size_t display_length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    at += 2;
    const std::string display(reinterpret_cast<const char*>(data + at), display_length);
    at += display_length;
    // Only names the host can hold as one folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
      continue;
    }
    fs::create_directories(contents / name / "files", ec);
    std::ofstream(contents / name / "display-name", std::ios::binary).write(display.data(), static_cast<std::streamsize>(display.size()));
  }

  if (XamContentCreateEnumerator(0, kHardDriveDeviceId, kContentTypeSavedGame, 0, kMaxEnumeratedContents,
                                 kListingWords + 4, kListingWords) != 0) {
    return "the enumerator was refused";
  }
  const u32 handle = guest::Load32(kListingWords);
  std::string failure;
  u32 result = 0;
  u32 listed = 0;
  while ((result = XamEnumerate(handle, 0, kListingRecords, kMaxEnumeratedContents * sizeof(XContentData),
                                kListingWords + 8, 0)) == 0) {
    const u32 count = guest::Load32(kListingWords + 8);
    listed += count;
    if (count == 0 || listed > kMaxEnumeratedContents) failure = "an enumeration gave a wrong count";
    for (u32 i = 0; i < count && failure.empty(); ++i) {
      const XContentData* record = guest::View<XContentData>(kListingRecords + i * sizeof(XContentData));
      const std::string name(record->fileName, strnlen(record->fileName, kContentFileNameSize));
      if (!IsContentFileName(name)) failure = "a listed name is not a content name";
      if (!fs::is_directory(contents / name)) failure = "a listed name names no folder";
      if (record->displayName[kContentDisplayNameSize - 1] != 0) failure = "a display name is not ended";
      if (record->deviceId != kHardDriveDeviceId || record->contentType != kContentTypeSavedGame) failure = "a bad record";
    }
    if (!failure.empty()) break;
  }
  if (failure.empty() && result != kErrorNoMoreFiles) failure = "the enumeration did not end with no more files";
  CloseHandle(handle);
  return failure;
}

}  // namespace console::sysapi::testdata
