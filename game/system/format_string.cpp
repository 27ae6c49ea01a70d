#include "game/system/format_string.h"

#include <string>
#include <string_view>

#include "console/crt/ctype.h"
#include "console/crt/format_engine.h"
#include "console/crt/string.h"
#include "runtime/cpu/calling_convention.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_DATA(char[3], StringMarkerText, guest::kDataSegment, "%s");
GUEST_DATA(char[2], PercentMarkerText, guest::kDataSegment, "%");

namespace {

using Kind = FormatSpecifierKind;

char FoldLower(char c) { return static_cast<char>(console::crt::tolower(static_cast<u8>(c))); }

Kind ClassifyAfterH(char next) {
  switch (next) {
    case 'c': return Kind::kChar;
    case 'd': case 'i': return Kind::kShortSigned;
    case 'o': case 'u': case 'x': return Kind::kShortUnsigned;
    case 's': return Kind::kPointerLike;
    default: return Kind::kEnd;  // invalid
  }
}

Kind ClassifyAfterL(char next, char after_next) {
  switch (next) {
    case 'c': return Kind::kWideChar;
    case 'd': case 'i': return Kind::kLongSigned;
    case 'f': return Kind::kDouble;
    case 'o': case 'u': case 'x': return Kind::kLongUnsigned;
    case 's': return Kind::kPointerLike;
    default: return after_next == 'l' ? Kind::kLongLong : Kind::kEnd;  // kEnd: invalid
  }
}

Kind ClassifyLetter(char c) {
  switch (c) {
    case 'd': case 'i': return Kind::kSignedInt;
    case 'u': return Kind::kUnsignedInt;
    case 'c': return Kind::kChar;
    case 'a': case 'e': case 'f': case 'g': return Kind::kFloat;
    case 'n': case 'p': return Kind::kPointerLike;
    case 'x': return Kind::kHex;
    case 'o': return Kind::kOctal;
    case 's': return Kind::kString;
    default: return Kind::kEnd;  // b j k m q r t v w
  }
}

Kind ClassifyFirstSpecifier(std::string_view text) {
  // Past the view's end reads as NUL: an l at the very end is never followed by a stray byte.
  const auto raw = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  const auto at = [&](size_t i) { return FoldLower(raw(i)); };
  // A specifier is counted only when the formatting takes an argument slot for it, asked of the
  // formatting's own table with the letter as written: %a is counted and formatted; %D, %N, %O, %P
  // and %U, which the formatting copies as text, end the walk like any letter outside the table.
  // Otherwise the walk would check a later %s in another slot than the one it is formatted from.
  const auto takes_slot = [&](size_t i) { return console::crt::ArgumentConversion(raw(i)).has_value(); };
  size_t pos = 0;
  for (;;) {
    pos = text.find('%', pos);
    if (pos == std::string_view::npos) return Kind::kEnd;
    ++pos;
    while (console::crt::IsDigit(at(pos)) || at(pos) == '.') ++pos;
    const char letter = at(pos);
    if (letter < 'a' || letter > 'x') return Kind::kEnd;
    if (letter != 'h' && letter != 'l') return takes_slot(pos) ? ClassifyLetter(letter) : Kind::kEnd;
    Kind kind = letter == 'h' ? ClassifyAfterH(at(pos + 1)) : ClassifyAfterL(at(pos + 1), at(pos + 2));
    // The formatting reads h, l and L as length modifiers, not H, and then the conversion letter.
    if (raw(pos) == 'H' || !takes_slot(pos + 1)) kind = Kind::kEnd;
    if (kind != Kind::kEnd) return kind;
    // An invalid h or l specifier: the scan for the next % resumes at the letter.
  }
}

// The check walk: one argument per recognised specifier, matched to the next marker text. False
// when a plain %s meets a null address.
bool StringArgumentsPresent(std::string_view format, console::crt::ArgSlotReader& args) {
  const std::string_view string_marker = console::crt::ConsoleString(StringMarkerText.address());
  const std::string_view percent_marker = console::crt::ConsoleString(PercentMarkerText.address());
  size_t pos = 0;
  for (Kind kind = ClassifyFirstSpecifier(format); kind != Kind::kEnd;
       kind = ClassifyFirstSpecifier(format.substr(pos))) {
    size_t found;
    if (kind == Kind::kString) {
      found = format.find(string_marker, pos);
      if (static_cast<u32>(args.Next()) == 0) return false;
    } else {
      found = format.find(percent_marker, pos);
      args.Next();
    }
    if (found == std::string_view::npos) break;
    pos = found + 1;
  }
  return true;
}

template <typename Reader>
s32 FormatFrom(u32 dest, u32 capacity, u32 format, const Reader& args) {
  if (dest == 0 || capacity == 0 || format == 0) return -1;
  const std::string_view text = console::crt::ConsoleString(format, kFormatWorkBufferSize);
  if (text.size() >= kFormatWorkBufferSize) {
    zix::SystemLog().warn("FormatString: format at {:08X} has {} characters or more", format,
                          kFormatWorkBufferSize);
    return -1;
  }
  Reader walk_args = args;
  if (!StringArgumentsPresent(text, walk_args)) return -1;

  Reader format_args = args;
  std::string out;
  const u64 length = console::crt::FormatWithArgs(text, format_args, out, kFormatWorkBufferSize);
  if (length >= kFormatWorkBufferSize) {
    zix::SystemLog().warn("FormatString: text of format at {:08X} has {} characters, more than {} fit", format,
                          length, kFormatWorkBufferSize - 1);
    return -1;
  }
  if (length >= capacity) return -1;
  out.push_back('\0');
  if (!guest::WriteBytes(dest, out.data(), out.size())) return -1;
  return static_cast<s32>(length);
}

}  // namespace

FormatSpecifierKind ParseFormatSpecifier(u32 text) {
  if (text == 0) return Kind::kEnd;
  return ClassifyFirstSpecifier(console::crt::ConsoleString(text));
}

s32 VFormatString(u32 dest, u32 capacity, u32 format, u32 va_list) {
  return FormatFrom(dest, capacity, format, console::crt::VaListReader(va_list));
}

namespace raw {

void FormatString(zix::PPCContext& ctx, u8*) {
  const u32 dest = static_cast<u32>(ctx.r[3]);
  const u32 capacity = static_cast<u32>(ctx.r[4]);
  const u32 format = static_cast<u32>(ctx.r[5]);
  const s32 result = FormatFrom(dest, capacity, format, console::crt::RegisterArgReader(ctx, 3));
  guest::abi::WriteResult(ctx, result);
}

}  // namespace raw

GUEST_FUNCTION(0x821F4EF8, raw::FormatString);

}  // namespace game
