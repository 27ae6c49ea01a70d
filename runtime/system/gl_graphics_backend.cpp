#include "runtime/system/gl_graphics_backend.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <map>
#include <utility>

#include "runtime/logging/log_categories.h"
#include "runtime/ui/x11_display_loss.h"

namespace zix::system {

// The GL objects the backend keeps. Not file-local: the state that holds them is the class's own,
// and a type with linkage holds no file-local types.
namespace gl_objects {

struct Program {
  GLuint id = 0;
  GLint vc = -1, pc = -1;
};

struct Image {
  GLuint texture = 0;
  uint64_t generation = 0;
  uint32_t width = 0, height = 0;
  bool depth = false;
};

}  // namespace gl_objects

namespace {

using gl_objects::Image;
using gl_objects::Program;

// Constant registers the host programs read; the effects the game draws with use no more.
constexpr int kProgramConstants = 16;
constexpr int kProgramSamplers = 4;

// Render- and sampler-state identifiers of the device (state / 4 indexes the arrays).
constexpr uint32_t kDepthEnable = 40, kDepthFunction = 44, kDepthWrite = 48, kCullMode = 56, kBlendEnable = 60,
                   kSourceBlend = 72, kDestinationBlend = 76, kBlendOperation = 80, kStencilEnable = 108,
                   kStencilFunction = 128, kStencilReference = 132, kColourWriteMask = 212;
constexpr uint32_t kAddressU = 0, kAddressV = 4, kMagFilter = 16, kMinFilter = 20;
constexpr uint32_t kQuadList = 13, kTriangleStrip = 6, kTriangleList = 4;
constexpr uint32_t kUsagePosition = 0, kUsageTexcoord = 5, kUsageColour = 10;

const char* kVertexHeader = R"(#version 330 core
layout(location = 0) in vec4 in_position;
layout(location = 1) in vec4 in_colour;
layout(location = 2) in vec2 in_texcoord;
uniform vec4 vc[16];
out vec4 v_colour;
out vec2 v_texcoord;
out vec4 v_constant;
// The console's clip space has y up and depth 0..1; targets here keep row 0 at the top.
void Emit(vec4 p) { gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }
)";

// Screen-space quads: pixels to clip space through register 0, colour in register 1.
const char* kScreenVertex = R"(
void main() {
  Emit(vec4(in_position.x * vc[0].x - 1.0, 1.0 - in_position.y * vc[0].y, in_position.z, 1.0));
  v_colour = in_colour;
  v_texcoord = in_texcoord;
  v_constant = vc[1];
}
)";

// Anything else: position x registers 0-3 (row vector), the vertex colour, texture 0.
const char* kFallbackVertex = R"(
void main() {
  vec4 p = vec4(in_position.xyz, 1.0);
  Emit(p.x * vc[0] + p.y * vc[1] + p.z * vc[2] + p.w * vc[3]);
  v_colour = in_colour;
  v_texcoord = in_texcoord;
  v_constant = vec4(1.0);
}
)";

const char* kPixelHeader = R"(#version 330 core
in vec4 v_colour;
in vec2 v_texcoord;
in vec4 v_constant;
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
out vec4 out_colour;
vec3 Tint(vec3 c) {
  float grey = dot(c, vec3(0.299, 0.587, 0.114));
  return mix(c, vec3(grey), pc[2].y) * (1.0 - pc[2].z);
}
vec4 Blur(vec2 axis) {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 8; ++i) {
    vec2 o = pc[3 + i].xy * axis;
    sum += pc[3 + i].w * 0.5 * (texture(s0, v_texcoord + o) + texture(s0, v_texcoord - o));
  }
  return sum;
}
)";

struct ProgramSource {
  const char* name;
  const char* vertex;
  const char* pixel;
};

// Host programs by the pixel-program name an effect pass gives (console/gfxutil's manifest);
// the unnamed last one is the fallback.
const ProgramSource kPrograms[] = {
    {"plain", kScreenVertex, "void main() { out_colour = v_constant; }"},
    {"corner", kScreenVertex, "void main() { out_colour = v_colour * v_constant; }"},
    {"textured", kScreenVertex,
     "void main() { out_colour = texture(s0, v_texcoord) * texture(s1, v_texcoord) * texture(s2, v_texcoord) *"
     " texture(s3, v_texcoord) * v_constant; }"},
    {"tint", kScreenVertex,
     "void main() { vec4 c = texture(s0, v_texcoord) * v_constant; out_colour = vec4(Tint(c.rgb), c.a); }"},
    {"blur_x", kScreenVertex, "void main() { out_colour = Blur(vec2(1.0, 0.0)) * v_constant; }"},
    {"blur_y", kScreenVertex, "void main() { out_colour = Blur(vec2(0.0, 1.0)) * v_constant; }"},
    {"blur_x_tint", kScreenVertex,
     "void main() { vec4 c = Blur(vec2(1.0, 0.0)) * v_constant; out_colour = vec4(Tint(c.rgb), c.a); }"},
    {"blur_y_tint", kScreenVertex,
     "void main() { vec4 c = Blur(vec2(0.0, 1.0)) * v_constant; out_colour = vec4(Tint(c.rgb), c.a); }"},
    {"blur_dir", kScreenVertex, "void main() { out_colour = Blur(vec2(1.0)) * v_constant; }"},
    {"blur_dir_tint", kScreenVertex,
     "void main() { vec4 c = Blur(vec2(1.0)) * v_constant; out_colour = vec4(Tint(c.rgb), c.a); }"},
    {"", kFallbackVertex, "void main() { out_colour = v_colour * texture(s0, v_texcoord); }"},
};

GLenum Factor(uint32_t v) {
  switch (v) {
    case 0: return GL_ZERO;
    case 1: return GL_ONE;
    case 4: return GL_SRC_COLOR;
    case 5: return GL_ONE_MINUS_SRC_COLOR;
    case 6: return GL_SRC_ALPHA;
    case 7: return GL_ONE_MINUS_SRC_ALPHA;
    case 8: return GL_DST_COLOR;
    case 9: return GL_ONE_MINUS_DST_COLOR;
    case 10: return GL_DST_ALPHA;
    case 11: return GL_ONE_MINUS_DST_ALPHA;
    case 12: return GL_CONSTANT_COLOR;
    case 13: return GL_ONE_MINUS_CONSTANT_COLOR;
    case 14: return GL_CONSTANT_ALPHA;
    case 15: return GL_ONE_MINUS_CONSTANT_ALPHA;
    case 16: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum Operation(uint32_t v) {
  switch (v) {
    case 1: return GL_FUNC_SUBTRACT;
    case 2: return GL_MIN;
    case 3: return GL_MAX;
    case 4: return GL_FUNC_REVERSE_SUBTRACT;
    default: return GL_FUNC_ADD;
  }
}

GLenum Comparison(uint32_t v) {
  static const GLenum kTable[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return kTable[v & 7];
}

GLenum Address(uint32_t v) {
  switch (v) {
    case 1: return GL_MIRRORED_REPEAT;
    case 2: return GL_CLAMP_TO_EDGE;
    case 6: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

void CheckErrors(const char* operation) {
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    GfxLog().error("OpenGL error {:#x} in {}", e, operation);
  }
}

GLuint Compile(GLenum kind, const std::string& text, const char* name) {
  GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    GfxLog().error("host program '{}' did not compile: {}", name, log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

struct GlGraphicsBackend::State {
  SDL_GLContext context = nullptr;
  bool failed = false;
  std::map<std::string, Program> programs;
  Program fallback;
  std::map<uint32_t, Image> images;
  std::map<std::pair<uint32_t, uint32_t>, GLuint> framebuffers;
  GLuint vao = 0, buffers[3] = {}, index_buffer = 0, white = 0, read_framebuffer = 0;
  uint64_t frames = 0;
};

GlGraphicsBackend::GlGraphicsBackend(SDL_Window* window, bool owns_window)
    : window_(window), owns_window_(owns_window), state_(std::make_unique<State>()) {}

GlGraphicsBackend::~GlGraphicsBackend() {
  // On a lost display the GL library cannot free what it holds there; the process is ending.
  if (ui::x11::Lost()) return;
  // GL objects go with the context.
  if (state_->context != nullptr) SDL_GL_DeleteContext(state_->context);
  if (owns_window_ && window_ != nullptr) {
    ui::x11::UnwatchWindow(window_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

namespace {
// The attributes are SDL's global state, which SDL's own 2-D renderer changes for its contexts:
// they are set again right before each context of ours.
void AskForCoreContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}
}  // namespace

SDL_Window* GlGraphicsBackend::CreateHiddenWindow(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  AskForCoreContext();
  SDL_Window* window = SDL_CreateWindow("quorlan gpu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    *error = std::string("no OpenGL window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Drawing needs it: another program destroying it is the loss of the display.
  ui::x11::WatchWindow(window);
  return window;
}

bool GlGraphicsBackend::ProbeContext(SDL_Window* window, std::string* error) {
  AskForCoreContext();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return false;
  }
  const bool ok = epoxy_gl_version() >= 33;
  if (!ok) *error = "the OpenGL driver offers less than version 3.3";
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  return ok;
}

bool GlGraphicsBackend::MakeContext(std::string* error) {
  State& s = *state_;
  if (s.context != nullptr) return true;
  if (s.failed) return false;
  AskForCoreContext();
  s.context = SDL_GL_CreateContext(window_);
  if (s.context == nullptr || epoxy_gl_version() < 33) {
    *error = s.context == nullptr ? std::string("no OpenGL 3.3 core context: ") + SDL_GetError()
                                  : "the OpenGL driver offers less than version 3.3";
    s.failed = true;
    return false;
  }
  SDL_GL_MakeCurrent(window_, s.context);
  GfxLog().info("OpenGL: {} {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  for (const ProgramSource& source : kPrograms) {
    Program program;
    GLuint vs = Compile(GL_VERTEX_SHADER, std::string(kVertexHeader) + source.vertex, source.name);
    GLuint ps = Compile(GL_FRAGMENT_SHADER, std::string(kPixelHeader) + source.pixel, source.name);
    if (vs != 0 && ps != 0) {
      program.id = glCreateProgram();
      glAttachShader(program.id, vs);
      glAttachShader(program.id, ps);
      glLinkProgram(program.id);
      GLint linked = 0;
      glGetProgramiv(program.id, GL_LINK_STATUS, &linked);
      if (!linked) {
        GfxLog().error("host program '{}' did not link", source.name);
        glDeleteProgram(program.id);
        program.id = 0;
      }
    }
    if (vs != 0) glDeleteShader(vs);
    if (ps != 0) glDeleteShader(ps);
    if (program.id == 0) continue;
    program.vc = glGetUniformLocation(program.id, "vc");
    program.pc = glGetUniformLocation(program.id, "pc");
    glUseProgram(program.id);
    for (int i = 0; i < kProgramSamplers; ++i) {
      const std::string sampler = "s" + std::to_string(i);
      glUniform1i(glGetUniformLocation(program.id, sampler.c_str()), i);
    }
    if (source.name[0] == 0) {
      s.fallback = program;
    } else {
      s.programs[source.name] = program;
    }
  }
  glGenVertexArrays(1, &s.vao);
  glBindVertexArray(s.vao);
  glGenBuffers(3, s.buffers);
  glGenBuffers(1, &s.index_buffer);
  glGenTextures(1, &s.white);
  glBindTexture(GL_TEXTURE_2D, s.white);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  CheckErrors("context set-up");
  return true;
}

namespace {

// The GL texture of an image, (re)made when its size changed and uploaded when its generation did.
GLuint Texture(std::map<uint32_t, Image>& images, const GpuImage& image, bool upload) {
  if (image.id == 0 || image.width == 0 || image.height == 0) return 0;
  Image& held = images[image.id];
  const bool fresh = held.texture == 0 || held.width != image.width || held.height != image.height ||
                     held.depth != image.depth;
  if (fresh) {
    if (held.texture == 0) glGenTextures(1, &held.texture);
    glBindTexture(GL_TEXTURE_2D, held.texture);
    if (image.depth) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, image.width, image.height, 0, GL_DEPTH_STENCIL,
                   GL_UNSIGNED_INT_24_8, nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    held.width = image.width;
    held.height = image.height;
    held.depth = image.depth;
    held.generation = 0;
  }
  if (upload && image.pixels && held.generation != image.generation) {
    const std::vector<uint8_t> rgba = image.pixels();
    if (rgba.size() == static_cast<size_t>(image.width) * image.height * 4) {
      glBindTexture(GL_TEXTURE_2D, held.texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    held.generation = image.generation;
  }
  return held.texture;
}

}  // namespace

void GlGraphicsBackend::Submit(const GraphicsEvent& event) {
  // On a lost display nothing is drawn any more: the GL library would work from sizes it could
  // not read. The game ends its frames without them.
  if (event.work == nullptr || ui::x11::Lost()) return;
  ui::x11::DrawingSection drawing;
  std::string error;
  if (!MakeContext(&error)) {
    if (!state_->failed || state_->frames++ == 0) GfxLog().error("GPU backend: {}", error);
    // Without a context nothing is held.
    std::lock_guard lock(forgotten_mutex_);
    forgotten_.clear();
    return;
  }
  DeleteForgotten();
  State& s = *state_;
  const GpuWork& work = *event.work;

  // Binds the framebuffer of a target pair; false when it cannot be drawn to.
  auto bind_targets = [&](const GpuTargets& targets) {
    const GLuint colour = Texture(s.images, targets.colour, false);
    const GLuint depth = Texture(s.images, targets.depth, false);
    if (colour == 0) return false;
    GLuint& fbo = s.framebuffers[{targets.colour.id, targets.depth.id}];
    if (fbo == 0) glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      GfxLog().error("GPU backend: target {:#010x} with depth {:#010x} cannot be drawn to", targets.colour.id,
                     targets.depth.id);
      return false;
    }
    return true;
  };

  if (work.clear != nullptr) {
    const GpuClear& c = *work.clear;
    if (!bind_targets(c.targets)) return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(((c.colour >> 16) & 0xFF) / 255.0f, ((c.colour >> 8) & 0xFF) / 255.0f, (c.colour & 0xFF) / 255.0f,
                 (c.colour >> 24) / 255.0f);
    glClearDepth(c.depth);
    glClearStencil(static_cast<GLint>(c.stencil & 0xFF));
    GLbitfield bits = 0;
    if (c.flags & 0x0F) bits |= GL_COLOR_BUFFER_BIT;
    if ((c.flags & 0x10) && c.targets.depth.id != 0) bits |= GL_DEPTH_BUFFER_BIT;
    if ((c.flags & 0x20) && c.targets.depth.id != 0) bits |= GL_STENCIL_BUFFER_BIT;
    if (c.rects.empty()) {
      glDisable(GL_SCISSOR_TEST);
      glClear(bits);
    } else {
      glEnable(GL_SCISSOR_TEST);
      for (const auto& r : c.rects) {
        if (r[2] <= r[0] || r[3] <= r[1]) continue;
        glScissor(r[0], r[1], r[2] - r[0], r[3] - r[1]);
        glClear(bits);
      }
    }
    CheckErrors("Clear");
    return;
  }

  if (work.resolve != nullptr) {
    const GpuResolve& r = *work.resolve;
    const GLuint source = Texture(s.images, r.source, false);
    const GLuint destination = Texture(s.images, r.destination, false);
    if (source == 0 || destination == 0) return;
    const int32_t left = std::clamp<int32_t>(r.rect[0], 0, r.source.width);
    const int32_t top = std::clamp<int32_t>(r.rect[1], 0, r.source.height);
    int32_t width = std::clamp<int32_t>(r.rect[2], left, r.source.width) - left;
    int32_t height = std::clamp<int32_t>(r.rect[3], top, r.source.height) - top;
    const int32_t x = std::max(r.point[0], 0), y = std::max(r.point[1], 0);
    width = std::min<int32_t>(width, static_cast<int32_t>(r.destination.width) - x);
    height = std::min<int32_t>(height, static_cast<int32_t>(r.destination.height) - y);
    if (width > 0 && height > 0 && bind_targets(GpuTargets{r.source, {}})) {
      glBindTexture(GL_TEXTURE_2D, destination);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, left, top, width, height);
    }
    // The texture's contents are now the copy, not its storage.
    s.images[r.destination.id].generation = r.destination.generation;
    CheckErrors("Resolve");
    return;
  }

  if (work.present != nullptr) {
    const GpuPresent& p = *work.present;
    auto frame = std::make_shared<GpuFrame>();
    uint32_t width = 0, height = 0;
    frame->rgba = ReadImage(p.image.id, &width, &height);
    if (frame->rgba.empty() && p.image.pixels) {
      // A texture that was never drawn into: its storage is the picture.
      Texture(s.images, p.image, true);
      frame->rgba = ReadImage(p.image.id, &width, &height);
    }
    frame->width = width;
    frame->height = height;
    if (p.gamma.size() == 3 * 256 * 2) {
      for (size_t i = 0; i + 3 < frame->rgba.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) {
          const size_t at = (k * 256 + frame->rgba[i + k]) * 2;
          frame->rgba[i + k] = p.gamma[at];  // high byte of the 16-bit entry
        }
      }
    }
    frame->number = ++s.frames;
    std::lock_guard lock(frame_mutex_);
    frame_ = std::move(frame);
    return;
  }

  if (work.draw == nullptr) return;
  const GpuDraw& d = *work.draw;
  if (d.vertex_count == 0) return;
  if (!bind_targets(d.targets)) return;

  // Program: by the pass's pixel-program name, else the fallback.
  const Program* program = &s.fallback;
  auto found = s.programs.find(d.pixel_program);
  if (found != s.programs.end()) program = &found->second;
  if (program->id == 0) return;
  glUseProgram(program->id);
  glUniform4fv(program->vc, kProgramConstants, d.vertex_constants[0].data());
  if (program->pc >= 0) glUniform4fv(program->pc, kProgramConstants, d.pixel_constants[0].data());

  // Textures of samplers 0-3; an unbound one reads white so that products leave it out.
  for (uint32_t i = 0; i < kProgramSamplers; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    GLuint texture = Texture(s.images, d.textures[i], true);
    glBindTexture(GL_TEXTURE_2D, texture != 0 ? texture : s.white);
    const auto& ss = d.sampler_states[i];
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Address(ss[kAddressU / 4]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Address(ss[kAddressV / 4]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ss[kMagFilter / 4] == 0 ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ss[kMinFilter / 4] == 0 ? GL_NEAREST : GL_LINEAR);
  }
  glActiveTexture(GL_TEXTURE0);

  // States.
  auto rs = [&](uint32_t state) { return d.render_states[state / 4]; };
  glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
  glDepthRange(d.depth_range[0], d.depth_range[1]);
  glEnable(GL_SCISSOR_TEST);
  glScissor(d.scissor[0], d.scissor[1], std::max(0, d.scissor[2] - d.scissor[0]),
            std::max(0, d.scissor[3] - d.scissor[1]));
  if (rs(kBlendEnable) != 0) {
    glEnable(GL_BLEND);
    glBlendFunc(Factor(rs(kSourceBlend)), Factor(rs(kDestinationBlend)));
    glBlendEquation(Operation(rs(kBlendOperation)));
  } else {
    glDisable(GL_BLEND);
  }
  const bool depth = d.targets.depth.id != 0;
  if (depth && rs(kDepthEnable) != 0) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(Comparison(rs(kDepthFunction)));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(depth && rs(kDepthWrite) != 0 ? GL_TRUE : GL_FALSE);
  if (depth && rs(kStencilEnable) != 0) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(Comparison(rs(kStencilFunction)), static_cast<GLint>(rs(kStencilReference) & 0xFF), 0xFF);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  const uint32_t mask = rs(kColourWriteMask);
  glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
  // The y flip of the vertex programs turns windings around: the console's clockwise is GL's
  // counter-clockwise here.
  switch (rs(kCullMode)) {
    case 2: glEnable(GL_CULL_FACE); glFrontFace(GL_CW); glCullFace(GL_BACK); break;
    case 6: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
  }

  // Vertices: position, colour and texture coordinates; missing ones take constant values.
  glBindVertexArray(s.vao);
  const uint32_t usages[3] = {kUsagePosition, kUsageColour, kUsageTexcoord};
  const float defaults[3][4] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
  for (GLuint location = 0; location < 3; ++location) {
    const GpuAttribute* attribute = nullptr;
    for (const GpuAttribute& a : d.attributes) {
      if (a.usage == usages[location] && a.usage_index == 0) {
        attribute = &a;
        break;
      }
    }
    if (attribute == nullptr) {
      glDisableVertexAttribArray(location);
      glVertexAttrib4fv(location, defaults[location]);
      continue;
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.buffers[location]);
    glBufferData(GL_ARRAY_BUFFER, attribute->values.size() * sizeof(float), attribute->values.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, static_cast<GLint>(attribute->components), GL_FLOAT, GL_FALSE, 0, nullptr);
  }

  // Indices; quads become two triangles each.
  std::vector<uint32_t> indices = d.indices;
  if (indices.empty()) {
    indices.resize(d.vertex_count);
    for (uint32_t i = 0; i < d.vertex_count; ++i) indices[i] = i;
  }
  GLenum mode = GL_TRIANGLES;
  if (d.primitive == kQuadList) {
    std::vector<uint32_t> triangles;
    for (size_t q = 0; q + 3 < indices.size(); q += 4) {
      for (size_t k : {0, 1, 2, 0, 2, 3}) triangles.push_back(indices[q + k]);
    }
    indices = std::move(triangles);
  } else if (d.primitive == kTriangleStrip) {
    mode = GL_TRIANGLE_STRIP;
  } else if (d.primitive != kTriangleList) {
    return;
  }
  for (uint32_t& i : indices) i = std::min(i, d.vertex_count - 1);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STREAM_DRAW);
  glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
  CheckErrors(event.name.c_str());
}

void GlGraphicsBackend::ForgetImage(uint32_t id) {
  std::lock_guard lock(forgotten_mutex_);
  forgotten_.push_back(id);
}

void GlGraphicsBackend::DeleteForgotten() {
  std::vector<uint32_t> ids;
  {
    std::lock_guard lock(forgotten_mutex_);
    ids.swap(forgotten_);
  }
  State& s = *state_;
  for (const uint32_t id : ids) {
    // A framebuffer keeps a texture attached to it alive: both go.
    for (auto it = s.framebuffers.begin(); it != s.framebuffers.end();) {
      if (it->first.first != id && it->first.second != id) {
        ++it;
        continue;
      }
      glDeleteFramebuffers(1, &it->second);
      it = s.framebuffers.erase(it);
    }
    auto image = s.images.find(id);
    if (image == s.images.end()) continue;
    glDeleteTextures(1, &image->second.texture);
    s.images.erase(image);
  }
}

size_t GlGraphicsBackend::HeldImageObjects() {
  if (state_->context != nullptr) DeleteForgotten();
  return state_->images.size() + state_->framebuffers.size();
}

std::vector<uint8_t> GlGraphicsBackend::ReadImage(uint32_t id, uint32_t* width, uint32_t* height) {
  *width = *height = 0;
  if (state_->context == nullptr) return {};
  DeleteForgotten();
  auto it = state_->images.find(id);
  if (it == state_->images.end() || it->second.depth) return {};
  const Image& image = it->second;
  GLuint& fbo = state_->read_framebuffer;
  if (fbo == 0) glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image.texture, 0);
  std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Attached, the texture would outlive its deletion.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  CheckErrors("read-back");
  *width = image.width;
  *height = image.height;
  return rgba;
}

std::shared_ptr<const GpuFrame> GlGraphicsBackend::LatestFrame() const {
  std::lock_guard lock(frame_mutex_);
  return frame_;
}

}  // namespace zix::system
