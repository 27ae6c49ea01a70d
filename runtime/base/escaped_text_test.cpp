#include "runtime/base/escaped_text.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapedTextTest, ControlCharactersBecomeEscapesAndTheRestStays) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text, with 'quotes' and a \\ backslash", "plain text, with 'quotes' and a \\ backslash"},
      {"saw '\n'", "saw '\\n'"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string_view("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 is kept
  };
  for (const Case& c : cases) EXPECT_EQ(zix::EscapeControlCharacters(c.text), c.shown);
}

}  // namespace
