#include "game/flow/flow_data.h"

namespace game {

namespace {
constexpr char kFlowLayoutPackName[kFlowLayoutNameSize] = "SHRD";
// Slots 1, 3 and 8 to 12 are built by the set; the others have no names.
constexpr char kFlowLayoutDataNames[kLayoutSlotCount][kFlowLayoutNameSize] = {
    "", "D01", "", "D03", "", "", "", "", "D08", "D09", "D10", "D11", "D12"};
constexpr char kFlowLayoutLayoutNames[kLayoutSlotCount][kFlowLayoutNameSize] = {
    "", "FLOW/L01", "", "FLOW/L03", "", "", "", "", "FLOW/L08", "FLOW/L09", "FLOW/L10", "FLOW/L11", "FLOW/L12"};
constexpr char kFlowLanguageSuffixes[kLanguageCount][kFlowLanguageSuffixSize] = {"FLEN", "FLEN", "FLFR", "FLDE", "FLIT",
                                                                                 "FLES", "FLJA", "FLKO", "FLDE"};
// Rows 0 and 1 open, close and hold elements of layout slot 3; row 2 is no notice.
constexpr be<s32> kRequestRows[kRequestRowCount][3] = {{0, 1, 2}, {7, 8, 9}, {-1, -1, -1}};

RequestTextRecord RequestTextRecordOf(s32 slotRecord, u32 stringId) {
  RequestTextRecord r{};
  r.slotRecord = slotRecord;
  r.stringId = stringId;
  return r;
}
// The notice's title, message and hint, shown by slot records 3, 10 and 11.
const RequestTextRecord kRequestTexts[kRequestTextRecordCount] = {
    RequestTextRecordOf(3, 30000), RequestTextRecordOf(10, 30001), RequestTextRecordOf(11, 30002)};
}  // namespace

GUEST_CONST(char[kFlowLayoutNameSize], FlowLayoutPackName, guest::kDataSegment, kFlowLayoutPackName);
GUEST_CONST(char[kLayoutSlotCount][kFlowLayoutNameSize], FlowLayoutDataNames, guest::kDataSegment, kFlowLayoutDataNames);
GUEST_CONST(char[kLayoutSlotCount][kFlowLayoutNameSize], FlowLayoutLayoutNames, guest::kDataSegment,
            kFlowLayoutLayoutNames);
GUEST_CONST(char[kLanguageCount][kFlowLanguageSuffixSize], FlowLanguageSuffixes, guest::kDataSegment,
            kFlowLanguageSuffixes);
GUEST_CONST(char[6], FlowLocalizedNameFormat, guest::kDataSegment, "%s/%s");
GUEST_CONST(char[8], FlowPlainNameFormat, guest::kDataSegment, "FLOW/%s");
GUEST_CONST(be<s32>[kRequestRowCount][3], RequestRowTable, guest::kDataSegment, kRequestRows);
GUEST_CONST(RequestTextRecord[kRequestTextRecordCount], RequestTextRecords, guest::kDataSegment, kRequestTexts);

}  // namespace game
