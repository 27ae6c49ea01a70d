#include "game/screens/hmcl/hmcl_text.h"

#include <gtest/gtest.h>

#include <string>

#include "game/render/text_label.h"
#include "game/screens/hmcl/hmcl_test_support.h"
#include "game/system/utf8.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using hmcl_testing::HmclTest;

class HmclCopyTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    SetThreadHeapIndex(0);
    destination_ = OperatorNewArray(64);
  }
  // The destination filled with '#' and the call's result; the copy as a string.
  s32 Copy(const std::string& source, s32 capacity, s32 skip, s32 maximum) {
    for (u32 i = 0; i < 64; ++i) guest::Store8(destination_ + i, '#');
    return CopyCharacters(destination_, capacity, HmclTest::Text(source), skip, maximum);
  }
  std::string Copied() const { return HmclTest::At(destination_); }
  u32 destination_ = 0;
};

TEST_F(HmclCopyTest, CopiesTheFewestOfMaximumRoomAndLengthAndTerminates) {
  struct Case {
    const char* source;
    s32 capacity, skip, maximum;
    const char* copied;
    s32 result;
  };
  const Case cases[] = {
      {"abcdef", 64, 0, 3, "abc", 4},      // the maximum ends it
      {"abcdef", 4, 0, 10, "abc", 3},      // the capacity ends it: room for three and the zero
      {"abc", 64, 0, 10, "abc", 4},        // the end of the source ends it
      {"abcdef", 64, 2, 3, "cde", 4},      // after skipping two
      {"abc", 64, 5, 3, "", 1},            // skipped past the end
      {"abcdef", 64, 0, 0, "", 1},         // no characters wanted
      {"\xC3\xA9\xC3\xA9x", 4, 0, 10, "\xC3\xA9", 1},  // a two-byte character does not fit beside the first
      {"ab\xE2\x82", 64, 0, 10, "ab", 3},  // a character cut short by the zero is left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Copy(c.source, c.capacity, c.skip, c.maximum), c.result);
    EXPECT_EQ(Copied(), c.copied);
  }
}

TEST_F(HmclCopyTest, AnInvalidLeadByteIsCopiedAsAStarAndASkipOverItAnswersZero) {
  const u32 saved = LeadByteStepTable->step['%'];
  LeadByteStepTable->step['%'] = 0;
  EXPECT_EQ(Copy("a%b", 64, 0, 10), 4);
  EXPECT_EQ(Copied(), "a*b");
  EXPECT_EQ(Copy("a%b", 64, 2, 10), 0);
  EXPECT_EQ(guest::Load8(destination_), '#') << "the destination is not touched";
  LeadByteStepTable->step['%'] = saved;
}

TEST_F(HmclCopyTest, NothingIsWrittenWithoutDestinationSourceOrRoom) {
  EXPECT_EQ(CopyCharacters(0, 8, HmclTest::Text("a"), 0, 1), -1);
  EXPECT_EQ(CopyCharacters(destination_, 8, 0, 0, 1), -1);
  guest::Store8(destination_, '#');
  EXPECT_EQ(CopyCharacters(destination_, 0, HmclTest::Text("a"), 0, 1), -1);
  EXPECT_EQ(guest::Load8(destination_), '#');
  CopyLeadingCharacters(destination_, 8, 0, 4);
  EXPECT_EQ(Copied(), "") << "the leading copy empties its destination first";
}

using HmclMeasureTest = HmclTest;

TEST_F(HmclMeasureTest, MeasuresWithTheHostsFirstTextRecordAndPutsItsWordsBack) {
  const u32 element = OperatorNew(sizeof(HmclElement));
  HmclElement::Construct(element, 1, 4, 85);
  EXPECT_EQ(MeasureHostText(element, Text("AAA"), 1), 0) << "no host";
  PlantHost();
  EXPECT_EQ(MeasureHostText(element, Text("AAA"), 1), 0) << "a host without a text holder";

  PlantTextHolder();
  const u32 record = HostRecord();
  ASSERT_NE(record, 0u);
  TextLabelAt(record)->fixedPitch = 7;
  TextLabelAt(record)->spare = 1;
  EXPECT_EQ(MeasureHostText(element, Text("AAAi"), 1), 3 * hmcl_testing::kLetterWidth + hmcl_testing::kNarrowWidth);
  EXPECT_EQ(TextLabelAt(record)->fixedPitch, 7) << "the mode word comes back";
  EXPECT_EQ(TextLabelAt(record)->spare, 1u) << "the line word comes back";
  HmclElementAt(element)->scaleX = 2.0f;
  EXPECT_EQ(MeasureHostText(element, Text("AW"), 1),
            2 * (hmcl_testing::kLetterWidth + hmcl_testing::kWideWidth));
  EXPECT_NE(MeasureHostText(element, Text("AW"), 0), 2 * (hmcl_testing::kLetterWidth + hmcl_testing::kWideWidth))
      << "without measuring mode the fixed pitch counts";
  HmclElement::Destruct(element);
}

}  // namespace
}  // namespace game
