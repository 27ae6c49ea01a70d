#include "tools/catalogue_builder.h"

namespace sample_data {
namespace {

constexpr size_t kHeaderSize = 40;
constexpr size_t kRecordSize = 116;

void StoreBig32(CatalogueBytes& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v >> 24);
  out[at + 1] = static_cast<uint8_t>(v >> 16);
  out[at + 2] = static_cast<uint8_t>(v >> 8);
  out[at + 3] = static_cast<uint8_t>(v);
}

void StoreBig16(CatalogueBytes& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v >> 8);
  out[at + 1] = static_cast<uint8_t>(v);
}

}  // namespace

CatalogueFileRecord CatalogueGroupMark(bool endsGroup) {
  CatalogueFileRecord mark;
  mark.groupMark = true;
  mark.recordFlags = endsGroup ? 2 : 0;
  return mark;
}

CatalogueBytes CatalogueFile(const std::vector<CatalogueFileRecord>& records, std::optional<uint32_t> catalogueCount) {
  uint32_t m = 0;
  for (const CatalogueFileRecord& r : records) m += r.groupMark ? 0 : 1;
  CatalogueBytes out(kHeaderSize + kRecordSize * records.size(), 0);
  StoreBig32(out, 4, static_cast<uint32_t>(records.size()));
  StoreBig32(out, 8, catalogueCount.value_or(m));
  for (size_t j = 0; j < records.size(); ++j) {
    const CatalogueFileRecord& r = records[j];
    const size_t at = kHeaderSize + j * kRecordSize;
    StoreBig32(out, at + 0, r.amount1);
    StoreBig32(out, at + 4, r.amount2);
    StoreBig32(out, at + 8, static_cast<uint32_t>(r.itemId));
    StoreBig32(out, at + 12, r.value2);
    StoreBig32(out, at + 16, r.value3);
    out[at + 20] = static_cast<uint8_t>(r.level);
    out[at + 21] = r.byte21;
    out[at + 22] = r.kindCode;
    StoreBig32(out, at + 24, r.groupId);
    StoreBig32(out, at + 28, r.id);
    StoreBig32(out, at + 32, r.value1);
    StoreBig32(out, at + 56, static_cast<uint32_t>(r.linkId));
    StoreBig32(out, at + 60, r.recordFlags);
    StoreBig16(out, at + 64, r.groupMark ? 1 : 0);
    for (size_t k = 0; k < r.switches.size(); ++k) StoreBig16(out, at + 66 + 2 * k, r.switches[k]);
    for (size_t k = 0; k < r.params.size(); ++k) StoreBig32(out, at + 84 + 4 * k, r.params[k]);
  }
  return out;
}

}  // namespace sample_data
