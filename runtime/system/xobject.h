// A kernel object handed to the shell: counted references over the kernel's object.
#pragma once

#include <atomic>
#include <memory>

#include "runtime/base/types.h"

namespace zix::kernel {
class WaitableObject;
}

namespace zix::system {

class XObject {
 public:
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  // A new object starts with one reference, its creator's.
  void Retain();
  // Drops one reference; the last one deletes the object.
  void Release();

  // Waits until the object is signalled (a thread: until it has ended). `timeout` null waits
  // without end; otherwise it is a console time in 100-ns units, negative for a relative time (0
  // only polls). The arguments before it are the console wait's reason, processor mode and
  // alertable flag. The wait's status: 0, or kStatusTimeout.
  u32 Wait(u32 wait_reason, u32 processor_mode, u32 alertable, const s64* timeout);

  const std::shared_ptr<kernel::WaitableObject>& object() const { return object_; }

 protected:
  explicit XObject(std::shared_ptr<kernel::WaitableObject> object);
  virtual ~XObject();

 private:
  std::atomic<u32> references_{1};
  std::shared_ptr<kernel::WaitableObject> object_;
};

}  // namespace zix::system
