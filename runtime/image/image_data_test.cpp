#include "runtime/image/image_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/memory/be.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace {

GUEST_CONST(be<f32>, TestComponentScale, 0x82004F64, 1.0f / 255.0f);
GUEST_GLOBAL(be<u32>, TestInstancePointer, 0x8247C878);
GUEST_DATA(be<u16>[4], TestTable, guest::kDataSegment, {1, 2, 3, 0xFFFF});
GUEST_DATA(char[6], TestGreeting, guest::kDataSegment, "hello");

using ImageDataTest = testing_support::ConsoleMemoryTest;

TEST_F(ImageDataTest, ConstantsAndGlobalsLieAtTheirConsoleAddresses) {
  EXPECT_EQ(guest::LoadF32(0x82004F64), 1.0f / 255.0f);
  EXPECT_EQ(static_cast<float>(*TestComponentScale), 1.0f / 255.0f);
  EXPECT_EQ(guest::Load32(0x8247C878), 0u);
  TestInstancePointer.value() = 0x82500000;
  EXPECT_EQ(guest::Load32(0x8247C878), 0x82500000u);
}

TEST_F(ImageDataTest, DataWithoutAddressGoesToTheDataSegment) {
  for (const guest::ImageDatum* d : {static_cast<const guest::ImageDatum*>(&TestTable),
                                     static_cast<const guest::ImageDatum*>(&TestGreeting)}) {
    EXPECT_GE(d->address(), guest::map::kDataSegmentBase) << d->name();
    EXPECT_LT(d->address(), guest::map::kDataSegmentEnd) << d->name();
  }
  EXPECT_EQ(guest::Load16(TestTable.address() + 6), 0xFFFF);
  EXPECT_EQ(TestTable.value()[2], 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(guest::HostAddress(TestGreeting.address())), "hello");
}

TEST_F(ImageDataTest, WritingAgainRestoresInitialContents) {
  guest::StoreF32(0x82004F64, 2.0f);
  std::string error;
  ASSERT_TRUE(guest::WriteImageData(&error)) << error;
  EXPECT_EQ(guest::LoadF32(0x82004F64), 1.0f / 255.0f);
}

struct Raw : guest::ImageDatum {
  Raw(guest::ImageDataRegistry& r, const char* name, u32 address, u32 size) : ImageDatum(r, name, address, size, 4) {}
  bool Write(u8*, std::string*) const override { return true; }
};

TEST(ImageDataLayoutTest, OverlapsAndDuplicateNamesAreErrors) {
  std::string error;
  guest::ImageDataRegistry overlapping;
  Raw a(overlapping, "A", 0x82001000, 8);
  Raw b(overlapping, "B", 0x82001004, 4);
  EXPECT_FALSE(overlapping.Layout(&error));
  EXPECT_NE(error.find("overlap"), std::string::npos) << error;

  guest::ImageDataRegistry twice;
  Raw c(twice, "Same", guest::kDataSegment, 4);
  Raw d(twice, "Same", guest::kDataSegment, 4);
  EXPECT_FALSE(twice.Layout(&error));

  guest::ImageDataRegistry fine;
  Raw e(fine, "E", 0x82001000, 4);
  Raw f(fine, "F", 0x82001004, 4);
  EXPECT_TRUE(fine.Layout(&error)) << error;
}

}  // namespace
