#include "runtime/ui/imgui_drawer.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <imgui.h>

#include "runtime/ui/drawers.h"
#include "runtime/ui/imgui_dialog.h"
#include "runtime/ui/window.h"

namespace zix::ui {

// Makes the drawer's context current for as long as it lives, and puts the previous one back:
// several drawers (and tests) may exist side by side.
class ImGuiDrawer::ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ImGuiContext* previous_;
};

namespace {

// ImGui's keys, at the SDL scancodes our key events carry.
void MapKeys(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

}  // namespace

ImGuiDrawer::ImGuiDrawer(Window* window, int order, FontsHook fonts_hook, StyleHook style_hook)
    : window_(window), order_(order) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  {
    ContextScope scope(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the overlays keep no layout file
    io.LogFilename = nullptr;
    io.BackendPlatformName = "zix_sdl";
    io.BackendRendererName = "zix_immediate_drawer";
    MapKeys(io);

    io.Fonts->AddFontDefault();
    if (fonts_hook) fonts_hook(io.Fonts);
    // Built now, so that a frame can start before any texture exists.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    ImGui::StyleColorsDark();
    if (style_hook) style_hook(ImGui::GetStyle(), style_);
    io.FontGlobalScale = style_.font_scale;
  }
  ImGui::SetCurrentContext(previous);
  if (window_ != nullptr) window_->AddInputListener(this, order_);
}

ImGuiDrawer::~ImGuiDrawer() {
  if (window_ != nullptr) window_->RemoveInputListener(this);
  AttachToPresenter(nullptr);
  for (ImGuiDialog* dialog : dialogs_) dialog->drawer_ = nullptr;  // dialogs outliving the drawer draw nowhere
  font_texture_.reset();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::DestroyContext(context_);
  if (previous != context_) ImGui::SetCurrentContext(previous);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) { AttachToPresenter(presenter); }

void ImGuiDrawer::AttachToPresenter(Presenter* presenter) {
  if (presenter_ != nullptr) presenter_->RemoveOverlay(this);
  presenter_ = presenter;
  if (presenter_ != nullptr) presenter_->AddOverlay(this, order_);
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* drawer) {
  if (drawer == immediate_drawer_) return;
  // The font texture belongs to the drawer that made it.
  font_texture_.reset();
  ContextScope scope(context_);
  ImGui::GetIO().Fonts->SetTexID(nullptr);
  immediate_drawer_ = drawer;
}

ImGuiIO& ImGuiDrawer::GetIO() {
  ContextScope scope(context_);
  return ImGui::GetIO();
}

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  if (std::find(dialogs_.begin(), dialogs_.end(), dialog) == dialogs_.end()) dialogs_.push_back(dialog);
}

void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) {
  std::erase(dialogs_, dialog);
  if (dialogs_.empty()) want_capture_mouse_.store(false);
}

void ImGuiDrawer::DrawOverlay(UIDrawContext& context) { DrawFrame(context.width, context.height); }

void ImGuiDrawer::DrawFrame(uint32_t width, uint32_t height) {
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = last_frame_ == std::chrono::steady_clock::time_point{}
                             ? 1.0 / 60.0
                             : std::chrono::duration<double>(now - last_frame_).count();
  last_frame_ = now;
  if (dialogs_.empty() || width == 0 || height == 0) {
    want_capture_mouse_.store(false);
    return;
  }

  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DeltaTime = static_cast<float>(std::max(elapsed, 1e-4));
  ImGui::NewFrame();
  const std::vector<ImGuiDialog*> dialogs = dialogs_;  // a dialog may close another while drawing
  for (ImGuiDialog* dialog : dialogs) {
    if (std::find(dialogs_.begin(), dialogs_.end(), dialog) != dialogs_.end()) dialog->OnDraw(io);
  }
  ImGui::Render();
  want_capture_mouse_.store(io.WantCaptureMouse);
  RenderDrawData(*ImGui::GetDrawData());
}

void ImGuiDrawer::RenderDrawData(const ImDrawData& data) {
  if (immediate_drawer_ == nullptr) return;
  ImGuiIO& io = ImGui::GetIO();
  if (!font_texture_ || !font_texture_->valid()) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    font_texture_ = immediate_drawer_->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixels);
    io.Fonts->SetTexID(font_texture_.get());
  }
  if (!immediate_drawer_->Begin()) return;

  std::vector<ImmediateVertex> vertices;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    vertices.resize(static_cast<size_t>(list.VtxBuffer.Size));
    for (int i = 0; i < list.VtxBuffer.Size; ++i) {
      const ImDrawVert& v = list.VtxBuffer[i];
      vertices[static_cast<size_t>(i)] = ImmediateVertex{v.pos.x - data.DisplayPos.x, v.pos.y - data.DisplayPos.y,
                                                         v.uv.x, v.uv.y, v.col};
    }
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
        continue;
      }
      if (cmd.ElemCount == 0 || cmd.VtxOffset >= vertices.size()) continue;
      ImmediateDraw draw;
      draw.vertices = vertices.data() + cmd.VtxOffset;
      draw.vertex_count = static_cast<int>(vertices.size() - cmd.VtxOffset);
      draw.indices = list.IdxBuffer.Data + cmd.IdxOffset;
      draw.index_count = static_cast<int>(cmd.ElemCount);
      draw.texture = static_cast<ImmediateTexture*>(cmd.TextureId);
      draw.clip = true;
      draw.clip_left = std::max(0, static_cast<int>(std::floor(cmd.ClipRect.x - data.DisplayPos.x)));
      draw.clip_top = std::max(0, static_cast<int>(std::floor(cmd.ClipRect.y - data.DisplayPos.y)));
      draw.clip_right = std::min(static_cast<int>(io.DisplaySize.x), static_cast<int>(std::ceil(cmd.ClipRect.z - data.DisplayPos.x)));
      draw.clip_bottom = std::min(static_cast<int>(io.DisplaySize.y), static_cast<int>(std::ceil(cmd.ClipRect.w - data.DisplayPos.y)));
      immediate_drawer_->Draw(draw);
    }
  }
  immediate_drawer_->End();
}

void ImGuiDrawer::UpdateKey(const KeyEvent& e, bool down) {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  if (e.scancode > 0 && e.scancode < static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[e.scancode] = down;
  io.KeyCtrl = e.ctrl;
  io.KeyShift = e.shift;
  io.KeyAlt = e.alt;
  io.KeySuper = e.super;
}

// Presses reach ImGui only while it draws a dialog; releases always do, so no key or button stays
// down in ImGui when a dialog opens later.
void ImGuiDrawer::OnKeyDown(KeyEvent& e) {
  if (HasDialogs()) UpdateKey(e, true);
}

void ImGuiDrawer::OnKeyUp(KeyEvent& e) { UpdateKey(e, false); }

void ImGuiDrawer::OnKeyChar(KeyEvent& e) {
  if (!HasDialogs() || e.text.empty()) return;
  ContextScope scope(context_);
  ImGui::GetIO().AddInputCharactersUTF8(e.text.c_str());
}

void ImGuiDrawer::OnMouseDown(MouseEvent& e) {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
  if (HasDialogs() && e.button >= 0 && e.button < static_cast<int>(IM_ARRAYSIZE(io.MouseDown))) io.MouseDown[e.button] = true;
}

void ImGuiDrawer::OnMouseMove(MouseEvent& e) {
  ContextScope scope(context_);
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
}

void ImGuiDrawer::OnMouseUp(MouseEvent& e) {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
  if (e.button >= 0 && e.button < static_cast<int>(IM_ARRAYSIZE(io.MouseDown))) io.MouseDown[e.button] = false;
}

void ImGuiDrawer::OnMouseWheel(MouseEvent& e) {
  if (!HasDialogs()) return;
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MouseWheel += static_cast<float>(e.scroll_y);
  io.MouseWheelH += static_cast<float>(e.scroll_x);
}

}  // namespace zix::ui
