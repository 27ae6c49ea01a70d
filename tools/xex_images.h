// Byte images of console executable headers and title-update patch headers, in the layout the
// runtime reads (runtime/system/xex_header.h): "XEX2", the header directory at offset 20, then each
// header's data. Used by make_sample_data and by the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sample_data {

using Bytes = std::vector<uint8_t>;

// A header with one directory entry per {key, data}, in the order given; each entry's value is
// the offset of its data, which follows the directory in the same order.
Bytes BuildXexHeader(const std::vector<std::pair<uint32_t, Bytes>>& headers);

// The 24-byte execution information: version at offset 4, title id at offset 12.
Bytes ExecutionInfo(uint32_t version, uint32_t title_id);
// The delta-patch descriptor: its size (12) at offset 0, target at 4, source at 8.
Bytes PatchDescriptor(uint32_t target, uint32_t source);

// An executable header with only the execution information.
Bytes ExecutableHeader(uint32_t version, uint32_t title_id);
// A patch header with only the delta-patch descriptor.
Bytes PatchHeader(uint32_t target, uint32_t source);

}  // namespace sample_data
