#include "game/services/startup_data_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/render/display_modes.h"
#include "game/system/archive_test_support.h"
#include "testing/log_capture.h"
#include "tools/sample_game_data.h"

namespace game {
namespace {

class StartupDataSourcesTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    std::string error;
    ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game", &error)) << error;
  }
};

TEST_F(StartupDataSourcesTest, TheSamplesStartupPacksAreFoundOnceTheSourcesAreSetUp) {
  EXPECT_EQ(Find("SYST/SPL0").result, 0u);
  DisplayRecordData->outputFlags = 0;
  EXPECT_EQ(SetUpDataSourcesChecked(), 1u);
  EXPECT_EQ(*StartupDataLoaded, 1u);
  for (const sample_data::SamplePack& pack : sample_data::SampleStartupPacks()) {
    const Found found = Find(pack.entry.path);
    EXPECT_EQ(found.result, 1u) << pack.entry.path;
    EXPECT_EQ(found.info.dataPosition, pack.entry.dataSector) << pack.entry.path;
  }
  EXPECT_EQ(Find("LANG/S56L0").result, 1u);
  EXPECT_EQ(SetUpDataSourcesChecked(), 0u) << "once a run";
}

TEST_F(StartupDataSourcesTest, WithoutTheMainDirectoryOfItsModeTheNameListsArchivesAreUsed) {
  // A non-zero output mode asks for the wide main directory, which the sample does not have.
  DisplayRecordData->outputFlags = 64;
  EXPECT_EQ(SetUpDataSourcesChecked(), 0u);
  EXPECT_EQ(*StartupDataLoaded, 0u);
  SetUpDataSources();
  EXPECT_EQ(*StartupDataLoaded, 1u);
  EXPECT_EQ(Find("SYST/COMW").result, 1u);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\DATA0.ARC"}));
  SetUpDataSources();
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\DATA0.ARC"})) << "once a run";
}

TEST_F(StartupDataSourcesTest, AMissingNameListIsNamedAndNoArchiveIsListed) {
  std::filesystem::remove(folder_.path() / "game" / "archive.lst");
  testing_support::LogCapture log;
  DisplayRecordData->outputFlags = 64;
  SetUpDataSources();
  EXPECT_EQ(Find("SYST/SPL0").result, 0u);
  EXPECT_TRUE(NodeNames().empty());
  bool named = false;
  for (const std::string& message : log.Messages("services")) {
    named |= message.find("the name list") != std::string::npos && message.find("was not read") != std::string::npos;
  }
  EXPECT_TRUE(named);
}

}  // namespace
}  // namespace game
