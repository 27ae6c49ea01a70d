#include "sdk/src/ui/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::ui {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// The pipe's writing end for the signal handler; -1 while no QuitSignals lives.
std::atomic<int> signal_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

struct sigaction previous[std::size(kSignals)];
bool installed[std::size(kSignals)] = {};

// Only what is safe in a signal handler: one write.
void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  const int fd = signal_pipe.load();
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) {
    CoreLog().error("Cannot watch for quit signals: {}", std::strerror(errno));
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  signal_pipe.store(pipe_[1]);
  thread_ = std::thread([this] { Watch(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    // A signal the parent had ignored (a background job, nohup) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(kSignals[i], &action, &previous[i]) == 0;
  }
}

QuitSignals::~QuitSignals() {
  if (pipe_[1] < 0) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (installed[i]) sigaction(kSignals[i], &previous[i], nullptr);
    installed[i] = false;
  }
  signal_pipe.store(-1);
  const unsigned char stop = 0;
  [[maybe_unused]] const ssize_t written = ::write(pipe_[1], &stop, 1);
  thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void QuitSignals::SetHandler(std::function<void(int signal)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
  if (!handler_) return;
  for (int signal : waiting_) handler_(signal);
  waiting_.clear();
}

const char* QuitSignals::Name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal";
  }
}

void QuitSignals::Watch() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t got = ::read(pipe_[0], &number, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || number == 0) return;  // the destructor's stop
    std::lock_guard lock(mutex_);
    if (handler_) {
      handler_(number);
    } else {
      waiting_.push_back(number);
    }
  }
}

}  // namespace zix::ui
