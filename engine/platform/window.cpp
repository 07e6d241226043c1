#include "engine/platform/window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>

namespace engine {

Window::~Window() { close(); }

bool Window::open(const WindowConfig& config) {
  close();
  // Touch and mouse each report themselves; SDL's echoes of one as the other
  // would press the pointer twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "window: cannot start video: %s", SDL_GetError());
    return false;
  }
  sdlStarted_ = true;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int width = std::max(config.width, 1);
  const int height = std::max(config.height, 1);

  // Some drivers only offer a 16-bit depth buffer; a coarser one beats none.
  for (int depth : {24, 16}) {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) break;
    context_ = SDL_GL_CreateContext(window_);
    if (context_) break;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!window_ || !context_) {
    SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "window: no OpenGL ES 3.0 window: %s", SDL_GetError());
    close();
    return false;
  }
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "window: cannot use the GL context: %s", SDL_GetError());
    close();
    return false;
  }
  vsync_ = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!config.vsync) SDL_GL_SetSwapInterval(0);
  fullscreen_ = config.fullscreen;
  input_ = InputTranslator();
  refreshSize();
  input_.beginFrame();  // the first size is not a resize
  return true;
}

void Window::close() {
  if (frameFence_ && context_) glDeleteSync(static_cast<GLsync>(frameFence_));
  frameFence_ = nullptr;
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlStarted_ = false;
}

void Window::refreshSize() {
  if (!window_) return;
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  SDL_GetWindowSize(window_, &ww, &wh);
  input_.setScreenSize(pw, ph, ww > 0 ? float(pw) / float(ww) : 1.0f, wh > 0 ? float(ph) / float(wh) : 1.0f);
}

bool Window::pollEvents(InputFrame& out) {
  input_.beginFrame();
  if (!window_) {
    out = input_.frame();
    return false;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Sizes first, so pointer events after a resize map with the new scale.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) refreshSize();
    input_.handle(event);
  }
  if (input_.frame().fullscreenToggled) setFullscreen(!fullscreen_);
  refreshSize();
  out = input_.frame();
  return !out.quit;
}

void Window::present() {
  if (!window_) return;
  SDL_GL_SwapWindow(window_);
  // Bound the frames in flight to one: wait until the GPU has finished the frame before this
  // one. Where presenting throttles (vsync) that frame is long done and this costs nothing;
  // where it does not (offscreen drivers, some VMs), queued frames would otherwise pile up
  // without limit, with their memory.
  // (A browser presents on its own and allows no waiting: not there.)
#ifndef __EMSCRIPTEN__
  if (frameFence_) {
    glClientWaitSync(static_cast<GLsync>(frameFence_), GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
    glDeleteSync(static_cast<GLsync>(frameFence_));
  }
  frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
}

bool Window::pumpOneFrame(const FrameFunction& frame) {
  InputFrame input;
  const bool running = pollEvents(input);
  if (frame) frame(input);
  return running;
}

void Window::runNativeLoop(const FrameFunction& frame, int maxFps) {
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 minTicks = maxFps > 0 ? frequency / Uint64(maxFps) : 0;
  Uint64 last = SDL_GetPerformanceCounter();
  while (pumpOneFrame(frame)) {
    present();
    // Vsync normally paces us inside present(); when the driver ignores it
    // (offscreen, some VMs) sleep off the rest so we do not spin a core.
    const Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 spent = now - last;
    if (spent < minTicks) {
      SDL_Delay(Uint32((minTicks - spent) * 1000 / frequency));
    }
    last = SDL_GetPerformanceCounter();
  }
}

void Window::setFullscreen(bool fullscreen) {
  if (!window_) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "window: fullscreen switch failed: %s", SDL_GetError());
    return;
  }
  fullscreen_ = fullscreen;
  refreshSize();
}

bool Window::makeCurrent() {
  return window_ && context_ && SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0;
}

int Window::pixelWidth() const { return input_.frame().pointer.screenWidth; }
int Window::pixelHeight() const { return input_.frame().pointer.screenHeight; }

}  // namespace engine
