#pragma once
// Turns raw SDL events into the little input the game reads: one primary
// pointer (touch, left mouse button, or steering keys) plus a few toggles.
// Kept apart from the window so it can be fed hand-made events in tests.

#include <cstdint>

#include "engine/media/input.h"

union SDL_Event;

namespace engine {

// The primary pointer the translator fills is the engine's one pointer type
// (engine/media/input.h): x on the screen edge while only a steering key is held.

// Everything one frame of events produced.
struct InputFrame {
  PointerState pointer;
  // True while the player paused (Escape) or the window lost focus, was
  // minimised or sent to the background.
  bool paused = false;
  // Escape was pressed this frame.
  bool pauseToggled = false;
  // The window lost focus, was minimised or went to the background (not Escape).
  bool away = false;
  // Sound muted (M toggles it).
  bool muted = false;
  bool muteToggled = false;
  // F11 or Alt+Enter; the window acts on it.
  bool fullscreenToggled = false;
  // The drawable size changed this frame; pointer.screenWidth/Height hold it.
  bool resized = false;
  // The user asked to close the game.
  bool quit = false;
};

// Hands a frame's back key, focus loss and mute key to the game (engine/media/input.h), the same
// way in every build. `wasAway` carries the away state from frame to frame, so that a focus loss
// is reported on the frame it happens only.
void forwardSystemKeys(const InputFrame& in, bool& wasAway);

class InputTranslator {
 public:
  // Drawable size in pixels and the factor from window coordinates (mouse
  // events) to pixels, which differs on high-density screens.
  void setScreenSize(int pixelWidth, int pixelHeight, float windowToPixelX = 1.0f,
                     float windowToPixelY = 1.0f);

  // Starts a new frame: clears the this-frame flags, keeps held state.
  void beginFrame();

  // Applies one event; events the game does not use are ignored.
  void handle(const SDL_Event& event);

  // The state after the events handled since beginFrame().
  const InputFrame& frame() const { return frame_; }

  // Sets the player's pause (for a pause button); focus pauses still apply.
  void setPaused(bool paused);
  void setMuted(bool muted);

 private:
  enum class Key : std::uint8_t { None, Left, Right };

  void update();
  void releaseAll();

  InputFrame frame_;
  float windowToPixelX_ = 1.0f;
  float windowToPixelY_ = 1.0f;

  bool touchHeld_ = false;
  std::int64_t touchFinger_ = 0;
  float touchX_ = 0.0f, touchY_ = 0.0f;
  bool mouseHeld_ = false;
  float mouseX_ = 0.0f, mouseY_ = 0.0f;
  bool leftKey_ = false;
  bool rightKey_ = false;
  Key lastKey_ = Key::None;

  bool userPaused_ = false;
  bool focusLost_ = false;
  bool minimised_ = false;
  bool background_ = false;
};

}  // namespace engine
