#include "runtime/system/xex_header.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/byte_image.h"
#include "testing/temp_folder.h"
#include "tools/xex_images.h"

namespace {

using zix::system::ReadXexPatchVersions;
using zix::system::XexPatchVersions;

std::string HeaderText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A patch header whose directory is given entry by entry, with the file padded to `size` bytes
// and a descriptor {target, source} written at each listed offset.
std::string PatchFile(const std::vector<std::pair<uint32_t, uint32_t>>& entries,
                      const std::vector<std::pair<uint32_t, XexPatchVersions>>& descriptors, size_t size) {
  testing_support::ByteImage image;
  image.Text("XEX2").Fill(16).U32BE(static_cast<uint32_t>(entries.size()));
  for (const auto& [key, value] : entries) image.U32BE(key).U32BE(value);
  std::vector<uint8_t> bytes = image.Take();
  bytes.resize(std::max(bytes.size(), size));
  for (const auto& [offset, versions] : descriptors) {
    const auto descriptor = sample_data::PatchDescriptor(versions.target, versions.source);
    std::copy(descriptor.begin(), descriptor.end(), bytes.begin() + offset);
  }
  return HeaderText(bytes);
}

TEST(XexHeaderTest, PatchVersionsComeFromTheFirstDescriptorInsideTheFirst4096Bytes) {
  testing_support::TempFolder folder;
  const XexPatchVersions tu2{0x205, 0x5};
  struct Case {
    const char* name;
    std::string contents;
    std::optional<XexPatchVersions> expected;
  };
  const Case cases[] = {
      {"plain patch", HeaderText(sample_data::PatchHeader(0x205, 0x5)), tu2},
      {"another entry first", PatchFile({{0x00040006, 48}, {0x5FF, 48}}, {{48, tu2}}, 64), tu2},
      {"descriptor past 4096 skipped", PatchFile({{0x5FF, 4090}, {0x5FF, 48}}, {{48, tu2}, {4090, {1, 2}}}, 4200), tu2},
      {"only descriptor past 4096", PatchFile({{0x5FF, 4096}}, {{4096, tu2}}, 4200), std::nullopt},
      {"offset near 4 GiB", PatchFile({{0x5FF, 0xFFFFFFFC}, {0x5FF, 48}}, {{48, tu2}}, 64), tu2},
      {"directory past the bytes read", PatchFile({{0x1, 0}}, {}, 24) + std::string(4, '\0'), std::nullopt},
      {"count past the bytes", PatchFile({{0x5FF, 40}}, {{40, tu2}}, 52).replace(20, 4, std::string("\0\0\x10\0", 4)),
       tu2},
      {"no descriptor", PatchFile({{0x00040006, 32}}, {}, 64), std::nullopt},
      {"23 bytes", HeaderText(sample_data::PatchHeader(0x205, 0x5)).substr(0, 23), std::nullopt},
      {"not XEX2", "XEX1" + HeaderText(sample_data::PatchHeader(0x205, 0x5)).substr(4), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto file = folder.Write(std::string(c.name) + ".xexp", c.contents);
    EXPECT_EQ(ReadXexPatchVersions(file), c.expected) << c.name;
  }
  EXPECT_EQ(ReadXexPatchVersions(folder.path() / "missing.xexp"), std::nullopt);
  EXPECT_EQ(ReadXexPatchVersions(folder.path()), std::nullopt);  // a folder
}

TEST(XexHeaderTest, AnExecutableHeaderIsRefusedWithItsProblemUnlessItsExecutionInformationIsThere) {
  testing_support::TempFolder folder;
  const std::string good = HeaderText(sample_data::ExecutableHeader(0x5, 0x5A4B0C01));
  // The execution information's entry pointing at `offset` in a file of `size` bytes.
  const auto info_at = [](uint32_t offset, size_t size) {
    testing_support::ByteImage image;
    image.Text("XEX2").Fill(16).U32BE(1).U32BE(0x00040006).U32BE(offset);
    std::vector<uint8_t> bytes = image.Take();
    bytes.resize(size);
    return HeaderText(bytes);
  };
  struct Case {
    const char* name;
    std::string contents;
    std::string problem;  // after the file's path; empty: accepted
  };
  const Case cases[] = {
      {"sample", good, ""},
      {"information at the very end", info_at(40, 64), ""},
      {"information one byte short", info_at(41, 64), " is damaged: its execution information (at offset 0x29) lies past the end of the file"},
      {"information far past", info_at(0x10000000, 64), " is damaged: its execution information (at offset 0x10000000) lies past the end of the file"},
      {"information past the first 64 KiB", info_at(0x10000, 0x10010), " is damaged: its execution information (at offset 0x10000) lies past its first 65536 bytes"},
      {"no information", PatchFile({{0x5FF, 32}}, {{32, {0x205, 0x5}}}, 64), " is damaged: it has no execution information"},
      {"directory cut", good.substr(0, 28), " (1 entries)"},
      {"not XEX2", "MZ" + good, " is not a console executable"},
      {"empty", "", " is not a console executable"},
  };
  for (const Case& c : cases) {
    const auto file = folder.Write(std::string(c.name) + ".xex", c.contents);
    std::string problem;
    const auto header = zix::system::ReadExecutableHeader(file, &problem);
    EXPECT_EQ(header.has_value(), c.problem.empty()) << c.name;
    if (c.problem.empty()) continue;
    EXPECT_NE(problem.find(file.string()), std::string::npos) << c.name << ": " << problem;
    EXPECT_TRUE(problem.ends_with(c.problem)) << c.name << ": " << problem;
  }

  std::string problem;
  EXPECT_FALSE(zix::system::ReadExecutableHeader(folder.path() / "missing.xex", &problem));
  EXPECT_EQ(problem, (folder.path() / "missing.xex").string() + " cannot be read as a file");
  // Neither a folder nor a FIFO is read (a FIFO would block the reader until a writer came).
  EXPECT_FALSE(zix::system::ReadExecutableHeader(folder.path(), &problem));
  ASSERT_EQ(mkfifo((folder.path() / "pipe.xex").c_str(), 0600), 0);
  EXPECT_FALSE(zix::system::ReadExecutableHeader(folder.path() / "pipe.xex", &problem));
  EXPECT_EQ(problem, (folder.path() / "pipe.xex").string() + " cannot be read as a file");
  EXPECT_EQ(ReadXexPatchVersions(folder.path() / "pipe.xex"), std::nullopt);
}

TEST(XexHeaderTest, VersionTextIsMajorMinorBuildRevisionInDecimal) {
  EXPECT_EQ(zix::system::XexVersionText(0x00000205), "0.0.2.5");
  EXPECT_EQ(zix::system::XexVersionText(0x00000005), "0.0.0.5");
  EXPECT_EQ(zix::system::XexVersionText(0x12345678), "1.2.13398.120");
  EXPECT_EQ(zix::system::XexVersionText(0xFFFFFFFF), "15.15.65535.255");
}

}  // namespace
