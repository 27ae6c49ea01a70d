// The main of every test program: tests run headless (SDL's dummy video and audio drivers) unless
// the caller chose otherwise, and death tests re-run the program rather than fork a threaded one.
//
// Temporary files: the program makes one folder of its own and points TMPDIR at it, so that every
// temporary folder of its tests is made inside. The death-test children that re-run the program
// inherit it; they end through exit() and never run their tests' clean-up, so the first process
// removes the whole folder when the tests are done.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kOwnFolderVariable = "QUORLAN_TEST_TMPDIR";

// The program's own temporary folder when this process made it; empty in a death-test child, or
// when it cannot be made (tests then use the usual folder).
std::filesystem::path MakeOwnTemporaryFolder() {
  if (std::getenv(kOwnFolderVariable) != nullptr) return {};
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "quorlan-tests-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) return {};
  setenv("TMPDIR", pattern.c_str(), /*overwrite=*/1);
  setenv(kOwnFolderVariable, pattern.c_str(), /*overwrite=*/1);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", /*overwrite=*/0);
  setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path own_folder = MakeOwnTemporaryFolder();
  const int result = RUN_ALL_TESTS();
  if (!own_folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(own_folder, ec);
  }
  return result;
}
