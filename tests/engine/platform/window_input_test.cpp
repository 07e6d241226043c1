/*
 * Checks how Window turns SDL events into an InputFrame: pointer from mouse, finger or keys, plus
 * pause, quit and fullscreen. The fixture opens a window and empties the queue; the push helpers
 * then queue synthetic events, and poll or pumpOneFrame consumes them as one frame. State that
 * lasts longer than a frame, such as a held pointer, lives in the window, so the order of pushes
 * and polls within a test matters.
 */
#include "engine/platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace engine {
namespace {

// A real (offscreen) window, fed events through SDL's own queue the way the
// platform delivers them.
class WindowInputTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set before open, because SDL picks its video driver when video starts. The final 0 keeps a
    // driver already chosen in the environment. Where no window can be made, the tests are skipped
    // and don't fail.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!window_.open()) GTEST_SKIP() << "no offscreen GL ES 3 window here: " << SDL_GetError();
    InputFrame drain;
    window_.pollEvents(drain);  // the driver's own start-up events
  }

  void push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    // SDL copies the event into its queue, so passing a local is fine. A failed assertion here
    // leaves only this helper, and the calling test runs on.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  void pushMouse(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window_.sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }

  // SDL gives finger positions as fractions of the window, from 0 to 1. The ids are the same for
  // down and up so that both belong to one touch.
  void pushFinger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 3;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
  }

  // Pushing an event doesn't change SDL's own keyboard state, so a key pushed here is visible to
  // the window just through the event.
  void pushKey(bool down, SDL_Scancode scancode, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window_.sdlWindow());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    push(e);
  }

  // Starts from a new InputFrame on each call, so whatever is still held in the result was carried
  // over by the window and not by the frame.
  InputFrame poll() {
    InputFrame f;
    running_ = window_.pollEvents(f);
    return f;
  }

  Window window_;
  bool running_ = true;
};

TEST_F(WindowInputTest, OpensPortraitWithAUsableDrawable) {
  EXPECT_EQ(window_.pixelWidth(), 720);
  EXPECT_EQ(window_.pixelHeight(), 1280);
  const InputFrame f = poll();
  EXPECT_EQ(f.pointer.screenWidth, 720);
  EXPECT_FALSE(f.paused) << "an offscreen window never gains focus but must not start paused";
  EXPECT_FALSE(f.resized);
  EXPECT_TRUE(running_);
}

TEST_F(WindowInputTest, MouseDragThroughTheQueue) {
  pushMouse(true, 100, 640);
  InputFrame f = poll();
  EXPECT_TRUE(f.pointer.held);
  EXPECT_TRUE(f.pointer.pressedThisFrame);
  EXPECT_FLOAT_EQ(f.pointer.x, 100.0f);
  EXPECT_EQ(f.pointer.screenWidth, 720);

  f = poll();
  EXPECT_TRUE(f.pointer.held) << "holding carries over frames with no events";
  EXPECT_FALSE(f.pointer.pressedThisFrame);

  pushMouse(false, 400, 640);
  f = poll();
  EXPECT_FALSE(f.pointer.held);
  EXPECT_TRUE(f.pointer.releasedThisFrame);
  EXPECT_FLOAT_EQ(f.pointer.x, 400.0f);
}

TEST_F(WindowInputTest, FingerMapsToPixels) {
  pushFinger(SDL_FINGERDOWN, 0.5f, 0.25f);
  InputFrame f = poll();
  EXPECT_TRUE(f.pointer.held);
  // 0.5 * 720 = 360 and 0.25 * 1280 = 320.
  EXPECT_FLOAT_EQ(f.pointer.x, 360.0f);
  EXPECT_FLOAT_EQ(f.pointer.y, 320.0f);
  pushFinger(SDL_FINGERUP, 0.5f, 0.25f);
  f = poll();
  EXPECT_FALSE(f.pointer.held);
  EXPECT_TRUE(f.pointer.releasedThisFrame);
}

TEST_F(WindowInputTest, KeyboardSteersToTheScreenEdge) {
  pushKey(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  InputFrame f = poll();
  EXPECT_TRUE(f.pointer.held);
  EXPECT_FLOAT_EQ(f.pointer.x, 720.0f);
  // The release and the next press arrive in the same poll. The pointer must end up held at the
  // left edge, x = 0, and not be let go by the earlier key.
  pushKey(false, SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  pushKey(true, SDL_SCANCODE_A, SDLK_a);
  f = poll();
  EXPECT_TRUE(f.pointer.held);
  EXPECT_FLOAT_EQ(f.pointer.x, 0.0f);
}

TEST_F(WindowInputTest, EscapePausesAndQuitStopsThePump) {
  pushKey(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  EXPECT_TRUE(poll().paused);
  // The pause is lifted by hand so that the next poll shows it doesn't come back without another
  // key press.
  window_.setPaused(false);
  EXPECT_FALSE(poll().paused);

  int calls = 0;
  EXPECT_TRUE(window_.pumpOneFrame([&](const InputFrame&) { ++calls; }));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  bool sawQuit = false;
  // On quit the callback runs once more with f.quit set, and only then does the pump return false.
  // Together with the ordinary frame before, that makes two calls.
  EXPECT_FALSE(window_.pumpOneFrame([&](const InputFrame& f) {
    ++calls;
    sawQuit = f.quit;
  }));
  EXPECT_EQ(calls, 2) << "the last frame still runs so the game can save";
  EXPECT_TRUE(sawQuit);
}

TEST_F(WindowInputTest, EachFullscreenKeyPressTogglesOnce) {
  struct Press {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
  } presses[] = {{SDL_SCANCODE_F11, SDLK_F11, 0}, {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}};
  for (const Press& p : presses) {
    SCOPED_TRACE(SDL_GetKeyName(p.sym));
    // Two presses per key, on then off, leave the window windowed again for the next key. No
    // key-up is pushed between them, and repeat stays 0 from the zeroed event, so neither is
    // marked as an auto-repeat.
    for (bool expect : {true, false}) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = SDL_GetWindowID(window_.sdlWindow());
      e.key.state = SDL_PRESSED;
      e.key.keysym.scancode = p.scancode;
      e.key.keysym.sym = p.sym;
      e.key.keysym.mod = p.mod;
      push(e);
      int frames = 0;
      window_.pumpOneFrame([&](const InputFrame& f) {
        ++frames;
        EXPECT_TRUE(f.fullscreenToggled) << "the frame is told, for a menu to show it";
      });
      EXPECT_EQ(frames, 1);
      EXPECT_EQ(window_.isFullscreen(), expect);
      InputFrame after = poll();
      EXPECT_FALSE(after.fullscreenToggled) << "one press, one toggle";
      EXPECT_EQ(window_.isFullscreen(), expect);
    }
  }
  // Plain Return is no fullscreen key.
  pushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
  EXPECT_FALSE(poll().fullscreenToggled);
  EXPECT_FALSE(window_.isFullscreen());
}

TEST_F(WindowInputTest, ClosedWindowReportsNothing) {
  window_.close();
  // A second close must do no harm, and polling afterwards returns false, which is also how a
  // caller's loop learns to stop.
  window_.close();
  InputFrame f;
  EXPECT_FALSE(window_.pollEvents(f));
  window_.present();  // harmless
  EXPECT_FALSE(window_.isOpen());
}

}  // namespace
}  // namespace engine
