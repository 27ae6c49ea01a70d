#include "console/sysapi/last_error.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/file.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/virtual_file_system.h"

namespace console::sysapi {

namespace {
// Console threads are host threads, one each: the host's thread-local word is the thread's own.
thread_local u32 lastError = kErrorSuccess;
}  // namespace

u32 GetLastError() { return lastError; }
void SetLastError(u32 error) { lastError = error; }

u32 ErrorOfStatus(u32 status) {
  namespace kernel = zix::kernel;
  switch (status) {
    case kernel::kStatusSuccess: return kErrorSuccess;
    case kernel::kStatusObjectNameNotFound: return kErrorFileNotFound;
    case kernel::kStatusObjectPathNotFound:
    case kernel::kStatusObjectNameInvalid: return kErrorPathNotFound;
    case kernel::kStatusAccessDenied:
    case kernel::kStatusFileIsADirectory: return kErrorAccessDenied;
    case kernel::kStatusInvalidHandle: return kErrorInvalidHandle;
    case kernel::kStatusInvalidParameter: return kErrorInvalidParameter;
    case kernel::kStatusEndOfFile: return kErrorHandleEof;
    case kernel::kStatusDiskFull: return kErrorDiskFull;
    case kernel::kStatusObjectNameCollision: return kErrorAlreadyExists;
    default: return kErrorGenFailure;
  }
}

GUEST_FUNCTION_AUTO(GetLastError);
GUEST_FUNCTION_AUTO(SetLastError);

}  // namespace console::sysapi
