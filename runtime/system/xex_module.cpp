#include "runtime/system/xex_module.h"

#include "runtime/base/byte_order.h"
#include "runtime/kernel/status.h"

namespace zix::system {

namespace {

size_t DeclaredSize(u32 key) {
  const u32 words = key & 0xFF;
  return words == 0xFF ? 4 : size_t{words} * 4;
}

}  // namespace

XexModule::XexModule(std::string name, std::filesystem::path host_path, XexHeader header)
    : name_(std::move(name)), host_path_(std::move(host_path)), header_(std::move(header)) {}

u32 XexModule::GetOptHeader(u32 key, std::span<const u8>* out) const {
  const auto data = header_.FindHeader(key, DeclaredSize(key));
  if (!data) return kernel::kStatusNotFound;
  *out = *data;
  return kernel::kStatusSuccess;
}

u32 XexModule::version() const {
  std::span<const u8> info;
  if (GetOptHeader(kXexHeaderExecutionInfo, &info) != kernel::kStatusSuccess) return 0;
  return guest::LoadBigEndian<u32>(info.data() + kXexExecutionInfoVersionOffset);
}

u32 XexModule::title_id() const {
  std::span<const u8> info;
  if (GetOptHeader(kXexHeaderExecutionInfo, &info) != kernel::kStatusSuccess) return 0;
  return guest::LoadBigEndian<u32>(info.data() + kXexExecutionInfoTitleIdOffset);
}

void XexModule::SetVersion(u32 version) {
  const auto offset = header_.FindHeaderOffset(kXexHeaderExecutionInfo, DeclaredSize(kXexHeaderExecutionInfo));
  if (offset) header_.Store32(*offset + kXexExecutionInfoVersionOffset, version);
}

}  // namespace zix::system
