#include "game/core/token_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/core/text_at_memory_end.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using testing_text::PlaceAtMemoryEnd;

// The reader lives in heap 0; the texts end at the end of console memory, so that a read past
// them faults.
class TokenReaderTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({256}, 4);
    SetThreadHeapIndex(0);
    reader = OperatorNew(sizeof(TokenReader));
  }
  void TearDown() override {
    if (open) TokenReader::Destruct(reader);
    EXPECT_EQ(heap_testing::CheckHeap(0), "");
  }

  void Open(std::string_view text, s32 capacity = 100) {
    if (open) TokenReader::Destruct(reader);
    data = PlaceAtMemoryEnd(text);
    size = static_cast<s32>(text.size());
    TokenReader::Construct(reader, data, size, capacity);
    open = true;
  }

  const TokenReader& R() const { return *guest::View<TokenReader>(reader); }
  std::string Token(s32 index) const {
    const u32 text = TokenReader::GetString(reader, index);
    return text == 0 ? "<none>" : std::string(console::crt::ConsoleString(text));
  }
  u32 Flags(s32 index) const { return guest::View<TokenSlot>(R().tokens + 36u * static_cast<u32>(index))->flags; }
  // Every line's tokens until ReadLine gives -1.
  std::vector<std::vector<std::string>> ReadAll() {
    std::vector<std::vector<std::string>> lines;
    for (s32 n; (n = TokenReader::ReadLine(reader)) != -1;) {
      EXPECT_EQ(n, R().tokenCount);
      lines.emplace_back();
      for (s32 i = 0; i < n; ++i) lines.back().push_back(Token(i));
    }
    EXPECT_EQ(R().consumed, size);
    return lines;
  }

  u32 reader = 0;
  u32 data = 0;
  s32 size = 0;
  bool open = false;
};

using Lines = std::vector<std::vector<std::string>>;

TEST_F(TokenReaderTest, CommentsAndBlankLinesAreSkippedAndNumbersReadByTheirPrefix) {
  Open("; comment\n\n0x1f 0b101 -3.5");
  EXPECT_EQ(TokenReader::ReadLine(reader), 3);
  EXPECT_EQ(R().lineCount, 3u);
  EXPECT_EQ(Flags(0), 11u);
  EXPECT_EQ(Flags(1), 19u);
  EXPECT_EQ(Flags(2), 7u);
  EXPECT_EQ(TokenReader::GetInt(reader, 0), 31);
  EXPECT_EQ(TokenReader::GetInt(reader, 1), 5);
  EXPECT_EQ(TokenReader::GetInt(reader, 2), -3);
  EXPECT_EQ(TokenReader::GetFloat(reader, 2), -3.5f);
  EXPECT_EQ(TokenReader::GetFloat(reader, 0), 0.0f);  // hexadecimal tokens are not real numbers
  EXPECT_EQ(TokenReader::ReadLine(reader), -1);
}

TEST_F(TokenReaderTest, WhiteSpaceSeparatesTokensAndASemicolonEndsOne) {
  Open("\tspeed  12 \n");
  EXPECT_EQ(TokenReader::ReadLine(reader), 2);
  EXPECT_EQ(Token(0), "speed");
  EXPECT_EQ(Flags(0), 1u);
  EXPECT_EQ(Flags(1), 7u);
  EXPECT_EQ(TokenReader::GetInt(reader, 1), 12);
  EXPECT_EQ(TokenReader::GetFloat(reader, 1), 12.0f);
  EXPECT_EQ(TokenReader::GetInt(reader, 0), 0);  // a word reads as 0
  EXPECT_EQ(TokenReader::ReadLine(reader), -1);

  Open("a;b");
  EXPECT_EQ(ReadAll(), (Lines{{"a"}}));
}

TEST_F(TokenReaderTest, LineEndsAndTheEndOfTheData) {
  Open("ab\r\ncd\r");
  EXPECT_EQ(ReadAll(), (Lines{{"ab"}, {"cd"}}));
  // A carriage return takes the byte after it, whatever it is.
  Open("ab\rXcd\nef");
  EXPECT_EQ(ReadAll(), (Lines{{"ab"}, {"cd"}, {"ef"}}));
  EXPECT_EQ(R().lineCount, 3u);
  Open("; only\n\n   \n\t;x\n");
  EXPECT_EQ(TokenReader::ReadLine(reader), -1);
  EXPECT_EQ(R().lineCount, 4u);
  Open("");
  EXPECT_EQ(TokenReader::ReadLine(reader), -1);
}

TEST_F(TokenReaderTest, TokenKindsAndMissingTokens) {
  Open("0x 0b 0xZ1g +5 .5 -x 0B11 0XfF name");
  ASSERT_EQ(TokenReader::ReadLine(reader), 9);
  struct Case {
    s32 index;
    u32 flags;
    s32 value;
  };
  for (const Case& c : {Case{0, 7, 0}, Case{1, 7, 0}, Case{2, 11, 1}, Case{3, 1, 0}, Case{4, 7, 0}, Case{5, 7, 0},
                        Case{6, 19, 3}, Case{7, 11, 255}, Case{8, 1, 0}}) {
    EXPECT_EQ(Flags(c.index), c.flags) << Token(c.index);
    EXPECT_EQ(TokenReader::GetInt(reader, c.index), c.value) << Token(c.index);
  }
  EXPECT_EQ(TokenReader::GetFloat(reader, 4), 0.5f);
  for (s32 index : {9, 10, 100, -1}) {
    EXPECT_EQ(TokenReader::GetInt(reader, index), 0);
    EXPECT_EQ(TokenReader::GetFloat(reader, index), 0.0f);
    EXPECT_EQ(TokenReader::GetString(reader, index), 0u);
  }
}

TEST_F(TokenReaderTest, DoubleByteTextKeepsTheSecondByteAndTheIdeographicSpaceJoins) {
  Open("\x81\x40" "a b\nab\x81\x40" "cd\n\x82\xA0x y");
  EXPECT_EQ(ReadAll(), (Lines{{"a", "b"}, {"abcd"}, {"\xA0x", "y"}}));
}

TEST_F(TokenReaderTest, NoByteIsReadPastTheData) {
  // A carriage return or a lead byte as the last byte: the text ends at the end of console memory,
  // so taking the byte after it would fault.
  for (std::string_view text : {std::string_view("ab\r"), std::string_view("ab\x82"), std::string_view("ab ;\x82")}) {
    Open(text);
    EXPECT_EQ(ReadAll(), (Lines{{"ab"}})) << text;
  }
}

TEST_F(TokenReaderTest, LongLinesLongTokensAndManyTokensAreCut) {
  // 600 characters make one token of 31; the bytes after the 511th are dropped up to the line end.
  Open(std::string(600, 'k') + " tail\nnext");
  EXPECT_EQ(TokenReader::ReadLine(reader), 1);
  EXPECT_EQ(Token(0), std::string(31, 'k'));
  EXPECT_EQ(TokenReader::ReadLine(reader), 1);
  EXPECT_EQ(Token(0), "next");

  // 400 one-letter tokens: the line keeps 511 bytes, 256 tokens, of which the capacity keeps 100.
  std::string many;
  for (int i = 0; i < 400; ++i) many += "q ";
  Open(many + "\nlast", 300);
  EXPECT_EQ(TokenReader::ReadLine(reader), 256);
  Open(many + "\nlast", 100);
  EXPECT_EQ(TokenReader::ReadLine(reader), 100);
  EXPECT_EQ(Token(99), "q");
  EXPECT_EQ(TokenReader::ReadLine(reader), 1);
  EXPECT_EQ(Token(0), "last");
}

TEST_F(TokenReaderTest, WithoutSlotsNoLineHasTokens) {
  for (s32 capacity : {0, -5, 0x7FFF'FFFF}) {
    Open("a b\nc\n", capacity);
    EXPECT_EQ(R().tokens, 0u);
    EXPECT_EQ(R().capacity, 0);
    EXPECT_EQ(TokenReader::ReadLine(reader), -1);
    EXPECT_EQ(R().lineCount, 2u);
  }
}

TEST_F(TokenReaderTest, RandomBytesStayInsideTheDataAndTheSlots) {
  std::mt19937 random(20240611);
  const char alphabet[] = {' ', '\t', '\r', '\n', ';', '0', 'x', 'b', '1', '-', '.', 'a', '\x81', '\x40', '\xFF', '\0'};
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 1500, '\0');
    for (char& c : text) {
      c = (random() % 2 != 0) ? alphabet[random() % sizeof(alphabet)] : static_cast<char>(random());
    }
    const s32 capacity = static_cast<s32>(random() % 40);
    Open(text, capacity);
    for (s32 n; (n = TokenReader::ReadLine(reader)) != -1;) {
      ASSERT_GT(n, 0);
      ASSERT_LE(n, capacity);
      for (s32 i = 0; i < n; ++i) {
        ASSERT_LT(std::strlen(guest::View<TokenSlot>(R().tokens + 36u * static_cast<u32>(i))->text), 32u);
        TokenReader::GetInt(reader, i);
        TokenReader::GetFloat(reader, i);
      }
      ASSERT_LT(std::strlen(R().line), 512u);
    }
    ASSERT_EQ(R().consumed, size) << round;
  }
}

}  // namespace
}  // namespace game
