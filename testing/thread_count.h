// The threads the test process has now (its entries in /proc/self/task), for tests that check that
// threads a component made were all joined. Header-only.
#pragma once

#include <cstddef>
#include <filesystem>

namespace testing_support {

inline size_t ProcessThreadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

}  // namespace testing_support
