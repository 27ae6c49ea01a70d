// SIGINT (Ctrl+C in a terminal) and SIGTERM as quit requests from the moment the process entry
// starts: the signal handler only writes the signal's number into a pipe, and a thread of this
// object hands each to the handler. A signal that comes before the handler is set waits for it, so
// none is lost while the program starts. While this object lives the signals no longer end the
// process; it gives back their earlier handling when it goes. One at a time in a process.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zix::ui {

class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Any thread. `handler` runs on this object's thread, for each signal in order (first those that
  // came before it was set); null keeps later signals waiting. Once SetHandler returns, an earlier
  // handler no longer runs.
  void SetHandler(std::function<void(int signal)> handler);

  // "SIGINT" or "SIGTERM".
  static const char* Name(int signal);

 private:
  void Watch();

  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::function<void(int)> handler_;  // under mutex_; it also runs under it
  std::vector<int> waiting_;          // under mutex_
  std::thread thread_;
};

}  // namespace zix::ui
