#include "console/graphics/formats.h"

namespace console::graphics {

bool LookUpFormat(u32 format, FormatInfo* info) {
  switch (format) {
    case kFormatArgb8:
    case kFormatXrgb8:
    case kFormatDepthStencil:
    case kFormatFloat32:
      *info = {1, 4};
      return true;
    case kFormatBlock8:
      *info = {4, 8};
      return true;
    case kFormatBlock16:
      *info = {4, 16};
      return true;
    default:
      return false;
  }
}

u32 IndexCountForPrimitives(u32 type, u32 count) {
  switch (type) {
    case kPrimitiveTriangleList:
      return count * 3;
    case kPrimitiveTriangleStrip:
      return count + 2;
    case kPrimitiveQuadList:
      return count * 4;
    default:
      return 0;
  }
}

bool IsKnownPrimitive(u32 type) {
  return type == kPrimitiveTriangleList || type == kPrimitiveTriangleStrip || type == kPrimitiveQuadList;
}

u32 ElementTypeSize(u32 type) {
  switch (static_cast<ElementType>(type)) {
    case ElementType::kFloat1: return 4;
    case ElementType::kFloat2: return 8;
    case ElementType::kFloat3: return 12;
    case ElementType::kFloat4: return 16;
    case ElementType::kHalf2: return 4;
    case ElementType::kHalf4: return 8;
    case ElementType::kUByte4: return 4;
    case ElementType::kColour: return 4;
    case ElementType::kPackedNormal: return 4;
  }
  return 0;
}

const char* ElementTypeName(u32 type) {
  switch (static_cast<ElementType>(type)) {
    case ElementType::kFloat1: return "float1";
    case ElementType::kFloat2: return "float2";
    case ElementType::kFloat3: return "float3";
    case ElementType::kFloat4: return "float4";
    case ElementType::kHalf2: return "half2";
    case ElementType::kHalf4: return "half4";
    case ElementType::kUByte4: return "ubyte4";
    case ElementType::kColour: return "colour";
    case ElementType::kPackedNormal: return "normal101010";
  }
  return "unknown";
}

const char* ElementUsageName(u32 usage) {
  static const char* const kNames[] = {"position", "blendweight", "blendindices", "normal", "psize",
                                       "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                       "colour",   "fog",         "depth",        "sample"};
  return usage < sizeof(kNames) / sizeof(kNames[0]) ? kNames[usage] : "usage";
}

}  // namespace console::graphics
