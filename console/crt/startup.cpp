#include "console/crt/startup.h"

#include <algorithm>
#include <mutex>

#include "runtime/cpu/call.h"
#include "runtime/cpu/entry_point.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/cpu/static_initializers.h"
#include "runtime/kernel/command_line.h"
#include "runtime/kernel/kernel_init.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

namespace {

struct Registrations {
  std::mutex mutex;
  std::vector<std::pair<MainFunction, std::string>> mains;
  struct Initializer {
    int order;
    StaticInitializer function;
  };
  std::vector<Initializer> initializers;  // in registration order
  std::vector<u32> exit_handlers;         // in registration order
};

Registrations& Registered() {
  // Never destroyed: filled from static initialisers, used until the process ends.
  static auto* registrations = new Registrations();
  return *registrations;
}

}  // namespace

void RunStaticInitializers() {
  std::vector<Registrations::Initializer> initializers;
  {
    Registrations& r = Registered();
    std::lock_guard lock(r.mutex);
    initializers = r.initializers;
  }
  std::stable_sort(initializers.begin(), initializers.end(),
                   [](const auto& a, const auto& b) { return a.order < b.order; });
  for (const auto& initializer : initializers) initializer.function();
}
GUEST_STATIC_INITIALIZER_RUNNER(RunStaticInitializers);

namespace {

// Handlers registered while others run (by a handler) run too, newest first.
void RunExitHandlers() {
  Registrations& r = Registered();
  for (;;) {
    u32 routine;
    {
      std::lock_guard lock(r.mutex);
      if (r.exit_handlers.empty()) return;
      routine = r.exit_handlers.back();
      r.exit_handlers.pop_back();
    }
    guest::Call<void>(routine);
  }
}

// The argument vector in console memory, inside `frame`: argc + 1 words (the last 0), then the texts.
u32 BuildArgv(guest::StackFrame& frame, const std::vector<std::string>& args) {
  u32 size = 4 * static_cast<u32>(args.size() + 1);
  for (const std::string& arg : args) size += static_cast<u32>(arg.size()) + 1;
  const u32 argv = frame.Alloc(size);
  u32 text = argv + 4 * static_cast<u32>(args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    guest::Store32(argv + 4 * static_cast<u32>(i), text);
    guest::WriteBytes(text, args[i].data(), args[i].size());
    text += static_cast<u32>(args[i].size()) + 1;  // the frame is zero-filled: the terminator is there
  }
  return argv;
}

std::string ReadCommandLine() {
  const u32 address = zix::kernel::LoadedCommandLineAddress();
  std::string text;
  for (u32 i = 0; i + 1 < zix::kernel::kCommandLineCapacity; ++i) {
    const u8 c = guest::Load8(address + i);
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

}  // namespace

detail::MainRegistrar::MainRegistrar(MainFunction main, const char* name) {
  Registrations& r = Registered();
  std::lock_guard lock(r.mutex);
  r.mains.emplace_back(main, name);
}

detail::StaticInitializerRegistrar::StaticInitializerRegistrar(int order, StaticInitializer initializer) {
  Registrations& r = Registered();
  std::lock_guard lock(r.mutex);
  r.initializers.push_back({order, initializer});
}

s32 atexit(u32 routine) {
  if (routine == 0) return -1;
  Registrations& r = Registered();
  std::lock_guard lock(r.mutex);
  r.exit_handlers.push_back(routine);
  return 0;
}

std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  size_t dropped = 0;
  auto finish = [&] {
    if (!in_word) return;
    if (words.size() < kMaxArguments) {
      words.push_back(std::move(word));
    } else {
      ++dropped;
    }
    word.clear();
    in_word = false;
  };
  for (const char c : command_line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      finish();
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  finish();
  if (dropped != 0)
    zix::CrtLog().warn("Command line: {} arguments past the first {} are dropped", dropped, kMaxArguments);
  return words;
}

u32 xstart() {
  RunStaticInitializers();

  MainFunction main = nullptr;
  {
    Registrations& r = Registered();
    std::lock_guard lock(r.mutex);
    if (r.mains.size() == 1) {
      main = r.mains[0].first;
    } else if (r.mains.empty()) {
      zix::CrtLog().error("The title has no main function; there is nothing to run");
    } else {
      zix::CrtLog().error("Two main functions are registered: {} and {}; neither is run", r.mains[0].second,
                          r.mains[1].second);
    }
  }

  s32 result = 1;
  if (main != nullptr) {
    const std::vector<std::string> args = SplitCommandLine(ReadCommandLine());
    guest::StackFrame frame;
    const u32 argv = BuildArgv(frame, args);
    result = main(static_cast<s32>(args.size()), argv);
  }

  RunExitHandlers();
  zix::kernel::XamLoaderTerminateTitle();
  return static_cast<u32>(result);
}
GUEST_ENTRY_POINT(xstart);

}  // namespace console::crt
