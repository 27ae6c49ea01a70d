#include "testing/console_memory_fixture.h"

#include <string>

#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/resolver.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

// The console C runtime's static initialisers, where the test program has the console libraries
// (runtime tests do not).
namespace console::crt {
__attribute__((weak)) void RunStaticInitializers();
}  // namespace console::crt

namespace testing_support {

void PrepareConsoleImage() {
  guest::FunctionRegistry& registry = guest::FunctionRegistry::Global();
  std::string error;
  if (!registry.built()) {
    ASSERT_TRUE(registry.Build(&error)) << error;
  }
  if (zix::InstalledFunctionTable() != registry.table()) {
    // The code range of the console image: functions registered by address resolve through it.
    zix::InstallFunctionTable(registry.table(), guest::map::kImageBase, guest::map::kImageSize);
  }
  ASSERT_TRUE(guest::WriteImageData(&error)) << error;
  if (console::crt::RunStaticInitializers != nullptr) console::crt::RunStaticInitializers();
}

void ConsoleMemoryTest::SetUp() {
  guest::ResetMemory();
  PrepareConsoleImage();
}

}  // namespace testing_support
