#include "src/title_update.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "runtime/cpu/function_registry.h"
#include "runtime/runtime.h"
#include "runtime/system/kernel_state.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"
#include "testing/message_box_capture.h"
#include "testing/temp_folder.h"
#include "tools/xex_images.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::string kTu2 = Text(sample_data::PatchHeader(0x205, 0x5));

std::string Message(const std::string& detail) {
  return "Quorlan needs its title update (TU 2, version 0.0.2.5).\n\n" + detail +
         "\n\nImport the title update package (TU_...) with the launcher's \"Import DLC or title update...\" "
         "button, or copy its default.xexp next to default.xex.";
}

class TitleUpdateTest : public ::testing::Test {
 protected:
  zix::PathConfig Paths() const {
    zix::PathConfig paths;
    paths.game_data_root = folder.path() / "game";
    paths.user_data_root = folder.path() / "user";
    return paths;
  }
  fs::path Package(const std::string& name) const {
    return quorlan::TitleUpdatePackageFolder(folder.path() / "user") / name;
  }
  void WritePackage(const std::string& name, const std::string& contents) const {
    folder.Write(fs::relative(Package(name), folder.path()) / "default.xexp", contents);
  }

  TempFolder folder;
  testing_support::LogCapture log;
  testing_support::MessageBoxCapture boxes;
};

TEST_F(TitleUpdateTest, ThePackageFolderIsTheTitlesUpdateFolderInUserData) {
  EXPECT_EQ(quorlan::TitleUpdatePackageFolder("/u"), fs::path("/u/0000000000000000/5A4B0C01/000B0000"));
  const auto file = folder.Write("p.xexp", kTu2);
  EXPECT_EQ(quorlan::ReadPatchVersions(file), (std::pair<uint32_t, uint32_t>{0x205, 0x5}));
  EXPECT_EQ(quorlan::ReadPatchVersions(folder.path() / "missing"), std::nullopt);
}

TEST_F(TitleUpdateTest, AMatchingPackageBecomesTheUpdateFolder) {
  WritePackage("TU_other", Text(sample_data::PatchHeader(0x305, 0x205)));
  WritePackage("TU_2", kTu2);
  folder.Write(fs::relative(Package("a_file"), folder.path()), kTu2);  // not a folder
  zix::PathConfig paths = Paths();
  quorlan::ConfigureTitleUpdatePaths(paths);
  EXPECT_EQ(paths.update_data_root, Package("TU_2"));
  EXPECT_EQ(log.Messages("core"), (std::vector<std::string>{"Title update 0.0.2.5: " + Package("TU_2").string()}));
  EXPECT_TRUE(quorlan::CheckTitleUpdatePresent(paths));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(TitleUpdateTest, TheFirstMatchingPackageInListingOrderWins) {
  for (const char* name : {"TU_a", "TU_b", "TU_c"}) WritePackage(name, kTu2);
  fs::path first;
  for (const auto& entry : fs::directory_iterator(quorlan::TitleUpdatePackageFolder(folder.path() / "user"))) {
    first = entry.path();
    break;
  }
  zix::PathConfig paths = Paths();
  quorlan::ConfigureTitleUpdatePaths(paths);
  EXPECT_EQ(paths.update_data_root, first);
}

TEST_F(TitleUpdateTest, APatchBesideTheExecutableOrAGivenFolderStopsTheSearch) {
  WritePackage("TU_2", kTu2);

  folder.Write("game/default.xexp", kTu2);
  zix::PathConfig beside = Paths();
  quorlan::ConfigureTitleUpdatePaths(beside);
  EXPECT_TRUE(beside.update_data_root.empty());
  EXPECT_TRUE(quorlan::CheckTitleUpdatePresent(beside));

  fs::remove(folder.path() / "game/default.xexp");
  zix::PathConfig given = Paths();
  given.update_data_root = folder.path() / "given";
  quorlan::ConfigureTitleUpdatePaths(given);
  EXPECT_EQ(given.update_data_root, folder.path() / "given");
  EXPECT_TRUE(log.Messages("core").empty());  // no package was looked at

  EXPECT_FALSE(quorlan::CheckTitleUpdatePresent(given));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message("No title update was found.")}));
  EXPECT_EQ(boxes.Messages()[0].type, zix::ui::MessageBoxType::kError);
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", Message("No title update was found.")));
}

TEST_F(TitleUpdateTest, NoPackagesIsAQuietSearch) {
  zix::PathConfig paths = Paths();
  quorlan::ConfigureTitleUpdatePaths(paths);
  EXPECT_TRUE(paths.update_data_root.empty());
  zix::PathConfig no_game;
  no_game.user_data_root = folder.path() / "user";
  quorlan::ConfigureTitleUpdatePaths(no_game);
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_FALSE(quorlan::CheckTitleUpdatePresent(paths));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message("No title update was found.")}));
}

TEST_F(TitleUpdateTest, AWrongPatchIsNamedInTheMessage) {
  const std::string short_file = kTu2.substr(0, 23);
  const std::string foreign = "XEX1" + kTu2.substr(4);
  struct Case {
    std::string contents;
    std::string detail_after_path;
  };
  const Case cases[] = {
      {Text(sample_data::PatchHeader(0x205, 0x4)), " is title update version 0.0.2.5 (for 0.0.0.4)."},
      {Text(sample_data::PatchHeader(0x305, 0x5)), " is title update version 0.0.3.5 (for 0.0.0.5)."},
      {short_file, " is not a title update patch."},
      {foreign, " is not a title update patch."},
  };
  for (const Case& c : cases) {
    WritePackage("TU_x", c.contents);
    zix::PathConfig paths = Paths();
    quorlan::ConfigureTitleUpdatePaths(paths);  // skipped: not the patch needed
    EXPECT_TRUE(paths.update_data_root.empty());

    paths.update_data_root = Package("TU_x");
    EXPECT_FALSE(quorlan::CheckTitleUpdatePresent(paths));
    EXPECT_EQ(boxes.Texts().back(), Message((Package("TU_x") / "default.xexp").string() + c.detail_after_path));
  }
}

class LoadedVersionTest : public testing_support::ConsoleMemoryTest {
 protected:
  TempFolder folder;
  testing_support::MessageBoxCapture boxes;
};

TEST_F(LoadedVersionTest, TheLoadedVersionMustBeThePatchedOne) {
  folder.Write("game/default.xex", Text(sample_data::ExecutableHeader(0x5, 0x5A4B0C01)));
  zix::PPCImageInfo info;
  info.func_mappings = guest::FunctionRegistry::Global().table();
  zix::Runtime runtime(folder.path() / "game", folder.path() / "user", {}, {}, {});
  ASSERT_EQ(runtime.Setup(info, zix::RuntimeConfig{}), 0u);
  ASSERT_EQ(runtime.LoadXexImage("game:\\default.xex"), 0u);

  EXPECT_FALSE(quorlan::CheckLoadedVersion(&runtime, 0x205));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                               Message("The loaded executable is version 0.0.0.5; the patch was not applied.")}));
  EXPECT_TRUE(quorlan::CheckLoadedVersion(&runtime, 0x5));

  EXPECT_FALSE(quorlan::CheckLoadedVersion(nullptr, 0x205));
  EXPECT_EQ(boxes.Texts().back(), Message("The loaded executable is version 0.0.0.0; the patch was not applied."));

  folder.Write("game/default.xexp", kTu2);
  zix::Runtime patched(folder.path() / "game", folder.path() / "user", {}, {}, {});
  ASSERT_EQ(patched.Setup(info, zix::RuntimeConfig{}), 0u);
  ASSERT_EQ(patched.LoadXexImage("game:\\default.xex"), 0u);
  EXPECT_TRUE(quorlan::CheckLoadedVersion(&patched, 0x205));
}

}  // namespace
