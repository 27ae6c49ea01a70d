// An open file, a kernel object named by handles: a host file opened through a console name
// (virtual_file_system.h), with the access it was opened for and its own file position. Transfers
// go straight between the host file and console memory, inside the console range they name.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/base/types.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/kernel/space_budget.h"
#include "runtime/kernel/status.h"

namespace zix::kernel {

// Desired access bits.
inline constexpr u32 kGenericRead = 0x8000'0000;
inline constexpr u32 kGenericWrite = 0x4000'0000;
inline constexpr u32 kGenericAll = 0x1000'0000;
inline constexpr u32 kFileReadData = 0x0001;
inline constexpr u32 kFileWriteData = 0x0002;
inline constexpr u32 kFileAppendData = 0x0004;
inline constexpr u32 kDelete = 0x0001'0000;

// Creation dispositions.
inline constexpr u32 kCreateNew = 1;
inline constexpr u32 kCreateAlways = 2;
inline constexpr u32 kOpenExisting = 3;
inline constexpr u32 kOpenAlways = 4;
inline constexpr u32 kTruncateExisting = 5;

// Flags and attributes the open looks at.
inline constexpr u32 kFileFlagDeleteOnClose = 0x0400'0000;

// Seek methods; any other value counts from the start, as the console's did.
inline constexpr u32 kFileBegin = 0;
inline constexpr u32 kFileCurrent = 1;
inline constexpr u32 kFileEnd = 2;

inline constexpr u32 kStatusEndOfFile = 0xC000'0011;
inline constexpr u32 kStatusDiskFull = 0xC000'007F;
inline constexpr u32 kStatusObjectNameCollision = 0xC000'0035;
inline constexpr u32 kStatusFileIsADirectory = 0xC000'00BA;

// A host descriptor, closed when its last holder lets it go. Files that share one each keep their
// own position: transfers always name their offset.
class HostDescriptor {
 public:
  explicit HostDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~HostDescriptor();
  HostDescriptor(const HostDescriptor&) = delete;
  HostDescriptor& operator=(const HostDescriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  const int descriptor_;
};

class File final : public KernelObject {
 public:
  // Takes over the host descriptor; `delete_on_close` (when not empty) is removed when the file closes.
  File(int descriptor, bool readable, bool writable, std::string name, std::filesystem::path delete_on_close);
  // Writes that make the file longer take the growth from `budget` when there is one.
  File(std::shared_ptr<const HostDescriptor> descriptor, bool readable, bool writable, std::string name,
       std::filesystem::path delete_on_close, std::shared_ptr<SpaceBudget> budget = nullptr);
  ~File() override;

  struct Transfer {
    u32 status = 0;
    u32 bytes = 0;
  };

  // Moves up to `size` bytes between the file at `offset` (the file position when none is given,
  // which then advances) and console memory at `buffer`. A read at or past the end moves 0 bytes
  // and succeeds. kStatusInvalidParameter when the buffer range is not usable console memory,
  // kStatusAccessDenied when the file was not opened for the transfer, kStatusDiskFull (with the
  // bytes that fitted written) when the disk or the device's space budget is full, and
  // kStatusUnsuccessful (with the bytes moved before it) when the host fails otherwise.
  Transfer Read(u32 buffer, u32 size, std::optional<u64> offset);
  Transfer Write(u32 buffer, u32 size, std::optional<u64> offset);

  // Moves the file position by `distance` from the start, the position or the end (`method`);
  // a position before the start is refused with kStatusInvalidParameter.
  u32 Seek(s64 distance, u32 method, u64* new_position);

  u32 QuerySize(u64* size) const;

 private:
  Transfer Move(bool write, u32 buffer, u32 size, std::optional<u64> offset);

  const std::shared_ptr<const HostDescriptor> descriptor_;
  const bool readable_;
  const bool writable_;
  const std::filesystem::path delete_on_close_;
  const std::shared_ptr<SpaceBudget> budget_;
  std::mutex mutex_;  // guards position_
  u64 position_ = 0;
};

struct OpenedFile {
  u32 status = 0;
  std::shared_ptr<File> file;  // set when status is 0
};

// Opens the file that console name `name` names (CreateFile's access, disposition and flags).
// Files opened for reading on a read-only device keep their host descriptor for a later open of the
// same file, while the look-up shows that the name still names it (its folder is unchanged).
// Writing, creating, truncating or deleting on a read-only device is refused with
// kStatusAccessDenied; folders are refused with kStatusFileIsADirectory. Anything else that is not
// a plain file (a FIFO, socket or device node) is refused, without blocking, as if it were missing
// (kStatusObjectNameNotFound).
OpenedFile OpenFile(std::string_view name, u32 desired_access, u32 disposition, u32 flags_and_attributes);

}  // namespace zix::kernel
