#pragma once
// The game window: SDL2 with an OpenGL ES 3.0 context (the subset WebGL 2 also
// runs), portrait by default. Works without a screen under
// SDL_VIDEODRIVER=offscreen and with a real one under xvfb-run.

#include "engine/platform/input_translator.h"

#include <functional>
#include <string>

struct SDL_Window;

namespace engine {

// How the window starts.
struct WindowConfig {
  std::string title = "Gatecrash";
  // Window size in window coordinates; the drawable may be larger on dense screens.
  int width = 720;
  int height = 1280;
  bool resizable = true;
  bool fullscreen = false;
  bool vsync = true;
};

class Window {
 public:
  // Called once per frame with that frame's input; draws with the renderer.
  using FrameFunction = std::function<void(const InputFrame&)>;

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Starts SDL video, opens the window and makes a GL ES 3.0 context current.
  // Returns false with a logged reason (no display, no GL ES 3) and leaves
  // nothing open; the caller decides whether to carry on headless.
  bool open(const WindowConfig& config = {});

  // Destroys the context and the window; safe to call twice. Free GL objects
  // (the renderer) before this.
  void close();

  bool isOpen() const { return window_ != nullptr; }

  // Handles every pending event and fills `out`. Returns false once the user
  // asked to quit. Never waits.
  bool pollEvents(InputFrame& out);

  // Shows what was drawn since the last present. With vsync on, native
  // drivers wait here for the display; in any case it waits until the GPU has
  // finished the frame before, so at most one frame is ever queued.
  void present();

  // One frame of work with no waits: polls events and calls `frame`. It does
  // not present, so a browser animation-frame callback can call this alone
  // (the browser presents on return). Returns false once quit was requested.
  bool pumpOneFrame(const FrameFunction& frame);

  // The desktop loop: pumpOneFrame, present, and a sleep when vsync is not
  // holding frames to at most `maxFps`. Returns when the user quits.
  void runNativeLoop(const FrameFunction& frame, int maxFps = 60);

  // Switches between desktop fullscreen and a window.
  void setFullscreen(bool fullscreen);
  bool isFullscreen() const { return fullscreen_; }

  // Drawable size in pixels (what GL renders to and the UI is laid out in).
  int pixelWidth() const;
  int pixelHeight() const;

  // Makes this window's GL context current again on the calling thread, after
  // other code switched contexts. False when closed or refused.
  bool makeCurrent();

  // True when the driver accepted the vsync request.
  bool vsyncActive() const { return vsync_; }

  // The player's pause and mute, for pause and sound buttons; Escape and M
  // toggle the same flags.
  void setPaused(bool paused) { input_.setPaused(paused); }
  void setMuted(bool muted) { input_.setMuted(muted); }

  // Underlying window, for code that needs SDL directly; null when closed.
  SDL_Window* sdlWindow() const { return window_; }

 private:
  void refreshSize();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  void* frameFence_ = nullptr;  // GL fence after the last presented frame
  static constexpr unsigned long long kFenceTimeoutNs = 1'000'000'000ull;
  bool sdlStarted_ = false;
  bool fullscreen_ = false;
  bool vsync_ = false;
  InputTranslator input_;
};

}  // namespace engine
