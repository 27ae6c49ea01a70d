#include "testing/console_memory_fixture.h"

#include <string>

#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/resolver.h"
#include "runtime/cpu/static_initializers.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"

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
  // The console C runtime's, where the test program has the console libraries (runtime tests do not).
  guest::RunTitleStaticInitializers();
}

void ConsoleMemoryTest::SetUp() {
  guest::ResetMemory();
  PrepareConsoleImage();
}

}  // namespace testing_support
