#include "console/sysapi/files.h"

#include <optional>
#include <string>

#include "console/sysapi/last_error.h"
#include "console/sysapi/sync.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/apc.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/file.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace console::sysapi {

namespace {

using zix::kernel::File;

// Longer names are refused rather than cut, so that a cut name never opens another file.
constexpr u32 kMaxNameLength = 1024;

std::optional<std::string> ReadName(u32 address) {
  std::string name;
  for (u32 i = 0; i < kMaxNameLength; ++i) {
    if (!zix::kernel::IsAccessibleRange(address + i, 1)) return std::nullopt;
    const u8 c = guest::Load8(address + i);
    if (c == 0) return name;
    name.push_back(static_cast<char>(c));
  }
  return std::nullopt;
}

std::shared_ptr<File> LookupFile(u32 handle) { return zix::kernel::Handles().LookupAs<File>(handle); }

Overlapped* OverlappedAt(u32 address) {
  if (!zix::kernel::IsAccessibleRange(address, sizeof(Overlapped))) return nullptr;
  return guest::View<Overlapped>(address);
}

u64 OffsetOf(const Overlapped& record) { return (static_cast<u64>(record.offsetHigh) << 32) | record.offset; }

bool StoreWord(u32 address, u32 value) {
  if (address == 0) return true;
  if (!zix::kernel::IsAccessibleRange(address, 4)) return false;
  guest::Store32(address, value);
  return true;
}

// 0, with `error` as the thread's last error.
u32 FileCallFailed(u32 error) {
  SetLastError(error);
  return 0;
}

// ReadFile and WriteFile: the transfer at the position or at the overlapped record's offset.
u32 TransferAndReport(bool write, u32 handle, u32 buffer, u32 size, u32 bytes_out, u32 overlapped) {
  const std::shared_ptr<File> file = LookupFile(handle);
  if (!file) return FileCallFailed(kErrorInvalidHandle);
  if (bytes_out != 0 && !zix::kernel::IsAccessibleRange(bytes_out, 4)) return FileCallFailed(kErrorInvalidParameter);
  Overlapped* record = nullptr;
  if (overlapped != 0 && (record = OverlappedAt(overlapped)) == nullptr) return FileCallFailed(kErrorInvalidParameter);
  const std::optional<u64> offset = record != nullptr ? std::optional<u64>(OffsetOf(*record)) : std::nullopt;
  File::Transfer done = write ? file->Write(buffer, size, offset) : file->Read(buffer, size, offset);
  StoreWord(bytes_out, done.bytes);
  if (record != nullptr) {
    // An overlapped read that starts at the end reports it, as the console's did.
    if (!write && done.status == 0 && done.bytes == 0 && size != 0) done.status = zix::kernel::kStatusEndOfFile;
    record->internal = done.status;
    record->internalHigh = done.bytes;
    if (record->event != 0) SetEvent(record->event);
  }
  return zix::kernel::IsFailure(done.status) ? FileCallFailed(ErrorOfStatus(done.status)) : 1;
}

}  // namespace

u32 CreateFile(u32 name, u32 desired_access, u32 /*share_mode*/, u32 /*security_attributes*/,
               u32 creation_disposition, u32 flags_and_attributes, u32 /*template_file*/) {
  const std::optional<std::string> text = ReadName(name);
  if (!text) {
    zix::KernelLog().warn("CreateFile: the name at {:08X} is not a console text of at most {} bytes", name,
                          kMaxNameLength - 1);
    SetLastError(kErrorInvalidParameter);
    return kInvalidHandleValue;
  }
  zix::kernel::OpenedFile opened =
      zix::kernel::OpenFile(*text, desired_access, creation_disposition, flags_and_attributes);
  if (opened.status != 0) {
    SetLastError(ErrorOfStatus(opened.status));
    return kInvalidHandleValue;
  }
  const u32 handle = zix::kernel::Handles().Insert(std::move(opened.file));
  if (handle == 0) {
    SetLastError(kErrorGenFailure);
    return kInvalidHandleValue;
  }
  return handle;
}
GUEST_FUNCTION_AUTO(CreateFile);

u32 ReadFile(u32 file, u32 buffer, u32 bytes_to_read, u32 bytes_read_out, u32 overlapped) {
  return TransferAndReport(false, file, buffer, bytes_to_read, bytes_read_out, overlapped);
}
GUEST_FUNCTION_AUTO(ReadFile);

u32 WriteFile(u32 file, u32 buffer, u32 bytes_to_write, u32 bytes_written_out, u32 overlapped) {
  return TransferAndReport(true, file, buffer, bytes_to_write, bytes_written_out, overlapped);
}
GUEST_FUNCTION_AUTO(WriteFile);

u32 ReadFileEx(u32 file, u32 buffer, u32 bytes_to_read, u32 overlapped, u32 completion_routine) {
  const std::shared_ptr<File> opened = LookupFile(file);
  Overlapped* record = OverlappedAt(overlapped);
  if (!opened || record == nullptr || completion_routine == 0) return 0;
  const File::Transfer done = opened->Read(buffer, bytes_to_read, OffsetOf(*record));
  if (zix::kernel::IsFailure(done.status)) return 0;
  const bool at_end = done.bytes == 0 && bytes_to_read != 0;
  record->internal = at_end ? zix::kernel::kStatusEndOfFile : zix::kernel::kStatusSuccess;
  record->internalHigh = done.bytes;
  return zix::kernel::QueueApc(zix::kernel::CurrentKernelThread(), completion_routine, at_end ? kErrorHandleEof : 0,
                               done.bytes, overlapped)
             ? 1
             : 0;
}
GUEST_FUNCTION_AUTO(ReadFileEx);

u32 SetFilePointerEx(u32 file, s64 distance, u32 new_position_out, u32 method) {
  const std::shared_ptr<File> opened = LookupFile(file);
  if (!opened) return FileCallFailed(kErrorInvalidHandle);
  if (new_position_out != 0 && !zix::kernel::IsAccessibleRange(new_position_out, 8)) {
    return FileCallFailed(kErrorInvalidParameter);
  }
  u64 position = 0;
  if (const u32 status = opened->Seek(distance, method, &position); status != 0) {
    return FileCallFailed(ErrorOfStatus(status));
  }
  if (new_position_out != 0) guest::Store64(new_position_out, position);
  return 1;
}
GUEST_FUNCTION_AUTO(SetFilePointerEx);

u32 GetFileSize(u32 file, u32 size_high_out) {
  const std::shared_ptr<File> opened = LookupFile(file);
  u64 size = 0;
  const auto invalid = [](u32 error) {
    SetLastError(error);
    return kInvalidFileSize;
  };
  if (!opened) return invalid(kErrorInvalidHandle);
  if (const u32 status = opened->QuerySize(&size); status != 0) return invalid(ErrorOfStatus(status));
  if (!StoreWord(size_high_out, static_cast<u32>(size >> 32))) return invalid(kErrorInvalidParameter);
  return static_cast<u32>(size);
}
GUEST_FUNCTION_AUTO(GetFileSize);

u32 GetFileSizeEx(u32 file, u32 size_out) {
  const std::shared_ptr<File> opened = LookupFile(file);
  u64 size = 0;
  if (!opened || !zix::kernel::IsAccessibleRange(size_out, 8) || opened->QuerySize(&size) != 0) return 0;
  guest::Store64(size_out, size);
  return 1;
}
GUEST_FUNCTION_AUTO(GetFileSizeEx);

}  // namespace console::sysapi
