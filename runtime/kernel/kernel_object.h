// Kernel objects: what a handle names. Objects are reference counted (std::shared_ptr); the handle
// table holds one reference per open handle, and a thread waiting on an object holds another, so
// closing a handle never pulls an object out from under a wait.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/base/types.h"

namespace zix::kernel {

class KernelObject : public std::enable_shared_from_this<KernelObject> {
 public:
  enum class Type { kEvent, kSemaphore, kThread, kFile, kNotificationListener, kEnumerator };

  KernelObject(Type type, std::string name) : type_(type), name_(std::move(name)) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  Type type() const { return type_; }
  // A label given at creation, for logs only; objects are never looked up by name.
  const std::string& name() const { return name_; }

 private:
  const Type type_;
  const std::string name_;
};

struct WaitBlock;

// An object a thread can wait on. Its signal state is read and changed only under the dispatcher
// lock (dispatcher.h).
class WaitableObject : public KernelObject {
 public:
  using KernelObject::KernelObject;

  // Under the dispatcher lock: whether a wait on the object would be satisfied now.
  virtual bool IsSignaledLocked() const = 0;
  // Under the dispatcher lock: a wait has been satisfied by the object and takes its signal
  // (an auto-reset event resets, a semaphore counts down).
  virtual void ConsumeLocked() {}

  // How many threads sleep on the object now.
  size_t waiting_thread_count() const;

 protected:
  // Under the dispatcher lock, after the object became signalled: satisfies waiting threads in
  // the order they began to wait, for as long as the object stays signalled.
  void SignalLocked();

 private:
  friend class Dispatcher;
  std::list<WaitBlock*> waiters_;
};

// The text at console address `address` (0 for none) as an object label: at most 255 bytes, and
// "" for an address that is not readable.
std::string ReadObjectName(u32 address);

}  // namespace zix::kernel
