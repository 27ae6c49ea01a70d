#include "runtime/cpu/static_initializers.h"

#include <mutex>
#include <vector>

namespace guest {

namespace {

struct Runners {
  std::mutex mutex;
  std::vector<StaticInitializerRunner> runners;
};

Runners& Registered() {
  // Never destroyed: filled from static initialisers, used until the process ends.
  static auto* runners = new Runners();
  return *runners;
}

}  // namespace

detail::StaticInitializerRunnerRegistrar::StaticInitializerRunnerRegistrar(StaticInitializerRunner runner) {
  Runners& r = Registered();
  std::lock_guard lock(r.mutex);
  r.runners.push_back(runner);
}

void RunTitleStaticInitializers() {
  std::vector<StaticInitializerRunner> runners;
  {
    Runners& r = Registered();
    std::lock_guard lock(r.mutex);
    runners = r.runners;
  }
  for (StaticInitializerRunner run : runners) run();
}

}  // namespace guest
