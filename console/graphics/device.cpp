#include "console/graphics/device.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/graphics/block_decode.h"
#include "console/graphics/formats.h"
#include "console/graphics/gpu_work_builder.h"
#include "console/graphics/resource.h"
#include "console/sysapi/memory_defaults.h"
#include "runtime/base/number.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "runtime/system/graphics_backend.h"

namespace console::graphics {
namespace {

using zix::system::GraphicsEvent;
using Kind = GraphicsEvent::Kind;

constexpr u32 kHeaderAttributes = sysapi::kXMemZeroBit | (kGraphicsAllocatorId << 16);
constexpr u32 kInlineAttributes = sysapi::kXMemPhysicalBit | (kGraphicsAllocatorId << 16);
constexpr u32 kGammaRampBytes = 1536;
constexpr u32 kDefaultWidth = 1280;
constexpr u32 kDefaultHeight = 720;
// Vertices of a draw the trace decodes.
constexpr u32 kTracedVertices = 4;
// Longest program name the trace reads.
constexpr u32 kMaxProgramName = 64;
constexpr auto kBlankPeriod = std::chrono::nanoseconds(1'000'000'000 / 60);

struct Stream {
  u32 buffer = 0, offset = 0, stride = 0;
};

struct DeviceState {
  std::thread::id owner;
  std::set<std::string> violations;
  std::shared_ptr<zix::system::GraphicsBackend> backend;
  std::array<u8, kPresentParameterBytes> present_parameters{};
  std::array<u32, 4> colour_targets{};
  u32 depth_target = 0;
  u32 back_buffer = 0;
  u32 declaration = 0;
  std::array<Stream, kStreamCount> streams{};
  u32 indices = 0;
  std::array<u32, kSamplerCount> textures{};
  u32 vertex_program = 0, pixel_program = 0;
  std::array<u32, kRenderStateCount / 4> render_states{};
  std::array<std::array<u32, kSamplerStateCount / 4>, kSamplerCount> sampler_states{};
  std::array<std::array<f32, 4>, kFloatConstantCount> vertex_constants{}, pixel_constants{};
  std::array<bool, kBooleanConstantCount> vertex_booleans{}, pixel_booleans{};
  std::vector<std::string> constants_since_draw;
  u32 split_first = 64, split_second = 64;
  DeviceViewport viewport{0, 0, kDefaultWidth, kDefaultHeight, 0.0f, 1.0f};
  std::array<s32, 4> scissor{0, 0, static_cast<s32>(kDefaultWidth), static_cast<s32>(kDefaultHeight)};
  std::array<u8, kGammaRampBytes> gamma{};
  bool gamma_pending = false;
  bool gamma_set = false;  // a ramp was ever given; until then presents apply none
  u32 interval = 1;
  // The inline primitive being written.
  bool inline_open = false;
  u32 inline_type = 0, inline_count = 0, inline_stride = 0, inline_buffer = 0, inline_capacity = 0;
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
};

std::mutex g_mutex;
std::atomic<bool> g_pacing{true};

std::map<u32, std::unique_ptr<DeviceState>>& Devices() {
  static std::map<u32, std::unique_ptr<DeviceState>> devices;
  static const bool hooked = [] {
    guest::AddResetHook([] {
      std::lock_guard lock(g_mutex);
      Devices().clear();
    });
    return true;
  }();
  (void)hooked;
  return devices;
}

std::string Hex(u32 v) { return fmt::format("{:#010x}", v); }
std::string Num(u64 v) { return std::to_string(v); }
std::string Float(f32 v) { return fmt::format("{}", v); }

// The state of a live device, under the lock, after the ownership check; null for a dead one.
DeviceState* Enter(u32 device, const char* operation) {
  auto it = Devices().find(device);
  if (it == Devices().end()) {
    zix::GfxLog().error("GfxDevice::{}: {:#010x} is not a device", operation, device);
    return nullptr;
  }
  DeviceState& d = *it->second;
  if (d.owner != std::this_thread::get_id() && d.violations.insert(operation).second) {
    zix::GfxLog().error("GfxDevice::{}: called from a thread that does not own the device (contract violation)",
                        operation);
  }
  return &d;
}

GfxDeviceHeader* GfxDeviceHeaderAt(u32 device) { return guest::View<GfxDeviceHeader>(device); }

void Submit(DeviceState& d, GraphicsEvent event) { d.backend->Submit(event); }

void Call(DeviceState& d, std::string name, std::vector<std::pair<std::string, std::string>> args) {
  Submit(d, GraphicsEvent{Kind::kCall, std::move(name), std::move(args), {}});
}

std::string ProgramName(u32 program) {
  if (program == 0) return "none";
  if (program < guest::map::kNullGuardEnd) return "invalid";
  std::string name;
  for (u32 i = 0; i < kMaxProgramName && guest::RangeFits(program + i, 1); ++i) {
    const char c = static_cast<char>(guest::Load8(program + i));
    if (c == 0) break;
    name += (c > ' ' && c < 127) ? c : '?';
  }
  return "\"" + name + "\"";
}

std::string ResourceText(u32 resource) {
  ResourceInfo info{};
  if (resource == 0) return "0";
  if (!DescribeResource(resource, &info)) return Hex(resource) + "(dead)";
  return fmt::format("{}({}x{},{:#010x})", Hex(resource), info.width, info.height, info.format);
}

std::string ElementValue(u32 type, u32 address) {
  switch (static_cast<ElementType>(type)) {
    case ElementType::kFloat1:
    case ElementType::kFloat2:
    case ElementType::kFloat3:
    case ElementType::kFloat4: {
      std::string out = "(";
      for (u32 i = 0; i < type; ++i) out += (i ? "," : "") + Float(guest::LoadF32(address + 4 * i));
      return out + ")";
    }
    case ElementType::kHalf2:
    case ElementType::kHalf4: {
      const u32 n = type == static_cast<u32>(ElementType::kHalf2) ? 2 : 4;
      std::string out = "(";
      for (u32 i = 0; i < n; ++i) out += (i ? "," : "") + Float(guest::HalfToFloat(guest::Load16(address + 2 * i)));
      return out + ")";
    }
    case ElementType::kUByte4:
      return fmt::format("({},{},{},{})", guest::Load8(address), guest::Load8(address + 1), guest::Load8(address + 2),
                         guest::Load8(address + 3));
    case ElementType::kColour:
      return Hex(guest::Load32(address));
    case ElementType::kPackedNormal: {
      const u32 w = guest::Load32(address);
      auto field = [&](u32 shift) {
        s32 v = static_cast<s32>((w >> shift) & 0x3FF);
        if (v & 0x200) v -= 0x400;
        return Float(static_cast<f32>(v) / 511.0f);
      };
      return "(" + field(0) + "," + field(10) + "," + field(20) + ")";
    }
  }
  return "?";
}

std::string DeclarationText(const std::vector<VertexElement>& elements) {
  std::string out;
  for (const VertexElement& e : elements) {
    if (!out.empty()) out += " ";
    out += fmt::format("s{}+{}:{}:{}{}", e.stream, e.offset, ElementTypeName(e.type), ElementUsageName(e.usage),
                       e.usage_index);
  }
  return out.empty() ? "none" : out;
}

// One vertex decoded through the declaration; `base[s]` is where stream s's vertex starts.
std::string VertexText(const std::vector<VertexElement>& elements, const std::array<u32, kStreamCount>& base) {
  std::string out;
  for (const VertexElement& e : elements) {
    if (!out.empty()) out += " ";
    out += fmt::format("{}{}={}", ElementUsageName(e.usage), e.usage_index,
                       ElementValue(e.type, base[e.stream] + e.offset));
  }
  return out;
}

// A bound texture with its first texel decoded (block formats through their first block).
std::string TextureText(u32 texture) {
  ResourceInfo info{};
  std::string text = ResourceText(texture);
  if (!DescribeResource(texture, &info) || info.storage == 0) return text;
  u32 texels[16] = {};
  u8 block[16];
  switch (info.format) {
    case kFormatArgb8:
    case kFormatXrgb8:
      texels[0] = guest::Load32(info.storage);
      break;
    case kFormatBlock8:
      guest::ReadBytes(info.storage, block, 8);
      DecodeColourBlock(block, true, texels);
      break;
    case kFormatBlock16:
      guest::ReadBytes(info.storage, block, 16);
      DecodeInterpolatedAlphaBlock(block, texels);
      break;
    default:
      return text;
  }
  return text + " texel0=" + Hex(texels[0]);
}

u32 RS(const DeviceState& d, u32 state) { return d.render_states[state / 4]; }

// What every draw adds to its event beyond the declaration and vertices.
void AddDrawState(DeviceState& d, GraphicsEvent& event) {
  for (u32 s = 0; s < kSamplerCount; ++s) {
    if (d.textures[s] != 0) event.detail.emplace_back(fmt::format("texture {}", s), TextureText(d.textures[s]));
  }
  event.detail.emplace_back("programs",
                            fmt::format("vertex={} pixel={}", ProgramName(d.vertex_program), ProgramName(d.pixel_program)));
  std::string constants;
  for (const std::string& c : d.constants_since_draw) constants += (constants.empty() ? "" : " ") + c;
  d.constants_since_draw.clear();
  event.detail.emplace_back("constants", constants.empty() ? "none" : constants);
  event.detail.emplace_back(
      "blend", fmt::format("enable={} op={} source={} destination={}", RS(d, kRenderStateBlendEnable),
                           RS(d, kRenderStateBlendOperation), RS(d, kRenderStateSourceBlend),
                           RS(d, kRenderStateDestinationBlend)));
  event.detail.emplace_back("alpha", fmt::format("test={} function={} reference={}", RS(d, kRenderStateAlphaTestEnable),
                                                 RS(d, kRenderStateAlphaFunction), RS(d, kRenderStateAlphaReference)));
  event.detail.emplace_back("depth", fmt::format("enable={} write={} function={}", RS(d, kRenderStateDepthEnable),
                                                 RS(d, kRenderStateDepthWrite), RS(d, kRenderStateDepthFunction)));
  event.detail.emplace_back("cull", Num(RS(d, kRenderStateCullMode)));
}

zix::system::GpuTargets Targets(const DeviceState& d) {
  zix::system::GpuTargets t;
  t.colour = ImageOf(d.colour_targets[0] != 0 ? d.colour_targets[0] : d.back_buffer);
  t.depth = ImageOf(d.depth_target);
  return t;
}

// The draw in host form: the state it draws with and the vertices `vertices` (which the indices,
// when given, count from 0). False when the declaration has an element of unknown type.
bool FillDraw(const DeviceState& d, u32 type, const std::vector<VertexElement>& elements,
              const std::array<u32, kStreamCount>& base, const std::array<u32, kStreamCount>& stride,
              const std::vector<u32>& vertices, zix::system::GpuDraw* draw) {
  if (!ConvertVertices(elements, base, stride, vertices, &draw->attributes)) return false;
  draw->primitive = type;
  draw->vertex_count = static_cast<u32>(vertices.size());
  auto name = [](u32 program) {
    std::string text = ProgramName(program);
    return text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : std::string();
  };
  draw->vertex_program = name(d.vertex_program);
  draw->pixel_program = name(d.pixel_program);
  draw->vertex_constants = d.vertex_constants;
  draw->pixel_constants = d.pixel_constants;
  std::copy_n(d.render_states.begin(), zix::system::kGpuRenderStates, draw->render_states.begin());
  for (u32 s = 0; s < zix::system::kGpuSamplers; ++s) {
    std::copy_n(d.sampler_states[s].begin(), zix::system::kGpuSamplerStates, draw->sampler_states[s].begin());
    draw->textures[s] = ImageOf(d.textures[s]);
  }
  draw->viewport = {d.viewport.x, d.viewport.y, d.viewport.width, d.viewport.height};
  draw->depth_range = {d.viewport.min_depth, d.viewport.max_depth};
  if (RS(d, kRenderStateScissorTestEnable) != 0) {
    draw->scissor = d.scissor;
  } else {
    const DeviceViewport& v = d.viewport;
    draw->scissor = {static_cast<s32>(v.x), static_cast<s32>(v.y), static_cast<s32>(v.x + v.width),
                     static_cast<s32>(v.y + v.height)};
  }
  draw->targets = Targets(d);
  return true;
}

void ResetState(DeviceState& d) {
  d.render_states.fill(0);
  d.render_states[kRenderStateDepthEnable / 4] = 1;
  d.render_states[kRenderStateDepthWrite / 4] = 1;
  d.render_states[kRenderStateDepthFunction / 4] = 3;
  d.render_states[kRenderStateSourceBlend / 4] = 1;
  d.render_states[kRenderStateAlphaFunction / 4] = 7;
  d.render_states[kRenderStateColourWriteMask / 4] = 15;
  for (auto& sampler : d.sampler_states) {
    sampler.fill(0);
    sampler[kSamplerMagFilter / 4] = sampler[kSamplerMinFilter / 4] = 1;
    sampler[kSamplerMipFilter / 4] = 2;
  }
}

void ReadPresentParameters(DeviceState& d, u32 present_parameters) {
  d.present_parameters.fill(0);
  if (present_parameters != 0) guest::ReadBytes(present_parameters, d.present_parameters.data(), kPresentParameterBytes);
}

u32 PresentWord(const DeviceState& d, u32 word) { return guest::LoadBigEndian<u32>(d.present_parameters.data() + word * 4); }

// Waits for the next blank of the interval, without the lock.
void Pace(std::chrono::steady_clock::time_point epoch, u32 interval) {
  if (!g_pacing.load()) return;
  const auto period = kBlankPeriod * std::max(1u, interval);
  const auto now = std::chrono::steady_clock::now();
  const auto ticks = (now - epoch) / period + 1;
  std::this_thread::sleep_until(epoch + period * ticks);
}

void EndFrame(u32 device, DeviceState& d, const char* name, std::vector<std::pair<std::string, std::string>> args,
              u32 image) {
  if (d.gamma_pending) {
    args.emplace_back("gamma", "applied");
    d.gamma_pending = false;
  }
  GraphicsEvent event{Kind::kPresent, name, std::move(args), {}};
  zix::system::GpuPresent present;
  zix::system::GpuWork work;
  if (d.backend->WantsWork()) {
    present.image = ImageOf(image);
    if (d.gamma_set) present.gamma.assign(d.gamma.begin(), d.gamma.end());
    work.present = &present;
    event.work = &work;
  }
  Submit(d, std::move(event));
  d.backend->EndFrame();
  ++GfxDeviceHeaderAt(device)->frameCount;
}

void SetFloatConstants(u32 device, const char* operation, bool pixel, u32 first, u32 source, u32 count, u64 mask) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, operation);
  if (d == nullptr) return;
  if (first >= kFloatConstantCount || count == 0) return;
  count = std::min(count, kFloatConstantCount - first);  // registers from 256 are not there
  if (!guest::RangeFits(source, static_cast<u64>(count) * 16)) {
    zix::GfxLog().error("GfxDevice::{}: source {:#010x} runs past the address space", operation, source);
    return;
  }
  auto& registers = pixel ? d->pixel_constants : d->vertex_constants;
  for (u32 i = 0; i < count; ++i) {
    for (u32 c = 0; c < 4; ++c) registers[first + i][c] = guest::LoadF32(source + i * 16 + c * 4);
  }
  GfxDeviceHeader* h = GfxDeviceHeaderAt(device);
  if (pixel) {
    h->pixelFloatDirty |= mask;
  } else {
    h->vertexFloatDirty |= mask;
  }
  d->constants_since_draw.push_back(fmt::format("{}{}+{}", pixel ? 'p' : 'v', first, count));
  Call(*d, operation, {{"first", Num(first)}, {"count", Num(count)}, {"mask", fmt::format("{:#018x}", mask)}});
}

void SetBooleanConstants(u32 device, const char* operation, bool pixel, u32 first, u32 words, u32 count) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, operation);
  if (d == nullptr || first >= kBooleanConstantCount || count == 0) return;
  count = std::min(count, kBooleanConstantCount - first);
  if (!guest::RangeFits(words, static_cast<u64>(count) * 4)) return;
  auto& booleans = pixel ? d->pixel_booleans : d->vertex_booleans;
  std::string bits;
  for (u32 i = 0; i < count; ++i) {
    booleans[first + i] = (guest::Load32(words + i * 4) & 1) != 0;
    bits += booleans[first + i] ? '1' : '0';
  }
  d->constants_since_draw.push_back(fmt::format("{}b{}+{}", pixel ? 'p' : 'v', first, count));
  Call(*d, operation, {{"first", Num(first)}, {"count", Num(count)}, {"bits", bits}});
}

// Checks a draw against the bound buffers and decodes it into `event`. False (logged) when it
// would read past them.
bool PrepareDraw(DeviceState& d, const char* operation, u32 type, s32 base_vertex, u32 start, u32 index_count,
                 GraphicsEvent& event, zix::system::GpuDraw* draw) {
  if (!IsKnownPrimitive(type)) {
    zix::GfxLog().error("GfxDevice::{}: primitive type {} refused", operation, type);
    return false;
  }
  const std::vector<VertexElement> elements = DeclarationElements(d.declaration);
  if (elements.empty()) {
    zix::GfxLog().error("GfxDevice::{}: no vertex declaration bound", operation);
    return false;
  }
  ResourceInfo ib{};
  if (!DescribeResource(d.indices, &ib) || ib.kind != ResourceKind::kIndexBuffer || ib.storage == 0) {
    zix::GfxLog().error("GfxDevice::{}: no index buffer bound", operation);
    return false;
  }
  const u32 index_size = ib.format == 1 ? 2 : 4;
  if ((static_cast<u64>(start) + index_count) * index_size > ib.storage_size) {
    zix::GfxLog().error("GfxDevice::{}: indices {}..{} pass the bound index buffer of {} bytes", operation, start,
                        static_cast<u64>(start) + index_count, ib.storage_size);
    return false;
  }
  u32 low = 0xFFFFFFFF, high = 0;
  for (u32 i = 0; i < index_count; ++i) {
    const u32 a = ib.storage + (start + i) * index_size;
    const u32 index = index_size == 2 ? guest::Load16(a) : guest::Load32(a);
    low = std::min(low, index);
    high = std::max(high, index);
  }
  if (index_count == 0) low = high = 0;
  const s64 first_vertex = static_cast<s64>(low) + base_vertex;
  const s64 last_vertex = static_cast<s64>(high) + base_vertex;
  std::array<u32, kStreamCount> stream_base{};
  for (u32 s = 0; s < kStreamCount; ++s) {
    const u32 need = DeclarationStreamSize(d.declaration, s);
    if (need == 0) continue;
    ResourceInfo vb{};
    const Stream& stream = d.streams[s];
    if (!DescribeResource(stream.buffer, &vb) || vb.kind != ResourceKind::kVertexBuffer || vb.storage == 0) {
      zix::GfxLog().error("GfxDevice::{}: stream {} has no vertex buffer", operation, s);
      return false;
    }
    const s64 end = static_cast<s64>(stream.offset) + last_vertex * stream.stride + need;
    if (first_vertex < 0 || end > vb.storage_size) {
      zix::GfxLog().error("GfxDevice::{}: vertices {}..{} of stream {} pass its buffer of {} bytes", operation,
                          first_vertex, last_vertex, s, vb.storage_size);
      return false;
    }
    stream_base[s] = vb.storage + stream.offset;
  }
  event.detail.emplace_back("declaration", DeclarationText(elements));
  for (u32 i = 0; i < std::min(index_count, kTracedVertices); ++i) {
    const u32 a = ib.storage + (start + i) * index_size;
    const s64 v = static_cast<s64>(index_size == 2 ? guest::Load16(a) : guest::Load32(a)) + base_vertex;
    std::array<u32, kStreamCount> base{};
    for (u32 s = 0; s < kStreamCount; ++s) base[s] = stream_base[s] + static_cast<u32>(v) * d.streams[s].stride;
    event.detail.emplace_back(fmt::format("vertex {}", v), VertexText(elements, base));
  }
  event.detail.emplace_back("indices", fmt::format("start={} count={} range={}..{}", start, index_count, low, high));
  AddDrawState(d, event);
  if (draw != nullptr) {
    std::array<u32, kStreamCount> stride{};
    for (u32 s = 0; s < kStreamCount; ++s) stride[s] = d.streams[s].stride;
    std::vector<u32> vertices;
    if (index_count != 0) {
      vertices.reserve(high - low + 1);
      for (s64 v = first_vertex; v <= last_vertex; ++v) vertices.push_back(static_cast<u32>(v));
    }
    if (!FillDraw(d, type, elements, stream_base, stride, vertices, draw)) {
      zix::GfxLog().error("GfxDevice::{}: the declaration has an element of unknown type; nothing drawn", operation);
      return false;
    }
    draw->indices.resize(index_count);
    for (u32 i = 0; i < index_count; ++i) {
      const u32 a = ib.storage + (start + i) * index_size;
      draw->indices[i] = (index_size == 2 ? guest::Load16(a) : guest::Load32(a)) - low;
    }
  }
  return true;
}

// A released resource is forgotten by every backend that may hold a copy of it: each device's and
// the active one.
void ForgetReleasedResource(u32 resource) {
  std::vector<std::shared_ptr<zix::system::GraphicsBackend>> backends{zix::system::ActiveGraphicsBackend()};
  {
    std::lock_guard lock(g_mutex);
    for (const auto& device : Devices()) {
      const auto& backend = device.second->backend;
      if (std::find(backends.begin(), backends.end(), backend) == backends.end()) backends.push_back(backend);
    }
  }
  for (const auto& backend : backends) backend->ForgetImage(resource);
}

}  // namespace

bool SetPresentPacing(bool on) { return g_pacing.exchange(on); }

bool SetDeviceBackend(u32 device, std::shared_ptr<zix::system::GraphicsBackend> backend) {
  std::lock_guard lock(g_mutex);
  auto it = Devices().find(device);
  if (it == Devices().end()) return false;
  it->second->backend = backend ? std::move(backend) : zix::system::ActiveGraphicsBackend();
  return true;
}

u64 FloatConstantDirtyMask(u32 first, u32 count) {
  if (first >= kFloatConstantCount || count == 0) return 0;
  const u32 last = std::min<u64>(static_cast<u64>(first) + count - 1, kFloatConstantCount - 1);
  const u32 g = first / 4, h = last / 4;
  const u32 d = std::min(h - g, 63u);
  const u64 m = static_cast<u64>(static_cast<s64>(1ull << 63) >> d);
  return m >> g;
}

u32 GfxCreateDevice(u32 /*adapter*/, u32 /*device_type*/, u32 /*window*/, u32 /*flags*/, u32 present_parameters,
                    u32 out_device) {
  if (out_device == 0) return kStatusInvalidCall;
  guest::Store32(out_device, 0);
  // Backends get their images only through devices: from the first device on, they hear of releases.
  SetResourceReleaseObserver(&ForgetReleasedResource);
  const u32 device = sysapi::LibraryAlloc(sizeof(GfxDeviceHeader), kHeaderAttributes);
  if (device == 0) {
    zix::GfxLog().error("GfxCreateDevice: no memory for the device");
    return kStatusOutOfMemory;
  }
  auto state = std::make_unique<DeviceState>();
  state->owner = std::this_thread::get_id();
  state->backend = zix::system::ActiveGraphicsBackend();
  ReadPresentParameters(*state, present_parameters);
  ResetState(*state);
  u32 width = PresentWord(*state, 0), height = PresentWord(*state, 1);
  if (width == 0 || height == 0 || width > kMaxTextureEdge || height > kMaxTextureEdge) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  state->viewport = {0, 0, width, height, 0.0f, 1.0f};
  state->scissor = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
  state->back_buffer = CreateBufferResource(width, height, kFormatArgb8, 0, 0);
  if (state->back_buffer == 0) {
    sysapi::LibraryFree(device, kHeaderAttributes);
    return kStatusOutOfMemory;
  }
  GfxDeviceHeader* h = GfxDeviceHeaderAt(device);
  h->kind = kDeviceKind;
  h->refCount = 1;
  h->backBuffer = state->back_buffer;
  h->presentInterval = 1;
  {
    std::lock_guard lock(g_mutex);
    Call(*state, "CreateDevice", {{"width", Num(width)}, {"height", Num(height)}});
    Devices()[device] = std::move(state);
  }
  guest::Store32(out_device, device);
  return kStatusOk;
}

namespace GfxDevice {

void AcquireThreadOwnership(u32 device) {
  std::lock_guard lock(g_mutex);
  auto it = Devices().find(device);
  if (it == Devices().end()) {
    zix::GfxLog().error("GfxDevice::AcquireThreadOwnership: {:#010x} is not a device", device);
    return;
  }
  it->second->owner = std::this_thread::get_id();
}

void ReleaseThreadOwnership(u32 device) {
  std::lock_guard lock(g_mutex);
  if (DeviceState* d = Enter(device, "ReleaseThreadOwnership")) d->owner = std::thread::id();
}

u32 Reset(u32 device, u32 present_parameters) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "Reset");
  if (d == nullptr) return kStatusInvalidCall;
  ReadPresentParameters(*d, present_parameters);
  Call(*d, "Reset", {{"width", Num(PresentWord(*d, 0))}, {"height", Num(PresentWord(*d, 1))}});
  return kStatusOk;
}

void UnbindAll(u32 device) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "UnbindAll");
  if (d == nullptr) return;
  d->colour_targets.fill(0);
  d->depth_target = 0;
  d->declaration = d->indices = 0;
  d->streams.fill({});
  d->textures.fill(0);
  d->vertex_program = d->pixel_program = 0;
  Call(*d, "UnbindAll", {});
}

void Present(u32 device) {
  std::chrono::steady_clock::time_point epoch;
  u32 interval = 1;
  {
    std::lock_guard lock(g_mutex);
    DeviceState* d = Enter(device, "Present");
    if (d == nullptr) return;
    EndFrame(device, *d, "Present", {}, d->back_buffer);
    epoch = d->epoch;
    interval = d->interval;
  }
  Pace(epoch, interval);
}

void Swap(u32 device, u32 texture, u32 /*flags*/) {
  std::chrono::steady_clock::time_point epoch;
  u32 interval = 1;
  {
    std::lock_guard lock(g_mutex);
    DeviceState* d = Enter(device, "Swap");
    if (d == nullptr) return;
    EndFrame(device, *d, "Swap", {{"texture", ResourceText(texture)}}, texture);
    epoch = d->epoch;
    interval = d->interval;
  }
  Pace(epoch, interval);
}

void SetPresentInterval(u32 device, u32 interval) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetPresentInterval");
  if (d == nullptr) return;
  d->interval = std::clamp(interval, 1u, 4u);
  GfxDeviceHeaderAt(device)->presentInterval = d->interval;
  Call(*d, "SetPresentInterval", {{"interval", Num(d->interval)}});
}

u32 GetBackBuffer(u32 device) {
  u32 surface = 0;
  {
    std::lock_guard lock(g_mutex);
    DeviceState* d = Enter(device, "GetBackBuffer");
    if (d == nullptr) return 0;
    surface = d->back_buffer;
  }
  return GfxResource_AddRef(surface) != 0 ? surface : 0;
}

void Clear(u32 device, u32 count, u32 rects, u32 flags, u32 colour, f32 depth, u32 stencil, u32 /*reserved*/) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "Clear");
  if (d == nullptr) return;
  GraphicsEvent event{Kind::kClear, "Clear",
                      {{"count", Num(count)},
                       {"flags", fmt::format("{:#04x}", flags)},
                       {"colour", Hex(colour)},
                       {"depth", Float(depth)},
                       {"stencil", Num(stencil)}},
                      {}};
  if (rects != 0 && guest::RangeFits(rects, static_cast<u64>(count) * 16)) {
    for (u32 i = 0; i < std::min(count, 16u); ++i) {
      const u32 r = rects + i * 16;
      event.detail.emplace_back(fmt::format("rect {}", i),
                                fmt::format("{},{},{},{}", static_cast<s32>(guest::Load32(r)),
                                            static_cast<s32>(guest::Load32(r + 4)),
                                            static_cast<s32>(guest::Load32(r + 8)),
                                            static_cast<s32>(guest::Load32(r + 12))));
    }
  }
  event.detail.emplace_back("targets", fmt::format("colour={} depth={}", ResourceText(d->colour_targets[0]),
                                                   ResourceText(d->depth_target)));
  zix::system::GpuClear clear;
  zix::system::GpuWork work{nullptr, &clear, nullptr, nullptr};
  if (d->backend->WantsWork()) {
    clear.flags = flags;
    clear.colour = colour;
    clear.depth = depth;
    clear.stencil = stencil;
    if (rects != 0 && count != 0 && guest::RangeFits(rects, static_cast<u64>(count) * 16)) {
      for (u32 i = 0; i < std::min(count, 16u); ++i) {
        const u32 r = rects + i * 16;
        clear.rects.push_back({static_cast<s32>(guest::Load32(r)), static_cast<s32>(guest::Load32(r + 4)),
                               static_cast<s32>(guest::Load32(r + 8)), static_cast<s32>(guest::Load32(r + 12))});
      }
    }
    clear.targets = Targets(*d);
    event.work = &work;
  }
  Submit(*d, std::move(event));
}

void SetRegisterShadow(u32 device, u32 index, u32 surface) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetRegisterShadow");
  if (d == nullptr) return;
  if (index >= d->colour_targets.size()) {
    zix::GfxLog().error("GfxDevice::SetRegisterShadow: colour target {} refused", index);
    return;
  }
  d->colour_targets[index] = surface;
  Call(*d, "SetRegisterShadow", {{"index", Num(index)}, {"surface", ResourceText(surface)}});
}

u32 GetRegisterShadow(u32 device, u32 index) {
  u32 surface = 0;
  {
    std::lock_guard lock(g_mutex);
    DeviceState* d = Enter(device, "GetRegisterShadow");
    if (d == nullptr || index >= d->colour_targets.size()) return 0;
    surface = d->colour_targets[index];
  }
  if (surface == 0) return 0;
  return GfxResource_AddRef(surface) != 0 ? surface : 0;
}

void SetBoundSurface(u32 device, u32 surface) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetBoundSurface");
  if (d == nullptr) return;
  d->depth_target = surface;
  Call(*d, "SetBoundSurface", {{"surface", ResourceText(surface)}});
}

u32 GetBoundSurface(u32 device) {
  u32 surface = 0;
  {
    std::lock_guard lock(g_mutex);
    DeviceState* d = Enter(device, "GetBoundSurface");
    if (d == nullptr) return 0;
    surface = d->depth_target;
  }
  if (surface == 0) return 0;
  return GfxResource_AddRef(surface) != 0 ? surface : 0;
}

void ForwardCall(u32 device, u32 flags, u32 source_rect, u32 texture, u32 dest_point, u32 level, u32 slice,
                 u32 clear_colour, f32 depth, u32 stencil, u32 /*parameters*/) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "ForwardCall");
  if (d == nullptr) return;
  GraphicsEvent event{Kind::kResolve, "Resolve",
                      {{"flags", fmt::format("{:#x}", flags)},
                       {"source", ResourceText(d->colour_targets[0])},
                       {"texture", ResourceText(texture)},
                       {"level", Num(level)},
                       {"slice", Num(slice)},
                       {"depth", Float(depth)},
                       {"stencil", Num(stencil)}},
                      {}};
  // The rectangle and the point are read once, for the trace and the backend alike, and only where
  // they lie in console memory; one that does not is logged and left out (the whole target, to 0, 0).
  std::optional<std::array<s32, 4>> rect;
  std::optional<std::array<s32, 2>> point;
  if (source_rect != 0) {
    if (guest::RangeFits(source_rect, 16)) {
      rect.emplace();
      for (u32 i = 0; i < 4; ++i) (*rect)[i] = static_cast<s32>(guest::Load32(source_rect + 4 * i));
      event.detail.emplace_back("rect", fmt::format("{},{},{},{}", (*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]));
    } else {
      zix::GfxLog().error("GfxDevice::ForwardCall: source rectangle {:#010x} runs past the address space", source_rect);
    }
  }
  if (dest_point != 0) {
    if (guest::RangeFits(dest_point, 8)) {
      point = {static_cast<s32>(guest::Load32(dest_point)), static_cast<s32>(guest::Load32(dest_point + 4))};
      event.detail.emplace_back("point", fmt::format("{},{}", (*point)[0], (*point)[1]));
    } else {
      zix::GfxLog().error("GfxDevice::ForwardCall: destination point {:#010x} runs past the address space", dest_point);
    }
  }
  if (clear_colour != 0) event.detail.emplace_back("clear", "yes");
  zix::system::GpuResolve resolve;
  zix::system::GpuWork work{nullptr, nullptr, &resolve, nullptr};
  if (d->backend->WantsWork()) {
    resolve.source = Targets(*d).colour;
    resolve.destination = ImageOf(texture);
    resolve.rect = rect.value_or(std::array<s32, 4>{0, 0, static_cast<s32>(resolve.source.width),
                                                    static_cast<s32>(resolve.source.height)});
    resolve.point = point.value_or(std::array<s32, 2>{0, 0});
    event.work = &work;
  }
  Submit(*d, std::move(event));
}

void SetVertexDeclaration(u32 device, u32 declaration) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetVertexDeclaration");
  if (d == nullptr) return;
  d->declaration = declaration;
  Call(*d, "SetVertexDeclaration",
       {{"declaration", declaration == 0 ? std::string("0") : DeclarationText(DeclarationElements(declaration))}});
}

void SetStreamSource(u32 device, u32 stream, u32 buffer, u32 offset, u32 stride) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetStreamSource");
  if (d == nullptr) return;
  if (stream >= kStreamCount) {
    zix::GfxLog().error("GfxDevice::SetStreamSource: stream {} refused", stream);
    return;
  }
  d->streams[stream] = {buffer, offset, stride};
  GfxDeviceHeaderAt(device)->fetchDirty |= 1ull << (63 - stream);
  Call(*d, "SetStreamSource",
       {{"stream", Num(stream)}, {"buffer", ResourceText(buffer)}, {"offset", Num(offset)}, {"stride", Num(stride)}});
}

void SetIndices(u32 device, u32 buffer) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetIndices");
  if (d == nullptr) return;
  d->indices = buffer;
  Call(*d, "SetIndices", {{"buffer", ResourceText(buffer)}});
}

void SetTexture(u32 device, u32 sampler, u32 texture) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetTexture");
  if (d == nullptr) return;
  if (sampler >= kSamplerCount) {
    zix::GfxLog().error("GfxDevice::SetTexture: sampler {} refused", sampler);
    return;
  }
  d->textures[sampler] = texture;
  GfxDeviceHeaderAt(device)->fetchDirty |= 1ull << (31 - sampler);
  Call(*d, "SetTexture", {{"sampler", Num(sampler)}, {"texture", ResourceText(texture)}});
}

void SetVertexShader(u32 device, u32 program) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetVertexShader");
  if (d == nullptr) return;
  d->vertex_program = program;
  Call(*d, "SetVertexShader", {{"program", ProgramName(program)}});
}

void SetPixelShader(u32 device, u32 program) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetPixelShader");
  if (d == nullptr) return;
  d->pixel_program = program;
  Call(*d, "SetPixelShader", {{"program", ProgramName(program)}});
}

void DrawIndexedVertices(u32 device, u32 type, s32 base_vertex, u32 start_index, u32 index_count) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "DrawIndexedVertices");
  if (d == nullptr) return;
  GraphicsEvent event{Kind::kDraw,
                      "DrawIndexedVertices",
                      {{"type", Num(type)},
                       {"base", std::to_string(base_vertex)},
                       {"start", Num(start_index)},
                       {"indices", Num(index_count)}},
                      {}};
  zix::system::GpuDraw draw;
  zix::system::GpuWork work{&draw, nullptr, nullptr, nullptr};
  const bool wants = d->backend->WantsWork();
  if (!PrepareDraw(*d, "DrawIndexedVertices", type, base_vertex, start_index, index_count, event,
                   wants ? &draw : nullptr)) {
    return;
  }
  if (wants) event.work = &work;
  Submit(*d, std::move(event));
}

u32 BeginVertices(u32 device, u32 type, u32 count, u32 stride) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "BeginVertices");
  if (d == nullptr) return 0;
  const u64 bytes = static_cast<u64>(count) * stride;
  if (d->inline_open || !IsKnownPrimitive(type) || count == 0 || stride == 0 || bytes > (1u << 20)) {
    zix::GfxLog().error("GfxDevice::BeginVertices: type {} count {} stride {} refused", type, count, stride);
    return 0;
  }
  if (d->inline_capacity < bytes) {
    if (d->inline_buffer != 0) sysapi::LibraryFree(d->inline_buffer, kInlineAttributes);
    d->inline_buffer = sysapi::LibraryAlloc(static_cast<u32>(bytes), kInlineAttributes);
    d->inline_capacity = d->inline_buffer != 0 ? static_cast<u32>(bytes) : 0;
    if (d->inline_buffer == 0) return 0;
  }
  d->inline_open = true;
  d->inline_type = type;
  d->inline_count = count;
  d->inline_stride = stride;
  return d->inline_buffer;
}

void EndVertices(u32 device) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "EndVertices");
  if (d == nullptr) return;
  if (!d->inline_open) {
    zix::GfxLog().error("GfxDevice::EndVertices: no inline primitive open");
    return;
  }
  d->inline_open = false;
  GraphicsEvent event{Kind::kDraw,
                      "DrawVertices",
                      {{"type", Num(d->inline_type)}, {"vertices", Num(d->inline_count)}, {"stride", Num(d->inline_stride)}},
                      {}};
  const std::vector<VertexElement> elements = DeclarationElements(d->declaration);
  if (elements.empty() || DeclarationStreamSize(d->declaration, 0) > d->inline_stride) {
    zix::GfxLog().error("GfxDevice::EndVertices: the bound declaration does not fit vertices of {} bytes",
                        d->inline_stride);
    return;
  }
  event.detail.emplace_back("declaration", DeclarationText(elements));
  for (u32 v = 0; v < std::min(d->inline_count, kTracedVertices); ++v) {
    std::array<u32, kStreamCount> base{};
    base[0] = d->inline_buffer + v * d->inline_stride;
    event.detail.emplace_back(fmt::format("vertex {}", v), VertexText(elements, base));
  }
  AddDrawState(*d, event);
  zix::system::GpuDraw draw;
  zix::system::GpuWork work{&draw, nullptr, nullptr, nullptr};
  if (d->backend->WantsWork()) {
    std::array<u32, kStreamCount> base{}, stride{};
    base[0] = d->inline_buffer;
    stride[0] = d->inline_stride;
    std::vector<u32> vertices(d->inline_count);
    for (u32 v = 0; v < d->inline_count; ++v) vertices[v] = v;
    if (!FillDraw(*d, d->inline_type, elements, base, stride, vertices, &draw)) {
      zix::GfxLog().error("GfxDevice::EndVertices: the declaration has an element of unknown type; nothing drawn");
      return;
    }
    event.work = &work;
  }
  Submit(*d, std::move(event));
}

void SetVertexFloatConstants(u32 device, u32 first, u32 source, u32 count, u64 dirty_mask) {
  SetFloatConstants(device, "SetVertexFloatConstants", false, first, source, count, dirty_mask);
}
void SetPixelFloatConstants(u32 device, u32 first, u32 source, u32 count, u64 dirty_mask) {
  SetFloatConstants(device, "SetPixelFloatConstants", true, first, source, count, dirty_mask);
}
void SetVertexBooleanConstants(u32 device, u32 first, u32 words, u32 count) {
  SetBooleanConstants(device, "SetVertexBooleanConstants", false, first, words, count);
}
void SetPixelBooleanConstants(u32 device, u32 first, u32 words, u32 count) {
  SetBooleanConstants(device, "SetPixelBooleanConstants", true, first, words, count);
}

void ReserveAndWrite(u32 device, u32 /*zero*/, u32 first, u32 second) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "ReserveAndWrite");
  if (d == nullptr) return;
  d->split_first = first;
  d->split_second = second;
  Call(*d, "ReserveAndWrite", {{"first", Num(first)}, {"second", Num(second)}});
}

void SetRenderState(u32 device, u32 state, u32 value) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetRenderState");
  if (d == nullptr) return;
  if (state >= kRenderStateCount) {
    zix::GfxLog().error("GfxDevice::SetRenderState: state {} refused", state);
    return;
  }
  d->render_states[state / 4] = value;
  Call(*d, "SetRenderState", {{"state", Num(state)}, {"value", Num(value)}});
}

u32 GetRenderState(u32 device, u32 state) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "GetRenderState");
  return d != nullptr && state < kRenderStateCount ? d->render_states[state / 4] : 0;
}

void SetSamplerState(u32 device, u32 sampler, u32 state, u32 value) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetSamplerState");
  if (d == nullptr) return;
  if (sampler >= kSamplerCount || state >= kSamplerStateCount) {
    zix::GfxLog().error("GfxDevice::SetSamplerState: sampler {} state {} refused", sampler, state);
    return;
  }
  d->sampler_states[sampler][state / 4] = value;
  GfxDeviceHeaderAt(device)->fetchDirty |= 1ull << (31 - sampler);
  Call(*d, "SetSamplerState", {{"sampler", Num(sampler)}, {"state", Num(state)}, {"value", Num(value)}});
}

u32 GetSamplerState(u32 device, u32 sampler, u32 state) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "GetSamplerState");
  return d != nullptr && sampler < kSamplerCount && state < kSamplerStateCount ? d->sampler_states[sampler][state / 4]
                                                                               : 0;
}

void ResetSamplerAddressing(u32 device, u32 sampler, u32 count) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "ResetSamplerAddressing");
  if (d == nullptr) return;
  for (u32 s = sampler; s < kSamplerCount && s < static_cast<u64>(sampler) + count; ++s) {
    d->sampler_states[s][kSamplerAddressU / 4] = d->sampler_states[s][kSamplerAddressV / 4] = 0;
  }
  Call(*d, "ResetSamplerAddressing", {{"sampler", Num(sampler)}, {"count", Num(count)}});
}

void ResetSamplerFiltering(u32 device, u32 sampler, u32 count) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "ResetSamplerFiltering");
  if (d == nullptr) return;
  for (u32 s = sampler; s < kSamplerCount && s < static_cast<u64>(sampler) + count; ++s) {
    d->sampler_states[s][kSamplerMagFilter / 4] = d->sampler_states[s][kSamplerMinFilter / 4] = 1;
    d->sampler_states[s][kSamplerMipFilter / 4] = 2;
  }
  Call(*d, "ResetSamplerFiltering", {{"sampler", Num(sampler)}, {"count", Num(count)}});
}

void ClearFetchFilterFields(u32 device, u32 slot) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "ClearFetchFilterFields");
  if (d == nullptr || slot >= kFetchSlotCount) return;
  GfxDeviceHeader* h = GfxDeviceHeaderAt(device);
  h->fetch[slot][3] &= ~((7u << 18) | (7u << 13));
  h->fetchDirty |= 1ull << (31 - slot);
  Call(*d, "ClearFetchFilterFields", {{"slot", Num(slot)}});
}

void ApplyParameterBlock(u32 device, u32 record) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "ApplyParameterBlock");
  if (d == nullptr || record == 0) return;
  d->viewport = {guest::Load32(record),      guest::Load32(record + 4),  guest::Load32(record + 8),
                 guest::Load32(record + 12), guest::LoadF32(record + 16), guest::LoadF32(record + 20)};
  const DeviceViewport& v = d->viewport;
  Call(*d, "SetViewport",
       {{"x", Num(v.x)}, {"y", Num(v.y)}, {"width", Num(v.width)}, {"height", Num(v.height)},
        {"min", Float(v.min_depth)}, {"max", Float(v.max_depth)}});
}

void ExecuteRecord(u32 device, u32 command) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "ExecuteRecord");
  if (d == nullptr || command == 0) return;
  const DeviceViewport& v = d->viewport;
  const s64 vl = v.x, vt = v.y, vr = static_cast<s64>(v.x) + v.width, vb = static_cast<s64>(v.y) + v.height;
  auto clip = [](s64 value, s64 low, s64 high) { return static_cast<s32>(std::clamp(value, low, high)); };
  const s32 left = clip(static_cast<s32>(guest::Load32(command + 16)), vl, vr);
  const s32 top = clip(static_cast<s32>(guest::Load32(command + 20)), vt, vb);
  const s32 right = std::max(left, clip(static_cast<s32>(guest::Load32(command + 24)), vl, vr));
  const s32 bottom = std::max(top, clip(static_cast<s32>(guest::Load32(command + 28)), vt, vb));
  d->scissor = {left, top, right, bottom};
  Call(*d, "SetScissor",
       {{"left", std::to_string(left)}, {"top", std::to_string(top)}, {"right", std::to_string(right)},
        {"bottom", std::to_string(bottom)}});
}

void SetGammaRamp(u32 device, u32 flags, u32 ramp) {
  std::lock_guard lock(g_mutex);
  DeviceState* d = Enter(device, "SetGammaRamp");
  if (d == nullptr || ramp == 0 || !guest::RangeFits(ramp, kGammaRampBytes)) return;
  std::array<u8, kGammaRampBytes> incoming{};
  guest::ReadBytes(ramp, incoming.data(), kGammaRampBytes);
  if (incoming == d->gamma) return;
  d->gamma = incoming;
  d->gamma_pending = true;
  d->gamma_set = true;
  Call(*d, "SetGammaRamp", {{"flags", Num(flags)}});
}

void BeginTiling(u32, u32, u32, u32, u32, f32, u32) {}
void EndTiling(u32, u32, u32, u32, u32, f32, u32, u32) {}
void SetPredication(u32, u32) {}

}  // namespace GfxDevice

namespace {
template <typename F>
bool Read(u32 device, F&& f) {
  std::lock_guard lock(g_mutex);
  auto it = Devices().find(device);
  if (it == Devices().end()) return false;
  f(*it->second);
  return true;
}
}  // namespace

bool GetViewport(u32 device, DeviceViewport* viewport) {
  return Read(device, [&](DeviceState& d) { *viewport = d.viewport; });
}
bool GetScissor(u32 device, s32 rect[4]) {
  return Read(device, [&](DeviceState& d) { std::copy(d.scissor.begin(), d.scissor.end(), rect); });
}
bool GetVertexFloatConstant(u32 device, u32 reg, f32 out[4]) {
  return reg < kFloatConstantCount &&
         Read(device, [&](DeviceState& d) { std::copy(d.vertex_constants[reg].begin(), d.vertex_constants[reg].end(), out); });
}
bool GetPixelFloatConstant(u32 device, u32 reg, f32 out[4]) {
  return reg < kFloatConstantCount &&
         Read(device, [&](DeviceState& d) { std::copy(d.pixel_constants[reg].begin(), d.pixel_constants[reg].end(), out); });
}
bool GetVertexBooleanConstant(u32 device, u32 reg) {
  bool value = false;
  if (reg < kBooleanConstantCount) Read(device, [&](DeviceState& d) { value = d.vertex_booleans[reg]; });
  return value;
}
bool GetPixelBooleanConstant(u32 device, u32 reg) {
  bool value = false;
  if (reg < kBooleanConstantCount) Read(device, [&](DeviceState& d) { value = d.pixel_booleans[reg]; });
  return value;
}
u32 GetBoundTexture(u32 device, u32 sampler) {
  u32 texture = 0;
  if (sampler < kSamplerCount) Read(device, [&](DeviceState& d) { texture = d.textures[sampler]; });
  return texture;
}

}  // namespace console::graphics
