/*
 * Feeds hand-built SDL events to an InputTranslator and checks the input frame it reports. The
 * builder functions fill in the fields a test cares about; the fixture's frame() then starts a new
 * frame, hands the events over in order and returns the result. One translator lives through a
 * whole test, so held buttons, keys, pause and mute carry over between frame() calls, while press,
 * release and toggle flags are expected to last a single frame.
 */
#include "engine/platform/input_translator.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

// The default `which` of 0 acts as a real mouse. Passing SDL_TOUCH_MOUSEID instead imitates the
// mouse events SDL makes up from touches.
SDL_Event mouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Finger positions are fractions of the window from 0 to 1, not pixels like the mouse's. The
// default touch id of 1 keeps these events distinct from SDL_MOUSE_TOUCHID, which marks touches
// SDL makes up from the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Scancode (physical key) and sym (layout-dependent key code) are separate arguments so that a
// test can send one without a matching other.
SDL_Event key(bool down, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event windowEvent(Uint8 which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  return e;
}

class InputTranslatorTest : public testing::Test {
 protected:
  void SetUp() override {
    // Setting the size raises the resized flag, so the frame is started afterwards to clear it
    // before the test body runs.
    input_.setScreenSize(720, 1280);
    input_.beginFrame();
  }
  // Starts a frame and feeds it events, like one pass of the window's pump.
  const InputFrame& frame(std::initializer_list<SDL_Event> events) {
    input_.beginFrame();
    for (const auto& e : events) input_.handle(e);
    return input_.frame();
  }
  const PointerState& pointer() const { return input_.frame().pointer; }
  InputTranslator input_;
};

// Walks one press through its life: the pressed edge shows in the first frame, a drag keeps `held`
// without a new edge, and the release edge is gone again in the next empty frame.
TEST_F(InputTranslatorTest, MousePressHoldAndRelease) {
  frame({mouseButton(true, 100, 200)});
  EXPECT_TRUE(pointer().held);
  EXPECT_TRUE(pointer().pressedThisFrame);
  EXPECT_FALSE(pointer().releasedThisFrame);
  EXPECT_FLOAT_EQ(pointer().x, 100.0f);
  EXPECT_FLOAT_EQ(pointer().y, 200.0f);
  EXPECT_EQ(pointer().screenWidth, 720);
  EXPECT_EQ(pointer().screenHeight, 1280);

  frame({mouseMotion(300, 210)});
  EXPECT_TRUE(pointer().held);
  EXPECT_FALSE(pointer().pressedThisFrame);
  EXPECT_FLOAT_EQ(pointer().x, 300.0f);

  // The button-up carries its own position, 320, which must replace the 300 left by the last
  // motion.
  frame({mouseButton(false, 320, 220)});
  EXPECT_FALSE(pointer().held);
  EXPECT_TRUE(pointer().releasedThisFrame);
  EXPECT_FLOAT_EQ(pointer().x, 320.0f) << "release keeps where it happened, for buttons";

  frame({});
  EXPECT_FALSE(pointer().releasedThisFrame);
}

// `held` tells the state at the end of the frame, while the two edge flags collect what happened
// during it. Code that looked at `held` alone would miss this tap.
TEST_F(InputTranslatorTest, QuickTapShowsBothEdgesInOneFrame) {
  frame({mouseButton(true, 50, 60), mouseButton(false, 50, 60)});
  EXPECT_FALSE(pointer().held);
  EXPECT_TRUE(pointer().pressedThisFrame);
  EXPECT_TRUE(pointer().releasedThisFrame);
}

TEST_F(InputTranslatorTest, MouseCoordinatesScaleToPixels) {
  // Mouse events arrive in window units and are multiplied by the last two arguments: 100 * 2 =
  // 200 and 200 * 2 = 400. The screen size is already in pixels and stays 1440.
  input_.setScreenSize(1440, 2560, 2.0f, 2.0f);
  frame({mouseButton(true, 100, 200)});
  EXPECT_FLOAT_EQ(pointer().x, 200.0f);
  EXPECT_FLOAT_EQ(pointer().y, 400.0f);
  EXPECT_EQ(pointer().screenWidth, 1440);
}

TEST_F(InputTranslatorTest, IgnoresOtherButtonsAndTouchEchoes) {
  // Three presses that must be dropped: the right button, a mouse event echoing a touch, and a
  // touch echoing the mouse. Taking the echoes as well as their originals would count one gesture
  // twice.
  frame({mouseButton(true, 10, 10, SDL_BUTTON_RIGHT), mouseButton(true, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
         finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)});
  EXPECT_FALSE(pointer().held);
  EXPECT_FALSE(pointer().pressedThisFrame);
}

TEST_F(InputTranslatorTest, FirstFingerIsThePointer) {
  // 0.25 of 720 is 180 and 0.5 of 1280 is 640.
  frame({finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f)});
  EXPECT_TRUE(pointer().held);
  EXPECT_FLOAT_EQ(pointer().x, 180.0f);
  EXPECT_FLOAT_EQ(pointer().y, 640.0f);

  // Finger 8 lands and moves while finger 7 is down. Following it would put x at 0.95 * 720 = 684.
  frame({finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), finger(SDL_FINGERMOTION, 8, 0.95f, 0.9f)});
  EXPECT_FLOAT_EQ(pointer().x, 180.0f) << "a second finger does not steal the pointer";
  EXPECT_FALSE(pointer().pressedThisFrame);

  frame({finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f)});
  EXPECT_FLOAT_EQ(pointer().x, 540.0f);

  frame({finger(SDL_FINGERUP, 7, 1.0f, 0.5f)});
  EXPECT_FALSE(pointer().held) << "lifting the primary finger releases even with another down";
  EXPECT_TRUE(pointer().releasedThisFrame);
  EXPECT_FLOAT_EQ(pointer().x, 720.0f);
}

// Keys have no position, so the pointer is pinned to x = 0 or x = 720 at half height, 1280 / 2 =
// 640. The key code is SDLK_UNKNOWN throughout, so the match has to come from the scancode. The
// cases share one translator: a key that stayed down after its release would spoil the next case's
// press.
TEST_F(InputTranslatorTest, SteeringKeysHoldThePointerAtAnEdge) {
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    float x;
  } cases[] = {{"left arrow", SDL_SCANCODE_LEFT, 0.0f},
               {"A", SDL_SCANCODE_A, 0.0f},
               {"right arrow", SDL_SCANCODE_RIGHT, 720.0f},
               {"D", SDL_SCANCODE_D, 720.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame({key(true, c.scancode, SDLK_UNKNOWN)});
    EXPECT_TRUE(pointer().held);
    EXPECT_TRUE(pointer().pressedThisFrame);
    EXPECT_FLOAT_EQ(pointer().x, c.x);
    EXPECT_FLOAT_EQ(pointer().y, 640.0f);
    frame({key(true, c.scancode, SDLK_UNKNOWN, 0, true)});
    EXPECT_TRUE(pointer().held);
    EXPECT_FALSE(pointer().pressedThisFrame) << "key repeat is not a new press";
    frame({key(false, c.scancode, SDLK_UNKNOWN)});
    EXPECT_FALSE(pointer().held);
    EXPECT_TRUE(pointer().releasedThisFrame);
  }
}

// Left goes down first and D second, so D decides. Letting go of D falls back to the key still
// down, which means the translator has to remember held keys and not just the latest one.
TEST_F(InputTranslatorTest, LatestSteeringKeyWinsUntilReleased) {
  frame({key(true, SDL_SCANCODE_LEFT, SDLK_LEFT), key(true, SDL_SCANCODE_D, SDLK_d)});
  EXPECT_FLOAT_EQ(pointer().x, 720.0f);
  frame({key(false, SDL_SCANCODE_D, SDLK_d)});
  EXPECT_TRUE(pointer().held);
  EXPECT_FALSE(pointer().releasedThisFrame) << "still steering left, no release in between";
  EXPECT_FLOAT_EQ(pointer().x, 0.0f);
}

// The finger at 0.1 * 720 = 72 overrides the held key. Lifting it hands the pointer back to the
// key's edge, still held.
TEST_F(InputTranslatorTest, TouchBeatsKeys) {
  frame({key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT), finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f)});
  EXPECT_FLOAT_EQ(pointer().x, 72.0f);
  frame({finger(SDL_FINGERUP, 1, 0.1f, 0.1f)});
  EXPECT_TRUE(pointer().held);
  EXPECT_FLOAT_EQ(pointer().x, 720.0f);
}

TEST_F(InputTranslatorTest, TogglesFireOnceAndIgnoreRepeats) {
  // f1 and f2 are references, not copies, so each is checked before the next frame() call can
  // change what it shows. No key-up is sent between presses: a second press toggles again as long
  // as it is not marked as a repeat.
  const InputFrame& f1 = frame({key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)});
  EXPECT_TRUE(f1.paused);
  EXPECT_TRUE(f1.pauseToggled);
  const InputFrame& f2 = frame({key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, true)});
  EXPECT_TRUE(f2.paused);
  EXPECT_FALSE(f2.pauseToggled);
  EXPECT_FALSE(frame({key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}).paused);
  // The back button, with its key code or (as browsers send it) by scancode alone.
  EXPECT_TRUE(frame({key(true, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK)}).pauseToggled);
  EXPECT_TRUE(frame({key(true, SDL_SCANCODE_AC_BACK, SDLK_UNKNOWN)}).pauseToggled);
  EXPECT_FALSE(input_.frame().paused);

  EXPECT_TRUE(frame({key(true, SDL_SCANCODE_M, SDLK_m)}).muted);
  EXPECT_TRUE(input_.frame().muteToggled);
  EXPECT_FALSE(frame({key(true, SDL_SCANCODE_M, SDLK_m)}).muted);

  EXPECT_TRUE(frame({key(true, SDL_SCANCODE_F11, SDLK_F11)}).fullscreenToggled);
  // Return counts as the fullscreen key just when Alt is down with it; the next line sends it
  // bare.
  EXPECT_TRUE(frame({key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}).fullscreenToggled);
  EXPECT_FALSE(frame({key(true, SDL_SCANCODE_RETURN, SDLK_RETURN)}).fullscreenToggled);
  EXPECT_FALSE(frame({}).fullscreenToggled);
}

// Each round presses the mouse, loses the window and regains it on the same translator, so a
// regain that left `away` or `paused` set would fail at once.
TEST_F(InputTranslatorTest, LosingTheWindowPausesAndLetsGo) {
  struct Case {
    const char* what;
    Uint8 lose;
    Uint8 regain;
  } cases[] = {{"focus", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
               {"minimise", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
               {"hide", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame({mouseButton(true, 10, 10)});
    const InputFrame& lost = frame({windowEvent(c.lose)});
    EXPECT_TRUE(lost.paused);
    EXPECT_TRUE(lost.away) << "the game opens its pause menu on this";
    EXPECT_FALSE(lost.pointer.held) << "the button-up may never arrive";
    EXPECT_TRUE(lost.pointer.releasedThisFrame);
    const InputFrame& back = frame({windowEvent(c.regain)});
    EXPECT_FALSE(back.paused);
    EXPECT_FALSE(back.away);
  }
  // These app events are told apart by the event type itself, not by a window event code, so
  // windowEvent() cannot build them.
  SDL_Event background{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  EXPECT_TRUE(frame({background}).paused);
  background.type = SDL_APP_DIDENTERFOREGROUND;
  EXPECT_FALSE(frame({background}).paused);
}

TEST_F(InputTranslatorTest, PlayerPauseSurvivesFocusChanges) {
  // The player's own pause is kept apart from the one caused by an absence, so losing and
  // regaining focus, here within one frame, must not lift it.
  input_.setPaused(true);
  EXPECT_FALSE(input_.frame().away) << "a player's pause is no absence";
  frame({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
  EXPECT_TRUE(input_.frame().paused);
  input_.setPaused(false);
  EXPECT_FALSE(input_.frame().paused);
}

TEST_F(InputTranslatorTest, QuitAndResize) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(frame({quit}).quit);
  EXPECT_TRUE(frame({windowEvent(SDL_WINDOWEVENT_CLOSE)}).quit);

  // The frame starts before the size is set, because beginFrame clears the flag. 800 by 600
  // differs from the fixture's 720 by 1280 and counts as a resize; giving the same size again does
  // not.
  input_.beginFrame();
  input_.setScreenSize(800, 600);
  EXPECT_TRUE(input_.frame().resized);
  input_.beginFrame();
  input_.setScreenSize(800, 600);
  EXPECT_FALSE(input_.frame().resized);
}

}  // namespace
}  // namespace engine
