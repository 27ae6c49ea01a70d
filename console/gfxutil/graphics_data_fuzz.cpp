// libFuzzer target: arbitrary bytes as image files (2-D, cube and volume texture loaders) and as
// compiled-effect data. The first byte chooses the loader; the rest is the file. Built by the fuzz
// preset and run by scripts/fuzz, which first has it write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/gfxutil/effect.h"
#include "testing/effect_builder.h"
#include "testing/image_builder.h"
#include "console/gfxutil/texture_loader.h"
#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"
#include "runtime/logging/log_categories.h"

namespace {

using namespace console;

u32 g_device = 0;
constexpr u32 kScratch = 0x00100000;  // out words
constexpr u32 kInput = 0x00200000;    // the file

std::vector<std::vector<u8>> Seeds() {
  using namespace console::gfxutil::testdata;
  const std::vector<u32> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  std::vector<u32> faces(24, 0xFF102030);
  auto tagged = [](u8 tag, std::vector<u8> file) {
    file.insert(file.begin(), tag);
    return file;
  };
  return {
      tagged(0, MakePng(2, 2, texels)),
      tagged(0, MakeJpeg(2, 2, texels)),
      tagged(0, MakeBmp(2, 2, texels, 24)),
      tagged(0, MakeBmp(2, 2, texels, 32, true)),
      tagged(0, MakeDds(2, 2, DdsKind::kArgb32, DdsArgbPayload(texels))),
      tagged(0, MakeDds(4, 4, DdsKind::kDxt1, std::vector<u8>(8, 0x5A))),
      tagged(0, MakeDds(4, 4, DdsKind::kDxt5, std::vector<u8>(16, 0xA5))),
      tagged(1, MakeDds(2, 2, DdsKind::kArgb32, DdsArgbPayload(faces), 1, true)),
      tagged(2, MakeDds(2, 2, DdsKind::kArgb32, DdsArgbPayload(std::vector<u32>(12, 1)), 1, false, 3)),
      tagged(3, BuildEffect(SampleEffectDescription())),
  };
}

void Release(u32 out) {
  const u32 texture = guest::Load32(out);
  if (texture != 0 && graphics::GfxResource_Release(texture) != 0) {
    std::fprintf(stderr, "graphics fuzz: a fresh texture had more than one reference\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return Seeds(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::GfxLog().set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  graphics::GfxCreateDevice(0, 1, 0, 1, 0, kScratch);
  g_device = guest::Load32(kScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const u8 tag = data[0] % 4;
  const u32 length = static_cast<u32>(size - 1);
  guest::WriteBytes(kInput, data + 1, length);
  const u32 info = kScratch + 16, out = kScratch + 32;
  guest::Store32(out, 0);
  const u32 none = gfxutil::kDefaultValue;
  switch (tag) {
    case 0:
      gfxutil::CreateTextureFromFileInMemory(g_device, kInput, length, none, none, none, 0, none, 0, none, none, 0, info,
                                             0, out);
      Release(out);
      break;
    case 1:
      gfxutil::CreateCubeTextureFromFileInMemory(g_device, kInput, length, none, 1, 0, none, 0, none, none, 0, info, 0,
                                                 out);
      Release(out);
      break;
    case 2:
      gfxutil::CreateVolumeTextureFromFileInMemory(g_device, kInput, length, none, none, none, 1, 0, none, 0, none,
                                                   none, 0, info, 0, out);
      Release(out);
      break;
    case 3:
      if (gfxutil::Effect_CreateFromMemory(g_device, kInput, length, 0, out) == 0) {
        gfxutil::Effect_Commit(guest::Load32(out));
        gfxutil::Effect_Release(guest::Load32(out));
      }
      break;
  }
  return 0;
}
