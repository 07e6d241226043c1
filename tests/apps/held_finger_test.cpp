// A steering finger that stays down while a screen appears under it, through the window's own
// input: synthetic SDL touch and key events, the system keys as the window build forwards them,
// and the game's frame. Lifting the finger over a button of that screen must not press it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "ads_content.h"
#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/media/ui.h"
#include "engine/platform/window.h"
#include "engine/services/ad_mediation.h"
#include "engine/services/platform_services.h"
#include "game/levels/GamePlayManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/UIFullScreenEffect.h"
#include "game/vehicle/CarBehavior.h"
#include "support/test_host.h"

namespace {

class HeldFingerTest : public ::testing::Test {
protected:
    // Opens an offscreen window and starts the game on `content` (the project's when empty).
    bool start(const std::string& content) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::log::setQuiet(true);
        if (!window_.open()) return false;
        AppOptions o;
        o.headless = true;
        o.dataDir = testing_support::makeTempDir("held-finger");
        if (!content.empty()) o.contentDir = content;
        o.seed = 11;
        app_ = std::make_unique<GameApp>(o);
        std::string error;
        EXPECT_TRUE(app_->init(error)) << error;
        return true;
    }
    void TearDown() override {
        app_.reset();
        window_.close();
    }

    // One frame of the window build: events, the system keys, the game.
    void frame() {
        ASSERT_TRUE(window_.pollEvents(in_));
        engine::forwardSystemKeys(in_, wasAway_);
        engine::PointerState p = in_.pointer;
        p.screenWidth = window_.pixelWidth();
        p.screenHeight = window_.pixelHeight();
        ASSERT_TRUE(app_->runOneFrame(app_->headlessFrameTime(), &p));
    }
    // Frames until `done` holds, at most `seconds` of game time; returns whether it held.
    template <class Done>
    bool runUntil(Done done, double seconds) {
        for (int i = 0; i < int(seconds * 70); ++i) {
            if (done()) return true;
            frame();
            if (testing::Test::HasFatalFailure()) return false;
        }
        return done();
    }

    void finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x / float(window_.pixelWidth());
        e.tfinger.y = y / float(window_.pixelHeight());
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void key(SDL_Keycode sym, SDL_Scancode code) {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = SDL_GetWindowID(window_.sdlWindow());
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = sym;
            e.key.keysym.scancode = code;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
    }
    // A tap at the centre of `button`, down and up in two frames.
    void tap(const engine::Button& button) {
        const engine::Vec2 c = centre(button);
        finger(SDL_FINGERDOWN, c.x, c.y);
        frame();
        finger(SDL_FINGERUP, c.x, c.y);
        frame();
    }
    static engine::Vec2 centre(const engine::Button& button) {
        return button.object().getComponent<engine::UiRect>()->screenRect().centre();
    }
    // The finger goes down at two thirds of the screen's height, as a player steering holds it.
    void holdSteeringFinger() {
        finger(SDL_FINGERDOWN, float(window_.pixelWidth()) * 0.5f, float(window_.pixelHeight()) * 2.f / 3.f);
        frame();
    }
    bool touchAllowed() const { return GamePlayManager::_Instance && GamePlayManager::_Instance->AllowContact(); }
    engine::AdFormat adShowing() {
        auto* services = engine::PlatformServices::of(app_->host());
        return services && services->ads() ? services->ads()->showing() : engine::AdFormat::None;
    }

    engine::Window window_;
    std::unique_ptr<GameApp> app_;
    engine::InputFrame in_;
    bool wasAway_ = false;
};

TEST_F(HeldFingerTest, AFingerHeldWhileTheLoseScreenAppearsOpensNoAdWhenLiftedOverWatchAd) {
    if (!start(apps_testing::losingContent())) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(runUntil([&] { return touchAllowed(); }, 12));
    holdSteeringFinger();
    GamePlayUIManager* ui = GamePlayUIManager::_Instance.get();
    ASSERT_NE(ui, nullptr);
    // The car runs into the wall of blocks; the lose screen fades in under the finger.
    ASSERT_TRUE(runUntil([&] { return ui->LoseScreen()->_CanvasGroup->interactable(); }, 20)) << "no lose screen";
    const engine::Vec2 watchAd = centre(*ui->_WatchAdsLoseLv);
    finger(SDL_FINGERMOTION, watchAd.x, watchAd.y);
    frame();
    finger(SDL_FINGERUP, watchAd.x, watchAd.y);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(adShowing(), engine::AdFormat::None) << "the lifted finger opened the ad";
    EXPECT_EQ(ui->_WatchAdsLoseLv->pressCount(), 0);
    EXPECT_TRUE(ui->LoseScreen()->_CanvasGroup->interactable()) << "the lose screen waits for the player";

    tap(*ui->_WatchAdsLoseLv);
    EXPECT_EQ(ui->_WatchAdsLoseLv->pressCount(), 1) << "a tap of its own presses it";
}

TEST_F(HeldFingerTest, AFingerHeldWhileThePauseMenuOpensDoesNotRestartTheRunWhenLifted) {
    if (!start("")) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(runUntil([&] { return touchAllowed(); }, 12));
    holdSteeringFinger();
    for (int i = 0; i < 35; ++i) frame();
    CarBehavior* car = GamePlayManager::_Instance->MainCar();
    ASSERT_NE(car, nullptr);
    ASSERT_GT(car->node().position().z, 0.f) << "the finger released the car";

    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    frame();
    PauseMenu* menu = app_->host().find("PauseMenu")->getComponent<PauseMenu>();
    ASSERT_TRUE(menu->IsOpen());
    auto* restart = app_->host().find("BtnRestart")->getComponent<engine::Button>();
    const engine::Vec2 over = centre(*restart);
    finger(SDL_FINGERMOTION, over.x, over.y);
    frame();
    finger(SDL_FINGERUP, over.x, over.y);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(restart->pressCount(), 0);
    EXPECT_TRUE(menu->IsOpen()) << "the menu waits for the player";
    EXPECT_TRUE(touchAllowed()) << "no level change began";

    tap(*app_->host().find("BtnResume")->getComponent<engine::Button>());
    EXPECT_FALSE(menu->IsOpen());
    const float z = car->node().position().z;
    for (int i = 0; i < 35; ++i) frame();
    EXPECT_EQ(GamePlayManager::_Instance->MainCar(), car) << "the same run";
    EXPECT_GT(car->node().position().z, z) << "the run goes on";
}

}  // namespace
