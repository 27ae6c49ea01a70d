// The console system API's file calls, as the game calls them. Names are console texts such as
// "game:\dir\file.arc" (runtime/kernel/virtual_file_system.h); an open file is a kernel object
// named by a handle and closed with CloseHandle (sync.h). Reads and writes move bytes straight
// between the host file and console memory and are refused when the console range they name is
// not console memory.
#pragma once

#include "console/sysapi/error_codes.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

inline constexpr u32 kInvalidHandleValue = 0xFFFFFFFF;
inline constexpr u32 kInvalidFileSize = 0xFFFFFFFF;

// CreateFile's access, sharing and disposition words.
inline constexpr u32 kAccessRead = 0x80000000;
inline constexpr u32 kAccessWrite = 0x40000000;
inline constexpr u32 kAccessReadWrite = kAccessRead | kAccessWrite;
inline constexpr u32 kShareRead = 1;
inline constexpr u32 kCreateAlways = 2;
inline constexpr u32 kOpenExisting = 3;
inline constexpr u32 kOpenAlways = 4;

// The console's overlapped record: where a transfer starts and how it ended.
struct Overlapped {
  /*0x00*/ be<u32> internal;      // status of the finished transfer
  /*0x04*/ be<u32> internalHigh;  // bytes transferred
  /*0x08*/ be<u32> offset;        // file offset, low and high words
  /*0x0C*/ be<u32> offsetHigh;
  /*0x10*/ be<u32> event;         // event handle signalled when a ReadFile/WriteFile transfer ends, or 0
};
GUEST_OFFSET(Overlapped, offset, 0x08);
GUEST_OFFSET(Overlapped, event, 0x10);
GUEST_SIZE(Overlapped, 0x14);

// Opens or creates a file (access, dispositions and flags as in runtime/kernel/file.h). The share
// mode, security record and template are not examined. The handle, or kInvalidHandleValue.
u32 CreateFile(u32 name, u32 desired_access, u32 share_mode, u32 security_attributes, u32 creation_disposition,
               u32 flags_and_attributes, u32 template_file);

// Without an overlapped record the transfer starts at the file position, which moves past it;
// with one, at the record's offset, and the record (and its event) report the result. The bytes
// moved go to the u32 at bytes_out when it is not 0. 1, or 0 on failure; a read that starts at
// the end of the file moves 0 bytes and gives 1, or 0 with an overlapped record.
u32 ReadFile(u32 file, u32 buffer, u32 bytes_to_read, u32 bytes_read_out, u32 overlapped);
u32 WriteFile(u32 file, u32 buffer, u32 bytes_to_write, u32 bytes_written_out, u32 overlapped);

// Reads at the overlapped record's offset and queues completion_routine(error code, bytes read,
// overlapped) to the calling thread; it runs only in that thread's next alertable wait or sleep,
// which then reports WAIT_IO_COMPLETION. The read itself is done before this returns. 1 when the
// completion was queued (also for a read at the end of the file: error kErrorHandleEof, 0 bytes);
// 0, with nothing queued, when the read could not be issued.
u32 ReadFileEx(u32 file, u32 buffer, u32 bytes_to_read, u32 overlapped, u32 completion_routine);

// Moves the file position by `distance` from the start (0), the position (1) or the end (2); any
// other method counts from the start. The new position goes to the big-endian u64 at
// new_position_out when it is not 0. 1, or 0 (position unchanged) for a position before the start.
u32 SetFilePointerEx(u32 file, s64 distance, u32 new_position_out, u32 method);

// The size's low word (the high word to size_high_out when it is not 0), or kInvalidFileSize.
u32 GetFileSize(u32 file, u32 size_high_out);
// The size as a big-endian u64 at size_out; 1, or 0.
u32 GetFileSizeEx(u32 file, u32 size_out);

}  // namespace console::sysapi
