// The pointer through the platform layer: synthetic SDL events reach the window's input, the
// game's frame, and the steering rate.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/platform/window.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/vehicle/ControllerManager.h"
#include "support/test_host.h"

namespace {

// Builds a left-button event whose state agrees with its type, as a real one would.
SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = 0;
    return e;
}

TEST(PlatformSteeringTest, AMouseDragSeenByTheWindowChangesTheSteeringRate) {
    // The last argument 0 keeps a driver already set in the environment. This has to come before
    // the window opens, as SDL reads the variable when it starts video.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::log::setQuiet(true);
    engine::Window window;
    if (!window.open()) GTEST_SKIP() << "no window here";
    AppOptions o;
    o.headless = true;
    o.dataDir = testing_support::makeTempDir("steer");
    o.seed = 9;
    GameApp app(o);
    std::string error;
    ASSERT_TRUE(app.init(error)) << error;

    engine::InputFrame in;
    // An ASSERT inside a lambda leaves only the lambda, so the test itself goes on after a failed
    // frame. `in` lives outside it and carries the pointer's state from one frame to the next.
    auto frame = [&] {
        ASSERT_TRUE(window.pollEvents(in));
        ASSERT_TRUE(app.runOneFrame(app.headlessFrameTime(), &in.pointer));
    };
    // Runs until the game accepts touches, for at most 840 frames; the check after the loop tells
    // success from running out.
    for (int i = 0; i < 70 * 12; ++i) {
        frame();
        if (GamePlayManager::_Instance && GamePlayManager::_Instance->AllowContact()) break;
    }
    ASSERT_TRUE(GamePlayManager::_Instance && GamePlayManager::_Instance->AllowContact());
    ControllerManager* steering = ControllerManager::_Instance.get();
    ASSERT_NE(steering, nullptr);
    EXPECT_EQ(steering->Rate(), 0.f);

    int width = window.pixelWidth(), height = window.pixelHeight();
    // Pushed events wait in SDL's queue until the next frame() polls them. The last pixel column
    // is width - 1, so the rate stays just under 1: for a width of 720 it is (719 - 360) / 360,
    // about 0.997.
    SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, width - 1, height / 2);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    frame();
    EXPECT_TRUE(in.pointer.held);
    float half = float(width / 2);
    EXPECT_FLOAT_EQ(steering->Rate(), (float(width - 1) - half) / half) << "right edge steers right";
    EXPECT_FALSE(GamePlayManager::_Instance->MainCar()->_ForceStop) << "the first touch released the car";

    SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, width - 1, height / 2);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    frame();
    EXPECT_EQ(steering->Rate(), 0.f) << "letting go centres the rate";
    window.close();
}

}  // namespace
