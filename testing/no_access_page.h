// Makes one page of console memory inaccessible while it lives, so that a read or write past the
// data placed just before it faults at once. Header-only.
#pragma once

#include <sys/mman.h>

#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"

namespace testing_support {

inline constexpr u32 kNoAccessPageSize = 0x1000;

class NoAccessPage {
 public:
  // `address` is page-aligned.
  explicit NoAccessPage(u32 address) : host_(guest::HostAddress(address)) {
    ok_ = mprotect(host_, kNoAccessPageSize, PROT_NONE) == 0;
  }
  ~NoAccessPage() { mprotect(host_, kNoAccessPageSize, PROT_READ | PROT_WRITE); }
  NoAccessPage(const NoAccessPage&) = delete;
  NoAccessPage& operator=(const NoAccessPage&) = delete;
  bool ok() const { return ok_; }

 private:
  u8* host_;
  bool ok_ = false;
};

}  // namespace testing_support
