#include "console/crt/utf.h"

#include "runtime/base/types.h"

namespace console::crt {

namespace {

void AppendUtf16(std::u16string& out, u32 code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
  } else {
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, u32 code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text, bool strict) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const u8 lead = static_cast<u8>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The continuation count and the range of the first continuation byte, which rules out
    // overlong forms, surrogates and values above U+10FFFF (Unicode's table of well-formed bytes).
    int continuations = 0;
    u8 low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    u32 code_point = continuations == 1 ? (lead & 0x1Fu) : continuations == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
    size_t next = i + 1;
    bool complete = continuations > 0;
    for (int k = 0; k < continuations; ++k) {
      const u8 byte = next < text.size() ? static_cast<u8>(text[next]) : 0;
      if (next >= text.size() || byte < low || byte > high) {
        complete = false;
        break;
      }
      code_point = (code_point << 6) | (byte & 0x3Fu);
      low = 0x80;
      high = 0xBF;
      ++next;
    }
    if (!complete) {
      if (strict) return std::nullopt;
      out.push_back(kReplacementCharacter);
    } else {
      AppendUtf16(out, code_point);
    }
    i = next;
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const u32 unit = text[i];
    u32 code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      const bool paired = unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (paired) {
        code_point = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else if (strict) {
        return std::nullopt;
      } else {
        code_point = kReplacementCharacter;
      }
    }
    AppendUtf8(out, code_point);
  }
  return out;
}

}  // namespace console::crt
