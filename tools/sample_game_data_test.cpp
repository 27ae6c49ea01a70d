#include "tools/sample_game_data.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"
#include "tools/xex_images.h"

namespace {

namespace fs = std::filesystem;

std::string SampleText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun MakeSampleData(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = sample_data::MakeSampleDataMain(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(MakeSampleDataTest, HelpGoesToStandardOutputAndOtherOptionsAreRefused) {
  testing_support::TempFolder folder;
  const fs::path old_dir = fs::current_path();
  fs::current_path(folder.path());  // a refused option must not become a folder here
  struct Case {
    std::vector<std::string> args;
    int status;
    bool usage_on_out;
    bool usage_on_err;
  };
  const Case cases[] = {
      {{"--help"}, 0, true, false},
      {{"-h"}, 0, true, false},
      {{"game", "--help"}, 0, true, false},
      {{"--version"}, 2, false, true},
      {{"-x"}, 2, false, true},
      {{"-"}, 2, false, true},
      {{}, 2, false, true},
      {{"a", "b"}, 2, false, true},
  };
  for (const Case& c : cases) {
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    const ToolRun run = MakeSampleData(c.args);
    EXPECT_EQ(run.status, c.status) << name;
    EXPECT_EQ(run.out.starts_with("usage: make_sample_data <folder>\n"), c.usage_on_out) << name;
    EXPECT_EQ(run.err.find("usage: make_sample_data <folder>\n") != std::string::npos, c.usage_on_err) << name;
  }
  EXPECT_EQ(MakeSampleData({"--version"}).err.substr(0, 41), "make_sample_data: unknown option --versio");
  EXPECT_TRUE(fs::is_empty(folder.path()));  // no folder named after an option
  fs::current_path(old_dir);
}

TEST(MakeSampleDataTest, WritesTheSampleAndNeverReplacesAFileThatIsNotItsOwn) {
  const std::string xex = SampleText(sample_data::ExecutableHeader(sample_data::kSampleVersion, sample_data::kSampleTitleId));
  const std::string xexp =
      SampleText(sample_data::PatchHeader(sample_data::kSamplePatchTarget, sample_data::kSampleVersion));
  const std::string real_xex = xex + std::string(4096, 'C');  // a header with code behind it
  struct Case {
    const char* name;
    std::function<void(const testing_support::TempFolder&)> arrange;
    int status;
    std::vector<std::string> kept;  // named in the message
  };
  const std::vector<Case> cases = {
      {"new folder", [](const auto&) {}, 0, {}},
      {"empty folder", [](const auto& f) { fs::create_directories(f.path() / "game"); }, 0, {}},
      {"an earlier sample", [&](const auto& f) { f.Write("game/default.xex", xex); f.Write("game/default.xexp", xexp); },
       0, {}},
      {"only the patch, the sample's", [&](const auto& f) { f.Write("game/default.xexp", xexp); }, 0, {}},
      {"a real executable", [&](const auto& f) { f.Write("game/default.xex", real_xex); }, 1, {"default.xex"}},
      {"same size, other bytes",
       [&](const auto& f) {
         std::string other = xex;
         other.back() ^= 1;
         f.Write("game/default.xex", other);
       },
       1, {"default.xex"}},
      {"a real patch", [&](const auto& f) { f.Write("game/default.xexp", xexp + "more"); }, 1, {"default.xexp"}},
      {"both real",
       [&](const auto& f) {
         f.Write("game/default.xex", real_xex);
         f.Write("game/default.xexp", "patch");
       },
       1, {"default.xex", "default.xexp"}},
      {"a folder of that name", [](const auto& f) { fs::create_directories(f.path() / "game/default.xex"); }, 1,
       {"default.xex"}},
      {"a real archive directory", [](const auto& f) { f.Write("game/archive.dir", "the game's own directory"); }, 1,
       {"archive.dir"}},
      {"an earlier, different sample",
       [](const auto& f) {
         const std::string old_dir = "an earlier sample's directory";
         f.Write("game/archive.dir", old_dir);
         f.Write("game/sample-manifest.txt", "quorlan sample data manifest 1\n" +
                                                 sample_data::SampleFileDigest({old_dir.begin(), old_dir.end()}) +
                                                 " archive.dir\n");
       },
       0, {}},
      {"an earlier sample changed since",
       [](const auto& f) {
         const std::string old_dir = "an earlier sample's directory";
         f.Write("game/archive.dir", old_dir + " that the user edited");
         f.Write("game/sample-manifest.txt", "quorlan sample data manifest 1\n" +
                                                 sample_data::SampleFileDigest({old_dir.begin(), old_dir.end()}) +
                                                 " archive.dir\n");
       },
       1, {"archive.dir"}},
      {"a file named like the manifest", [](const auto& f) { f.Write("game/sample-manifest.txt", "my notes"); }, 1,
       {"sample-manifest.txt"}},
      {"a FIFO of that name",
       [](const auto& f) {
         fs::create_directories(f.path() / "game");
         ASSERT_EQ(mkfifo((f.path() / "game/default.xexp").c_str(), 0600), 0);
       },
       1, {"default.xexp"}},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    c.arrange(folder);
    const fs::path game = folder.path() / "game";
    const char* names[] = {"default.xex", "default.xexp", "archive.dir", "archive.lst", "data0.arc", "startup.pak",
                           "stream.qwb", "sample-manifest.txt"};
    constexpr int kNames = std::size(names);
    fs::file_type type_before[kNames];
    std::string before[kNames];
    for (int i = 0; i < kNames; ++i) {
      type_before[i] = fs::symlink_status(game / names[i]).type();
      if (type_before[i] == fs::file_type::regular) before[i] = folder.Read(fs::path("game") / names[i]);
    }
    const ToolRun run = MakeSampleData({game.string()});
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    if (c.status == 0) {
      EXPECT_EQ(run.err, "") << c.name;
      EXPECT_EQ(folder.Read("game/default.xex"), xex) << c.name;
      EXPECT_EQ(folder.Read("game/default.xexp"), xexp) << c.name;
      EXPECT_NE(folder.Read("game/archive.dir"), "an earlier sample's directory") << c.name;
      // What it wrote is recorded: a second run over it writes again.
      EXPECT_TRUE(folder.Read("game/sample-manifest.txt").starts_with("quorlan sample data manifest 1\n")) << c.name;
      EXPECT_EQ(MakeSampleData({game.string()}).status, 0) << c.name;
      continue;
    }
    for (const std::string& name : c.kept) {
      EXPECT_NE(run.err.find((game / name).string() + " "), std::string::npos) << c.name << ": " << run.err;
    }
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << c.name;
    // Nothing changed: a kept file keeps its bytes and the others are not written beside it.
    for (int i = 0; i < kNames; ++i) {
      EXPECT_EQ(fs::symlink_status(game / names[i]).type(), type_before[i]) << c.name << " " << names[i];
      if (type_before[i] == fs::file_type::regular) {
        EXPECT_EQ(folder.Read(fs::path("game") / names[i]), before[i]) << c.name << " " << names[i];
      }
    }
  }
}

TEST(MakeSampleDataTest, WritersStartedTogetherOnAnEmptyFolderAllSucceed) {
  // Two first runs at once: each must find the other's sample its own, never a half-written file.
  constexpr int kRounds = 20;
  constexpr int kWriters = 4;
  for (int round = 0; round < kRounds; ++round) {
    testing_support::TempFolder folder;
    const fs::path game = folder.path() / "game";
    std::vector<std::string> errors(kWriters);
    std::vector<int> results(kWriters, -1);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] { results[i] = sample_data::WriteSampleGameData(game, &errors[i]) ? 1 : 0; });
    }
    for (std::thread& writer : writers) writer.join();
    for (int i = 0; i < kWriters; ++i) ASSERT_EQ(results[i], 1) << "round " << round << ": " << errors[i];
    EXPECT_EQ(MakeSampleData({game.string()}).status, 0);
  }
}

}  // namespace
