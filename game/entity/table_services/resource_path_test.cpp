#include "game/entity/table_services/resource_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/entity/tables/id_records.h"
#include "game/save/progress_model.h"
#include "game/system/archive_test_support.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

class ResourcePathTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    out_ = kWords + 0x800;
  }

  std::string Path(u32 id) {
    std::memset(guest::HostAddress(out_), 0xCC, 64);
    FormatResourcePath(0, out_, id);
    return std::string(reinterpret_cast<const char*>(guest::HostAddress(out_)));
  }
  // Record `id` as built-in record `index`, redirecting to `redirect`.
  void Redirect(u32 id, u32 index, u8 redirect) {
    (*IdRecordMap)[id] = static_cast<u16>(index);
    std::memset(SaveTemplateBlock->firstParts[index], 0, kIdRecordSize);
    guest::View<IdRecord>(GetIdRecord(id))->redirect = redirect;
  }
  void Hold(const std::vector<std::string>& names) {
    std::vector<sample_data::DirectoryChild> children;
    for (const std::string& name : names) children.push_back(KeyChild(name, 1, 1));
    ASSERT_EQ(LoadMain(sample_data::MainDirectory({{Entry("CHAR", ChildKeys::kName, 0, children)}}), {"DATA0.ARC"}), 0);
  }

  u32 out_ = 0;
};

TEST_F(ResourcePathTest, RecordIdAndVariant) {
  EXPECT_EQ(Path(1236), "CHAR/12_36");
  EXPECT_EQ(Path(7), "CHAR/0_07");
  EXPECT_EQ(Path(0xFFFFFFFF), "CHAR/42949672_95");
  EXPECT_LE(Path(0xFFFFFFFF).size() + 1, kResourcePathSize);
}

TEST_F(ResourcePathTest, ARedirectToAUsedSaveSlotIsFollowed) {
  Redirect(120, 1, 3);
  EXPECT_EQ(Path(12004), "CHAR/120_04");
  SaveDataA->slots[3].inUse = 'x';
  EXPECT_EQ(Path(12004), "CHAR/3_04");
  // From 22500 on ids keep their own record.
  Redirect(225 - 1, 2, 3);
  EXPECT_EQ(Path(22499), "CHAR/3_99");
  EXPECT_EQ(Path(22500), "CHAR/225_00");
}

TEST_F(ResourcePathTest, ARedirectToARecordIsFollowedWhenTheArchiveHoldsIt) {
  Redirect(120, 1, 60);
  Hold({"60_04"});
  EXPECT_EQ(Path(12004), "CHAR/60_04");
  EXPECT_EQ(Path(12005), "CHAR/120_05");
  Redirect(120, 1, 0);
  EXPECT_EQ(Path(12004), "CHAR/120_04");
}

TEST_F(ResourcePathTest, RedirectChainsEndEvenWhenTheyLoop) {
  Redirect(120, 1, 130);
  Redirect(130, 2, 120);
  Hold({"130_01"});
  // Two records naming each other: the look-up ends on one of them.
  for (u32 id : {12001u, 13001u}) {
    const std::string path = Path(id);
    EXPECT_TRUE(path == "CHAR/120_01" || path == "CHAR/130_01") << id << ": " << path;
  }
  Redirect(140, 3, 140);
  EXPECT_EQ(Path(14001), "CHAR/140_01");
}

}  // namespace
}  // namespace game
