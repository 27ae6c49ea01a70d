#include "testing/record_block_builder.h"

namespace testing_support {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> RecordBlock(const std::vector<DirectoryRecordSpec>& records, uint32_t recordSizeWord) {
  std::vector<uint8_t> out;
  Put32(out, recordSizeWord);
  Put32(out, static_cast<uint32_t>(records.size()));
  uint32_t first = 0;
  for (const DirectoryRecordSpec& r : records) {
    Put16(out, r.key);
    out.push_back(r.selector1);
    out.push_back(r.selector2);
    Put16(out, r.field4);
    Put16(out, r.field6);
    Put16(out, first);
    out.push_back(static_cast<uint8_t>(r.items.size()));
    out.push_back(0x5A);
    Put16(out, 0xBEEF);  // replaced by the block's index at load
    Put16(out, r.field14);
    first += static_cast<uint32_t>(r.items.size());
  }
  for (const DirectoryRecordSpec& r : records) {
    for (const auto& [code, frame] : r.items) {
      Put16(out, code);
      Put16(out, static_cast<uint16_t>(frame));
    }
  }
  return out;
}

}  // namespace testing_support
