// The console C runtime's start-up, run by the console main thread from the console entry point:
// the registered static initialisers in their declared order, the command line split into at most
// 16 arguments, the game's main, the exit handlers in reverse order of registration, and the end
// of the title.
//
//   s32 GameMain(s32 argc, u32 argv);           // argv: console address of argc + 1 words
//   GUEST_MAIN(GameMain);
//   GUEST_STATIC_INITIALIZER(10, InitRegion);   // lower orders first; equal orders as registered
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/types.h"

namespace console::crt {

inline constexpr size_t kMaxArguments = 16;

using MainFunction = s32 (*)(s32 argc, u32 argv);
using StaticInitializer = void (*)();

// The console entry point: returns main's result as the console main thread's exit code (1 when
// the program has no main).
u32 xstart();

// Runs every registered static initialiser in order. xstart does this first; test fixtures do it
// on fresh console memory, as the title's start would, through the runtime's
// guest::RunTitleStaticInitializers.
void RunStaticInitializers();

// Registers `routine` (a console function address) to run at exit, after main returns. 0 on
// success, -1 for a null routine.
s32 atexit(u32 routine);

// The words of a command line: blanks (space, tab) separate them, double quotes group blanks into
// a word and are dropped. At most kMaxArguments; the rest are dropped.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

namespace detail {
struct MainRegistrar {
  MainRegistrar(MainFunction main, const char* name);
};
struct StaticInitializerRegistrar {
  StaticInitializerRegistrar(int order, StaticInitializer initializer);
};
}  // namespace detail

}  // namespace console::crt

#define GUEST_MAIN(function) \
  static const ::console::crt::detail::MainRegistrar guest_main_registrar(&function, #function)

#define GUEST_STATIC_INITIALIZER_CONCAT_INNER(a, b) a##b
#define GUEST_STATIC_INITIALIZER_CONCAT(a, b) GUEST_STATIC_INITIALIZER_CONCAT_INNER(a, b)
#define GUEST_STATIC_INITIALIZER(order, function)                               \
  static const ::console::crt::detail::StaticInitializerRegistrar               \
      GUEST_STATIC_INITIALIZER_CONCAT(guest_static_initializer_, __COUNTER__)(order, &function)
