#include "tools/xex_images.h"

namespace sample_data {

namespace {

constexpr uint32_t kDirectoryStart = 24;
constexpr uint32_t kExecutionInfoKey = 0x00040006;
constexpr uint32_t kPatchDescriptorKey = 0x000005FF;

void StoreBig32Growing(Bytes& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  bytes[offset] = static_cast<uint8_t>(value >> 24);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 16);
  bytes[offset + 2] = static_cast<uint8_t>(value >> 8);
  bytes[offset + 3] = static_cast<uint8_t>(value);
}

}  // namespace

Bytes BuildXexHeader(const std::vector<std::pair<uint32_t, Bytes>>& headers) {
  Bytes bytes(kDirectoryStart, 0);
  bytes[0] = 'X';
  bytes[1] = 'E';
  bytes[2] = 'X';
  bytes[3] = '2';
  StoreBig32Growing(bytes, 20, static_cast<uint32_t>(headers.size()));
  size_t data = kDirectoryStart + 8 * headers.size();
  for (size_t i = 0; i < headers.size(); ++i) {
    StoreBig32Growing(bytes, kDirectoryStart + 8 * i, headers[i].first);
    StoreBig32Growing(bytes, kDirectoryStart + 8 * i + 4, static_cast<uint32_t>(data));
    data += headers[i].second.size();
  }
  for (const auto& header : headers) bytes.insert(bytes.end(), header.second.begin(), header.second.end());
  return bytes;
}

Bytes ExecutionInfo(uint32_t version, uint32_t title_id) {
  Bytes info(24, 0);
  StoreBig32Growing(info, 4, version);
  StoreBig32Growing(info, 12, title_id);
  return info;
}

Bytes PatchDescriptor(uint32_t target, uint32_t source) {
  Bytes descriptor;
  StoreBig32Growing(descriptor, 0, 12);
  StoreBig32Growing(descriptor, 4, target);
  StoreBig32Growing(descriptor, 8, source);
  return descriptor;
}

Bytes ExecutableHeader(uint32_t version, uint32_t title_id) {
  return BuildXexHeader({{kExecutionInfoKey, ExecutionInfo(version, title_id)}});
}

Bytes PatchHeader(uint32_t target, uint32_t source) {
  return BuildXexHeader({{kPatchDescriptorKey, PatchDescriptor(target, source)}});
}

}  // namespace sample_data
