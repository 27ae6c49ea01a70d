#include "src/ppc_image_config.h"

#include "runtime/cpu/function_registry.h"

namespace quorlan {

zix::PPCImageInfo PPCImageConfig = [] {
  zix::PPCImageInfo info;
  info.code_base = 0x82080000;
  info.code_size = 0x3A8A2C;
  info.image_base = 0x82000000;
  info.image_size = 0x540000;
  info.func_mappings = nullptr;
  info.init_crt_heap = false;
  return info;
}();

bool BuildFunctionTable(std::string* error) {
  guest::FunctionRegistry& registry = guest::FunctionRegistry::Global();
  if (!registry.Build(error)) return false;
  PPCImageConfig.func_mappings = registry.table();
  return true;
}

}  // namespace quorlan
