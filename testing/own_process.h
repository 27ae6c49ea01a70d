// For a test that needs a process of its own (a title is launched once per process): its body runs
// in a fresh run of the test program made for this test alone, through GoogleTest's death-test
// machinery (which starts the program again), so the test passes in any order, beside any other
// test, and when its program runs whole. The fixture's set-up runs in both processes; the checks
// that fail in the fresh run are shown in the test's failure message. The suites of such tests end
// in "InOwnProcessTest". Header-only.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

namespace own_process {

// GoogleTest reports nothing from the process it starts for a death test: the checks are collected
// there and their failures written to the standard error, which the first process shows.
inline int ReportFailures(const ::testing::TestPartResultArray& results) {
  int failures = 0;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    ++failures;
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "unknown file",
                 result.line_number(), result.message());
  }
  return failures;
}

}  // namespace own_process

template <typename Body>
void RunInOwnProcess(Body body) {
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray results;
        {
          const ::testing::ScopedFakeTestPartResultReporter collect(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          body();
        }
        std::exit(own_process::ReportFailures(results) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "the test failed in a process of its own: its failed checks are above";
}

}  // namespace testing_support
