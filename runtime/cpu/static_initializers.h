// The title's static initialisers, which its entry point runs before main. The library that has
// them (the console C runtime) registers the routine that runs them, once in the program, so that
// test fixtures, benchmarks and tools can run them on fresh console memory as the title's start
// would, without depending on that library:
//
//   GUEST_STATIC_INITIALIZER_RUNNER(RunStaticInitializers);
#pragma once

namespace guest {

using StaticInitializerRunner = void (*)();

// Runs every registered runner, in registration order; nothing in a program without one (the
// runtime's own tests have no console libraries).
void RunTitleStaticInitializers();

namespace detail {
struct StaticInitializerRunnerRegistrar {
  explicit StaticInitializerRunnerRegistrar(StaticInitializerRunner runner);
};
}  // namespace detail

}  // namespace guest

#define GUEST_STATIC_INITIALIZER_RUNNER(function) \
  static const ::guest::detail::StaticInitializerRunnerRegistrar guest_static_initializer_runner(&function)
