#include "game/core/text_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/core/text_at_memory_end.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using testing_text::PlaceAtMemoryEnd;

// Heap 0 has 256 KiB, heap 1 1 KiB, heap 2 5 KiB (room for the four buffers, not for a fifth of
// 2 KiB). The texts end at the end of console memory, so that a read past them faults.
class TextReaderTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kReaderHeap = 0;
  static constexpr u32 kTinyHeap = 1;
  static constexpr u32 kSmallHeap = 2;

  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    heap_testing::CreateHeapsInRegion({256, 1, 5}, 4);
    SetThreadHeapIndex(kReaderHeap);
    reader = OperatorNew(sizeof(TextReader));
  }
  void TearDown() override {
    TextReader::Close(reader);
    for (u32 heap : {kReaderHeap, kTinyHeap, kSmallHeap}) EXPECT_EQ(heap_testing::CheckHeap(heap), "") << heap;
  }

  void Open(std::string_view text) {
    TextReader::Close(reader);
    size = static_cast<u32>(text.size());
    TextReader::Init(reader, PlaceAtMemoryEnd(text), size);
  }

  const TextReader& R() const { return *guest::View<TextReader>(reader); }
  static std::string String(u32 address) {
    return address == 0 ? "<null>" : std::string(console::crt::ConsoleString(address));
  }
  std::string Name() const { return String(R().nameBuffer); }
  std::string Attributes() const { return String(R().attributeBuffer); }

  // The nodes until ReadNode gives 0, one line each: "<name" with the attribute text when the
  // flag is set, "</name", "text:...", "?" or "!".
  std::vector<std::string> ReadAll() {
    std::vector<std::string> nodes;
    for (u32 guard = 0; TextReader::ReadNode(reader) != 0; ++guard) {
      EXPECT_LE(guard, size);
      switch (R().nodeType.get()) {
        case TextNodeType::StartTag:
          nodes.push_back("<" + Name() + (R().hasAttributes != 0 ? "|" + Attributes() : ""));
          break;
        case TextNodeType::EndTag:
          nodes.push_back("</" + Name());
          break;
        case TextNodeType::Text:
          nodes.push_back("text:" + String(R().text));
          break;
        case TextNodeType::Instruction:
          nodes.push_back("?");
          break;
        case TextNodeType::Declaration:
          nodes.push_back("!");
          break;
        default:
          ADD_FAILURE() << "node type " << static_cast<u32>(R().nodeType.get());
      }
    }
    return nodes;
  }

  std::string Attribute(const char* name) {
    guest::StackFrame frame;
    const u32 text = frame.Alloc(static_cast<u32>(std::strlen(name)) + 1);
    std::memcpy(guest::HostAddress(text), name, std::strlen(name) + 1);
    return String(TextReader::GetAttribute(reader, text));
  }

  bool IsFreeBlock(u32 heap, u32 payload) const {
    return heap_testing::Header(heap, (payload - (*HeapRecords)[heap].base) / kHeapUnitSize - 1).nextFree != 0;
  }

  u32 reader = 0;
  u32 size = 0;
};

using Nodes = std::vector<std::string>;

TEST_F(TextReaderTest, AByteOrderMarkIsSkippedOnlyAtTheStart) {
  Open("\xEF\xBB\xBF<a>");
  EXPECT_EQ(ReadAll(), (Nodes{"<a"}));
  Open("<a>\xEF\xBB\xBF<b>");
  EXPECT_EQ(ReadAll(), (Nodes{"<a", "text:\xEF\xBB\xBF", "<b"}));
  Open("\xEF\xBB\xBF");
  EXPECT_EQ(ReadAll(), Nodes{});
}

TEST_F(TextReaderTest, WhiteSpaceAfterATagIsNoTextAndOnlyTheSpaceEndsAName) {
  Open("<a>\n  <b x=\"1\">");
  EXPECT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Name(), "a");
  EXPECT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(R().nodeType, TextNodeType::StartTag);
  EXPECT_EQ(Name(), "b");
  EXPECT_EQ(Attributes(), " x=\"1\"");
  EXPECT_EQ(R().hasAttributes, 1u);
  EXPECT_EQ(TextReader::ReadNode(reader), 0u);

  Open("<a/></><><c\td y>  text <e f>");
  EXPECT_EQ(ReadAll(), (Nodes{"<a/", "</", "<", "<c\td", "text:text ", "<e"}));
  Open("<?xml version=\"1.0\"?>\r\n<!-- a > b --><r>");
  EXPECT_EQ(ReadAll(), (Nodes{"?", "!", "text:b -->", "<r"}));
}

TEST_F(TextReaderTest, TextDecodesTheFiveEntitiesAndAnyOtherToASpace) {
  Open("<b>x &lt; y &amp;&foo; z</b>");
  EXPECT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(R().nodeType, TextNodeType::Text);
  EXPECT_EQ(String(R().text), "x < y &  z");
  EXPECT_EQ(String(R().text).size(), 10u);
  EXPECT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(R().nodeType, TextNodeType::EndTag);
  EXPECT_EQ(Name(), "b");

  Open("<t>&amp;&lt;&gt;&apos;&quot;|&amp|&;|\xC3\xA9&gt;</t>");
  EXPECT_EQ(ReadAll(), (Nodes{"<t", "text:&<>'\"| |\xC3\xA9>", "</t"}));
  // An entity left open at the end of the run still gives its one character.
  Open("<t>a&am<u>");
  EXPECT_EQ(ReadAll(), (Nodes{"<t", "text:a ", "<u"}));
  // A broken sequence before "<" does not swallow the tag.
  Open("<t>x\xE2<u>");
  EXPECT_EQ(ReadAll(), (Nodes{"<t", "text:x\xE2", "<u"}));
}

TEST_F(TextReaderTest, LongTextGetsABufferOfItsOwnUntilTheNextParse) {
  Open("<a>" + std::string(1024, 'q') + "<b>" + std::string(1021, 'r') + "&lt;&gt;&amp;&quot;<c>");
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(R().text, R().defaultText);
  EXPECT_EQ(String(R().text), std::string(1024, 'q'));
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  const u32 own = R().text;
  EXPECT_NE(own, R().defaultText);
  EXPECT_EQ(String(own), std::string(1021, 'r') + "<>&\"");
  EXPECT_GE(GetHeapBlockSize(own), 1026u);
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Name(), "c");
  EXPECT_EQ(R().text, 0u);
  EXPECT_TRUE(IsFreeBlock(kReaderHeap, own));
}

TEST_F(TextReaderTest, AttributesAreFoundByExactNameInTheLastStartTagThatHadThem) {
  Open("<s w=\"64\" h=\"32\"><t><u a='1' b=\"2\"><v k = \"3\" m=\"x y\" n=\"4\" o='5 6' p=\"7\" q=8>");
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Attribute("h"), "32");
  EXPECT_EQ(Attribute("w"), "64");
  EXPECT_EQ(Attribute("H"), "<null>");
  EXPECT_EQ(Attribute(""), "<null>");
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);  // no "=": the earlier attribute text stays
  EXPECT_EQ(R().hasAttributes, 0u);
  EXPECT_EQ(Attribute("w"), "64");
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Attribute("a"), "2");  // the first double quote after the "=" wins
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Attribute("k "), "3");  // the name runs exactly up to the "="
  EXPECT_EQ(Attribute("k"), "<null>");
  EXPECT_EQ(Attribute("m"), "x y");
  EXPECT_EQ(Attribute("n"), "4");
  EXPECT_EQ(Attribute("q"), "<null>");  // an unquoted value is never found
  // Only double quotes are known: the search after the single-quoted o jumps over p's value, and
  // o's value is taken from p's double quotes.
  EXPECT_EQ(Attribute("p"), "<null>");
  EXPECT_EQ(Attribute("o"), "7");
}

TEST_F(TextReaderTest, UnterminatedTokensEndTheReading) {
  for (std::string_view text : {"<a>text", "<a><b", "<a>&amp", "<a><b x=\"1\"/"}) {
    Open(text);
    ASSERT_EQ(TextReader::ReadNode(reader), 1u) << text;
    EXPECT_EQ(TextReader::ReadNode(reader), 0u) << text;
    EXPECT_EQ(R().position, size) << text;
  }
  // A NUL in a text run gives no node; reading may go on after it.
  Open(std::string_view("<a>x\0y<b>", 9));
  EXPECT_EQ(ReadAll(), (Nodes{"<a"}));
  EXPECT_EQ(ReadAll(), (Nodes{"<b"}));
  // A tag followed by a NUL ends there, without taking the NUL.
  Open(std::string_view("<a>\0", 4));
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(R().position, 3u);
}

TEST_F(TextReaderTest, NamesAndAttributeTextsKeepTheirFirst1024Bytes) {
  Open("<" + std::string(2000, 'n') + "></" + std::string(1500, 'e') + "><a k=\"" + std::string(2000, 'v') + "\">");
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Name(), std::string(1024, 'n'));
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Name(), std::string(1024, 'e'));
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(Attributes(), " k=\"" + std::string(1020, 'v'));
  EXPECT_EQ(Attribute("k"), "<null>");  // the closing quote was cut off
}

TEST_F(TextReaderTest, BuffersComeFromTheHeapAndDirectionOfInit) {
  SetThreadHeapIndex(kSmallHeap);
  SetThreadTopDown();
  Open("<a>" + std::string(1500, 'z') + "<b>");
  SetThreadHeapIndex(kReaderHeap);
  SetThreadBottomUp();
  EXPECT_EQ(R().heapIndex, kSmallHeap);
  EXPECT_EQ(R().topDown, 1u);
  EXPECT_EQ(GetHeapIndexOfBlock(R().nameBuffer), static_cast<s32>(kSmallHeap));
  // Top-down: the first buffer sits nearest the heap's end.
  EXPECT_GT(R().nameBuffer, R().defaultText);
  // No room for a 1.5 KiB text among the four buffers of the 5 KiB heap: no node.
  ASSERT_EQ(TextReader::ReadNode(reader), 1u);
  EXPECT_EQ(TextReader::ReadNode(reader), 0u);
  EXPECT_EQ(R().nodeType, TextNodeType::None);
  EXPECT_EQ(GetThreadHeapIndex(), kReaderHeap);
  EXPECT_EQ(IsThreadAllocationBottomUp(), 1u);
}

TEST_F(TextReaderTest, AReaderWithoutItsBuffersReadsNothing) {
  SetThreadHeapIndex(kTinyHeap);
  Open("<a x=\"1\">");
  SetThreadHeapIndex(kReaderHeap);
  EXPECT_EQ(TextReader::ReadNode(reader), 0u);
  EXPECT_EQ(Attribute("x"), "<null>");
  TextReader::Close(reader);
  TextReader::Close(reader);
}

TEST_F(TextReaderTest, CloseFreesEverythingAndOwnedData) {
  const u32 data = AllocateHeapBlock(16, 0);
  std::memcpy(guest::HostAddress(data), "<a>", 3);
  TextReader::Init(reader, data, 3);
  guest::View<TextReader>(reader)->ownsData = 1;
  EXPECT_EQ(ReadAll(), (Nodes{"<a"}));
  TextReader::Destruct(reader);
  EXPECT_EQ(R().data, 0u);
  EXPECT_EQ(R().ownsData, 0u);
  EXPECT_EQ(R().nameBuffer, 0u);
  EXPECT_EQ(R().size, 0u);
  EXPECT_TRUE(IsFreeBlock(kReaderHeap, data));
  EXPECT_EQ(TextReader::ReadNode(reader), 0u);
}

TEST_F(TextReaderTest, RandomBytesStayInsideTheDataAndTheBuffers) {
  std::mt19937 random(20240611);
  const char alphabet[] = {'<', '>', '/', '?', '!', '&', ';', '=', '"', '\'', ' ', '\n', 'a', 'b', 'x',
                           'l', 't', '\0', '\xEF', '\xBB', '\xBF', '\xC3', '\xE2', '\xF0'};
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 3000, '\0');
    for (char& c : text) c = (random() % 4 != 0) ? alphabet[random() % sizeof(alphabet)] : static_cast<char>(random());
    if (round % 10 == 0) text.insert(random() % (text.size() + 1), std::string(1100, 'w'));
    Open(text);
    for (u32 guard = 0; TextReader::ReadNode(reader) != 0; ++guard) {
      ASSERT_LE(guard, size);
      ASSERT_LE(R().position, size);
      ASSERT_LE(Name().size(), 1024u);
      ASSERT_LE(Attributes().size(), 1024u);
      for (const char* name : {"a", "b", "x", "", " a"}) ASSERT_LE(Attribute(name).size(), 1024u);
    }
    ASSERT_EQ(heap_testing::CheckHeap(kReaderHeap), "") << round;
  }
}

}  // namespace
}  // namespace game
