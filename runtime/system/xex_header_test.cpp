#include "runtime/system/xex_header.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/byte_image.h"
#include "testing/temp_folder.h"
#include "tools/xex_images.h"

namespace {

using zix::system::ReadXexPatchVersions;
using zix::system::XexPatchVersions;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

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
  return Text(bytes);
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
      {"plain patch", Text(sample_data::PatchHeader(0x205, 0x5)), tu2},
      {"another entry first", PatchFile({{0x00040006, 48}, {0x5FF, 48}}, {{48, tu2}}, 64), tu2},
      {"descriptor past 4096 skipped", PatchFile({{0x5FF, 4090}, {0x5FF, 48}}, {{48, tu2}, {4090, {1, 2}}}, 4200), tu2},
      {"only descriptor past 4096", PatchFile({{0x5FF, 4096}}, {{4096, tu2}}, 4200), std::nullopt},
      {"offset near 4 GiB", PatchFile({{0x5FF, 0xFFFFFFFC}, {0x5FF, 48}}, {{48, tu2}}, 64), tu2},
      {"directory past the bytes read", PatchFile({{0x1, 0}}, {}, 24) + std::string(4, '\0'), std::nullopt},
      {"count past the bytes", PatchFile({{0x5FF, 40}}, {{40, tu2}}, 52).replace(20, 4, std::string("\0\0\x10\0", 4)),
       tu2},
      {"no descriptor", PatchFile({{0x00040006, 32}}, {}, 64), std::nullopt},
      {"23 bytes", Text(sample_data::PatchHeader(0x205, 0x5)).substr(0, 23), std::nullopt},
      {"not XEX2", "XEX1" + Text(sample_data::PatchHeader(0x205, 0x5)).substr(4), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto file = folder.Write(std::string(c.name) + ".xexp", c.contents);
    EXPECT_EQ(ReadXexPatchVersions(file), c.expected) << c.name;
  }
  EXPECT_EQ(ReadXexPatchVersions(folder.path() / "missing.xexp"), std::nullopt);
  EXPECT_EQ(ReadXexPatchVersions(folder.path()), std::nullopt);  // a folder
}

TEST(XexHeaderTest, VersionTextIsMajorMinorBuildRevisionInDecimal) {
  EXPECT_EQ(zix::system::XexVersionText(0x00000205), "0.0.2.5");
  EXPECT_EQ(zix::system::XexVersionText(0x00000005), "0.0.0.5");
  EXPECT_EQ(zix::system::XexVersionText(0x12345678), "1.2.13398.120");
  EXPECT_EQ(zix::system::XexVersionText(0xFFFFFFFF), "15.15.65535.255");
}

}  // namespace
