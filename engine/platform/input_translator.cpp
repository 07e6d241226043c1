/*
 * Folds SDL events into separate flags and positions for touch, mouse and keys, then derives the
 * pointer and pause state in frame_ from them. Input events and changes of size or pause alter
 * that raw state first and end in update(), which picks the winning source and raises press and
 * release edges. Edges pile up until beginFrame() clears them, so a frame runs beginFrame(), then
 * handle() per event, then a read of frame(). forwardSystemKeys() passes the finished frame on.
 */
#include "engine/platform/input_translator.h"

#include <SDL.h>

namespace engine {

void forwardSystemKeys(const InputFrame& in, bool& wasAway) {
  SystemKeys& keys = systemKeys();
  keys.backPressed = in.pauseToggled;
  // wasAway still holds the previous frame's value here: away running false, true, true gives
  // focusLost false, true, false.
  keys.focusLost = in.away && !wasAway;
  keys.mutePressed = in.muteToggled;
  wasAway = in.away;
}

void InputTranslator::setScreenSize(int pixelWidth, int pixelHeight, float windowToPixelX,
                                    float windowToPixelY) {
  if (pixelWidth != frame_.pointer.screenWidth || pixelHeight != frame_.pointer.screenHeight) {
    frame_.resized = true;
  }
  frame_.pointer.screenWidth = pixelWidth;
  frame_.pointer.screenHeight = pixelHeight;
  // A factor of zero or below falls back to 1. With a factor of 2, a click at window x 400 lands
  // on pixel 800.
  windowToPixelX_ = windowToPixelX > 0.0f ? windowToPixelX : 1.0f;
  windowToPixelY_ = windowToPixelY > 0.0f ? windowToPixelY : 1.0f;
  // A held steering key points at a screen edge, so its position must follow the new size.
  update();
}

void InputTranslator::beginFrame() {
  frame_.pointer.pressedThisFrame = false;
  frame_.pointer.releasedThisFrame = false;
  frame_.pauseToggled = false;
  frame_.muteToggled = false;
  frame_.fullscreenToggled = false;
  frame_.resized = false;
}

void InputTranslator::setPaused(bool paused) {
  userPaused_ = paused;
  update();
}

void InputTranslator::setMuted(bool muted) { frame_.muted = muted; }

// Leaves pointer.held alone, so the update() that must follow sees the drop and raises
// releasedThisFrame.
void InputTranslator::releaseAll() {
  touchHeld_ = false;
  mouseHeld_ = false;
  leftKey_ = false;
  rightKey_ = false;
  lastKey_ = Key::None;
}

void InputTranslator::update() {
  PointerState& p = frame_.pointer;
  // Read before held is recomputed. Edges compare the combined state: letting go of the mouse
  // while a key is down raises no release.
  const bool wasHeld = p.held;
  // A finger or the mouse beats the keys: a player who touches the screen
  // wants that exact spot, not the edge a stuck key points to.
  if (touchHeld_) {
    p.x = touchX_;
    p.y = touchY_;
  } else if (mouseHeld_) {
    p.x = mouseX_;
    p.y = mouseY_;
  } else if (leftKey_ || rightKey_) {
    // With both keys down the later press wins: hold left, press right, and x is the screen width;
    // release right and it returns to 0.
    const bool right = rightKey_ && (!leftKey_ || lastKey_ == Key::Right);
    p.x = right ? float(p.screenWidth) : 0.0f;
    p.y = float(p.screenHeight) * 0.5f;
  }
  p.held = touchHeld_ || mouseHeld_ || leftKey_ || rightKey_;
  if (p.held && !wasHeld) p.pressedThisFrame = true;
  if (!p.held && wasHeld) p.releasedThisFrame = true;
  // Three separate causes, so restoring a minimised window that still lacks focus keeps the game
  // paused.
  frame_.away = focusLost_ || minimised_ || background_;
  frame_.paused = userPaused_ || frame_.away;
}

void InputTranslator::handle(const SDL_Event& e) {
  const PointerState& p = frame_.pointer;  // for the screen size
  switch (e.type) {
    case SDL_QUIT:
      frame_.quit = true;
      break;

    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      releaseAll();
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;

    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Releasing here keeps the car from steering on by itself after an
          // alt-tab swallowed the button-up.
          focusLost_ = true;
          releaseAll();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focusLost_ = false;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimised_ = true;
          releaseAll();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          minimised_ = false;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          frame_.quit = true;
          break;
        default:
          break;
      }
      break;

    case SDL_FINGERDOWN:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || touchHeld_) break;  // mouse echoes; extra fingers
      touchHeld_ = true;
      touchFinger_ = e.tfinger.fingerId;
      // SDL gives finger positions as fractions of the window: 0.25 on a 1200 pixel wide screen is
      // 300.
      touchX_ = e.tfinger.x * float(p.screenWidth);
      touchY_ = e.tfinger.y * float(p.screenHeight);
      break;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !touchHeld_ || e.tfinger.fingerId != touchFinger_) break;
      touchX_ = e.tfinger.x * float(p.screenWidth);
      touchY_ = e.tfinger.y * float(p.screenHeight);
      if (e.type == SDL_FINGERUP) {
        touchHeld_ = false;
        // With touchHeld_ now false, update() no longer copies the touch position, so the lift
        // point is stored here unless the mouse takes over.
        if (!mouseHeld_) {
          frame_.pointer.x = touchX_;
          frame_.pointer.y = touchY_;
        }
      }
      break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseX_ = float(e.button.x) * windowToPixelX_;
      mouseY_ = float(e.button.y) * windowToPixelY_;
      mouseHeld_ = e.type == SDL_MOUSEBUTTONDOWN;
      // A release reports where it happened, which is what buttons test.
      if (!mouseHeld_ && !touchHeld_) {
        frame_.pointer.x = mouseX_;
        frame_.pointer.y = mouseY_;
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // Stored even with no button down, but update() copies it to the pointer only during a hold,
      // so hovering moves nothing.
      mouseX_ = float(e.motion.x) * windowToPixelX_;
      mouseY_ = float(e.motion.y) * windowToPixelY_;
      break;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const SDL_Scancode sc = e.key.keysym.scancode;
      const SDL_Keycode key = e.key.keysym.sym;
      // Steering by physical key position, so A/D sit under the left hand on
      // any layout.
      if (sc == SDL_SCANCODE_LEFT || sc == SDL_SCANCODE_A) {
        leftKey_ = down;
        if (down) lastKey_ = Key::Left;
      } else if (sc == SDL_SCANCODE_RIGHT || sc == SDL_SCANCODE_D) {
        rightKey_ = down;
        if (down) lastKey_ = Key::Right;
      } else if (down && !e.key.repeat) {
        // A browser reports its back key by position only (no key code): the scancode counts.
        if (key == SDLK_ESCAPE || key == SDLK_AC_BACK || sc == SDL_SCANCODE_AC_BACK) {
          userPaused_ = !userPaused_;
          frame_.pauseToggled = true;
        } else if (key == SDLK_m) {
          frame_.muted = !frame_.muted;
          frame_.muteToggled = true;
        } else if (key == SDLK_F11 ||
                   ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
          frame_.fullscreenToggled = true;
        }
      }
      break;
    }
    default:
      // Unused events leave the state as it was, so update() is skipped.
      return;
  }
  update();
}

}  // namespace engine
