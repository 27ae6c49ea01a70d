// The loaded console executable as the kernel keeps it: its name and the header read from its
// file, with the title update applied to the version.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "runtime/base/types.h"
#include "runtime/system/xex_header.h"

namespace zix::system {

class XexModule {
 public:
  XexModule(std::string name, std::filesystem::path host_path, XexHeader header);

  // The console name it was loaded by ("game:\default.xex").
  const std::string& name() const { return name_; }
  const std::filesystem::path& host_path() const { return host_path_; }

  // The data of the optional header `key`, from its offset to the end of the header bytes read:
  // kStatusSuccess, or kStatusNotFound when the header is absent or shorter than its key declares
  // (the key's low byte counts 4-byte words; 0xFF: a size word leads the data).
  u32 GetOptHeader(u32 key, std::span<const u8>* out) const;

  // From the execution information; 0 without one.
  u32 version() const;
  u32 title_id() const;

  // Applying a title update makes its target the loaded version.
  void SetVersion(u32 version);

 private:
  std::string name_;
  std::filesystem::path host_path_;
  XexHeader header_;
};

}  // namespace zix::system
