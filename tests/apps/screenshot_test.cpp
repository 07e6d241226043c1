// Pictures of the game: the splash, then the play scene after the car was released. Rendered in
// a real window under xvfb-run when there is a display, offscreen otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "ads_content.h"
#include "apps/gatecrash/game_app.h"
#include "apps/gatecrash/windowed.h"
#include "engine/log/log.h"
#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "engine/platform/renderer.h"
#include "engine/platform/scene_view.h"
#include "engine/platform/window.h"
#include "engine/services/sandbox_ads.h"
#include "game/gates/GateSign.h"
#include "game/levels/GamePlayManager.h"
#include "game/ui/EquipmentHud.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/Garage.h"
#include "game/vehicle/CameraManager.h"
#include "game/vehicle/CarBehavior.h"
#include "support/test_host.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    bool load(const std::string& file) {
        int n = 0;
        unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 4);
        if (!p) return false;
        rgba.assign(p, p + size_t(w) * size_t(h) * 4);
        stbi_image_free(p);
        return true;
    }
    // Share of pixels in the box (fractions of the picture) that are bright and grey: text.
    double textShare(double x0, double y0, double x1, double y1) const {
        int count = 0, total = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x) {
                const unsigned char* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
                ++total;
                if (lo > 200 && hi - lo < 40) ++count;
            }
        return total ? double(count) / total : 0;
    }
    // Share of pixels in the box whose right neighbour differs sharply in brightness: glyph edges.
    double edgeShare(double x0, double y0, double x1, double y1) const {
        int count = 0, total = 0;
        auto lum = [&](int x, int y) {
            const unsigned char* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
        };
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x + 1 < int(x1 * w); ++x) {
                ++total;
                if (std::abs(lum(x, y) - lum(x + 1, y)) > 90) ++count;
            }
        return total ? double(count) / total : 0;
    }
    // Share of pixels in the box within `near` of the colour in every channel.
    double colourShare(double x0, double y0, double x1, double y1, int r, int g, int b, int near = 30) const {
        int count = 0, total = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x) {
                const unsigned char* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                ++total;
                if (std::abs(p[0] - r) < near && std::abs(p[1] - g) < near && std::abs(p[2] - b) < near) ++count;
            }
        return total ? double(count) / total : 0;
    }
    // Number of distinct coarse colours: a blank picture has one or two.
    size_t colourCount() const {
        std::vector<bool> seen(4096);
        size_t n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            size_t k = (rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4);
            if (!seen[k]) {
                seen[k] = true;
                ++n;
            }
        }
        return n;
    }
};

std::string shotsDir() {
    const char* env = std::getenv("GATECRASH_SCREENSHOTS");
    // A variable that is set but empty counts as unset, and the pictures go to a temporary folder.
    std::string dir = env && *env ? env : testing_support::makeTempDir("shots");
    std::filesystem::create_directories(dir);
    return dir;
}

// Renders the frame at `at` in a window of w x h, with `script` run before every frame, in the
// level `level` of the catalogue.
bool shootScripted(const std::string& file, double at, int w, int h, bool autoplay,
                   std::function<void(engine::Host&)> script, int level = 1) {
    engine::log::setQuiet(true);
    AppOptions o;
    o.dataDir = testing_support::makeTempDir("shot-data");
    if (level > 1) std::ofstream(o.dataDir + "/store.json") << "{\"ShowLevel\": " << level << "}\n";
    o.seed = 3;
    o.autoplay = autoplay;
    o.screenshotFile = file;
    o.screenshotAt = at;
    o.windowWidth = w;
    o.windowHeight = h;
    GameApp app(o);
    std::string error;
    if (!app.init(error)) return false;
    app.beforeFrame = std::move(script);
    return runWindowed(app) == 0;
}

// The frame at `at` in the default window, with nothing scripted.
bool shoot(const std::string& file, double at, bool autoplay) {
    return shootScripted(file, at, 0, 0, autoplay, {});
}

TEST(ScreenshotTest, TheSplashThenTheRoadTheCarAndTheHud) {
    std::string dir = shotsDir();
    std::string start = dir + "/start.png", play = dir + "/play.png";
    // The first picture also probes for a usable window: failing here skips the test, while a
    // failure of the second picture is a real one.
    if (!shoot(start, 1.5, false)) GTEST_SKIP() << "no GL ES 3 window here";
    ASSERT_TRUE(shoot(play, 12.0, true));

    Picture splash;
    ASSERT_TRUE(splash.load(start));
    EXPECT_GT(splash.colourCount(), 2u) << "the splash is not blank";
    // The title is looked for by its edges, which do not depend on its being grey as textShare
    // does.
    EXPECT_GT(splash.edgeShare(0.05, 0.3, 0.95, 0.7), 0.005) << "the splash shows its title";

    Picture game;
    ASSERT_TRUE(game.load(play));
    EXPECT_GT(game.colourCount(), 40u) << "the road, the car and the scenery";
    EXPECT_GT(game.textShare(0.0, 0.0, 1.0, 0.15), 0.002) << "the HUD at the top holds text";
    std::printf("screenshots: %s %s\n", start.c_str(), play.c_str());
}

// The sandbox's rewarded ad over the play scene: the bot loses on an unwinnable road and taps the
// watch-ad button; the picture is taken two seconds into the ad, before its close button.
TEST(ScreenshotTest, TheRewardedAdOverThePlayScene) {
    engine::log::setQuiet(true);
    AppOptions o;
    o.dataDir = testing_support::makeTempDir("shot-ad-data");
    o.contentDir = apps_testing::losingContent();
    o.seed = 3;
    o.autoplay = true;
    o.headless = true;
    GameApp app(o);
    std::string error;
    ASSERT_TRUE(app.init(error)) << error;
    auto* services = engine::PlatformServices::of(app.host());
    ASSERT_NE(services, nullptr);
    double shownAt = -1;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        app.runOneFrame(app.headlessFrameTime(), nullptr);
        auto* sdk = dynamic_cast<engine::SandboxAdMediation*>(services->ads());
        if (shownAt < 0 && sdk && sdk->overlay()) shownAt = services->clock();
        if (shownAt >= 0 && services->clock() - shownAt >= 2.0) break;
    }
    ASSERT_GE(shownAt, 0) << "the ad never showed";
    // The ad covers the whole screen with an opaque backdrop, and nothing of the game is drawn
    // over it: the HUD does not show through.
    {
        auto* sdk = dynamic_cast<engine::SandboxAdMediation*>(services->ads());
        const engine::SceneObject* ad = sdk->overlay();
        const std::vector<engine::UiDrawItem> items = engine::collectUi(app.host());
        ptrdiff_t backdrop = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const engine::SceneObject* o = engine::detail::resolveRef<engine::SceneObject>(items[i].object);
            const bool ofAd = o && (o == ad || o->node().isChildOf(ad->node()));
            if (backdrop < 0 && ofAd && o->name() == "Backdrop") backdrop = ptrdiff_t(i);
            if (backdrop >= 0) EXPECT_TRUE(ofAd) << "drawn over the ad: " << (o ? o->name() : "?");
        }
        ASSERT_GE(backdrop, 0);
        const engine::UiDrawItem& b = items[size_t(backdrop)];
        EXPECT_FLOAT_EQ(b.colour.a, 1.f) << "the backdrop is opaque";
        // Laid out through the canvas scale: within a pixel of the screen's edges.
        const float w = float(engine::pointer().screenWidth), h = float(engine::pointer().screenHeight);
        EXPECT_TRUE(b.rect.x <= 0.5f && b.rect.y <= 0.5f && b.rect.x + b.rect.width >= w - 0.5f &&
                    b.rect.y + b.rect.height >= h - 0.5f)
            << "the backdrop " << b.rect.x << "," << b.rect.y << " " << b.rect.width << "x" << b.rect.height
            << " covers the screen " << w << "x" << h;
    }

    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Window window;
    if (!window.open()) GTEST_SKIP() << "no GL ES 3 window here";
    const std::string file = shotsDir() + "/ad.png";
    {
        engine::Renderer renderer(engine::RendererConfig{app.host().resources().contentDir()});
        ASSERT_TRUE(renderer.init());
        engine::pointer().screenWidth = window.pixelWidth();
        engine::pointer().screenHeight = window.pixelHeight();
        engine::SceneView& view = app.host().addSystem<engine::SceneView>(app.host());
        view.setInterpolate(false);
        renderer.renderFrame(view.build(window.pixelWidth(), window.pixelHeight()));
        ASSERT_TRUE(renderer.savePng(file));
    }
    window.close();
    Picture ad;
    ASSERT_TRUE(ad.load(file));
    EXPECT_GT(ad.edgeShare(0.1, 0.2, 0.9, 0.8), 0.005) << "the promotion card shows its text";
    EXPECT_GT(ad.textShare(0.0, 0.0, 1.0, 0.1), 0.001) << "the countdown at the top";
    std::printf("screenshot: %s\n", file.c_str());
}

}  // namespace


// A numbered sequence from one run, one frame every 2 s of game time, only those rendered.
TEST(ScreenshotTest, ASequenceWritesNumberedFramesInOneRun) {
    engine::log::setQuiet(true);
    AppOptions o;
    o.dataDir = testing_support::makeTempDir("seq-data");
    o.seed = 3;
    o.autoplay = true;
    o.screenshotDir = testing_support::makeTempDir("seq") + "/frames";
    o.screenshotEvery = 2;
    // With a picture every 2 s, a run of 7 s takes them at 2, 4 and 6 s; the next would be due at
    // 8 s, after the end.
    o.seconds = 7;
    GameApp app(o);
    std::string error;
    ASSERT_TRUE(app.init(error)) << error;
    const int status = runWindowed(app);
    // A nonzero status skips the test only if no picture was written. A run that wrote one and
    // then failed had a window, so it goes on to the status check and fails there.
    if (status != 0 && !std::filesystem::exists(o.screenshotDir + "/frame-0001.png")) GTEST_SKIP() << "no GL ES 3 window here";
    EXPECT_EQ(status, 0);
    for (const char* name : {"frame-0001.png", "frame-0002.png", "frame-0003.png"}) {
        Picture p;
        EXPECT_TRUE(p.load(o.screenshotDir + "/" + name)) << name;
        EXPECT_GT(p.colourCount(), 2u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(o.screenshotDir + "/frame-0004.png")) << "7 s hold three frames";
}

// The start of a level at phone size, the first one and the next after a run that drove down
// the road: the car with its hit-point bar on it, and no arch beam across the road or the car.
TEST(ScreenshotTest, EveryLevelStartsWithTheCarAndItsBarInClearView) {
    const std::string dir = shotsDir();
    const std::string first = dir + "/level-start.png", next = dir + "/next-level-start.png";
    if (!shootScripted(first, 7.5, 390, 844, false, {})) GTEST_SKIP() << "no GL ES 3 window here";
    bool driving = false, changing = false;
    ASSERT_TRUE(shootScripted(next, 13.0, 390, 844, false, [&](engine::Host& h) {
        GamePlayManager* gm = GamePlayManager::_Instance.get();
        if (!gm || !gm->MainCar()) return;
        if (!driving && h.time().time() >= 7.6) {
            driving = true;
            gm->MainCar()->_ForceStop = false;
        }
        if (!changing && h.time().time() >= 9.5) {
            changing = true;
            GamePlayUIManager::_Instance->TriggerNextLv();
        }
    }));
    for (const std::string& file : {first, next}) {
        Picture p;
        ASSERT_TRUE(p.load(file)) << file;
        EXPECT_GT(p.colourShare(0.2, 0.35, 0.8, 0.62, 0xE5, 0x48, 0x4D), 0.01) << file << ": the bar over the car";
        // The arch's beam is #3FA9F5, drawn lighter or darker with the light.
        EXPECT_LT(p.colourShare(0.0, 0.12, 1.0, 1.0, 0x50, 0xB4, 0xF2, 50), 0.002) << file << ": no beam across the picture";
    }
    std::printf("screenshots: %s %s\n", first.c_str(), next.c_str());
}

TEST(WindowSizeTest, TheDefaultWindowFitsTheDisplay) {
    struct Case {
        int usable, expect;
    } cases[] = {{1040, 928}, {1080, 960}, {2000, 1280}, {600, 528}, {300, 480}, {0, 960}};
    // The table pins the limits as well: 2000 is held at 1280, 300 is raised to 480 although that
    // is more than the usable height, and 0 gives 960.
    for (const Case& c : cases) {
        EXPECT_EQ(fittingWindowHeight(c.usable), c.expect) << c.usable;
        // The cases 300 and 0 are left out because their result is larger than the usable height.
        // For 600 the gap is 600 - 528 = 72, above the 40 asked for.
        if (c.usable >= 600) {
            EXPECT_LE(fittingWindowHeight(c.usable) + 40, c.usable) << "room for a title bar";
        }
    }
}

// The pause menu, the start hint, a landscape window and each car with all its equipment on.
TEST(ScreenshotTest, PauseMenuStartHintLandscapeAndEquippedCars) {
    using Korvath::Vehicle::Utils::ObjectType;
    const std::string dir = shotsDir();
    bool paused = false;
    if (!shootScripted(dir + "/pause-menu.png", 9.0, 540, 960, false, [&](engine::Host& h) {
            // The key goes down half a second before the picture at 9.0, which gives the menu time
            // to open. The flag keeps it to one press; without it every frame from 8.5 s on would
            // press again.
            if (!paused && h.time().time() >= 8.5) {
                engine::systemKeys().backPressed = true;
                paused = true;
            }
        }))
        GTEST_SKIP() << "no GL ES 3 window here";
    ASSERT_TRUE(shootScripted(dir + "/start-hint.png", 8.0, 540, 960, false, {}));
    ASSERT_TRUE(shootScripted(dir + "/landscape.png", 14.0, 700, 420, true, {}));
    bool won = false;
    ASSERT_TRUE(shootScripted(dir + "/win-landscape.png", 10.6, 700, 420, false, [&](engine::Host& h) {
        // The script runs from the first frame, before the play scene has its UI manager, so it
        // waits for both the time and the instance. The flag is set first so that the popup is
        // shown once.
        if (won || h.time().time() < 10.0 || !GamePlayUIManager::_Instance) return;
        won = true;
        GamePlayUIManager::_Instance->ShowWinPopup();
        if (GamePlayManager::_Instance && GamePlayManager::_Instance->MainCar()) GamePlayManager::_Instance->MainCar()->DoWin();
    }));
    for (int level = 0; level < 3; ++level) {
        bool equipped = false;
        const std::string file = dir + "/car" + std::to_string(level + 1) + "-equipped.png";
        ASSERT_TRUE(shootScripted(file, 12.0, 540, 960, true, [&](engine::Host& h) {
            GamePlayManager* gm = GamePlayManager::_Instance.get();
            // The manager and its car are looked up in each frame, since they are null until the
            // play scene stands. Equipping at 9 s leaves three seconds before the picture.
            if (equipped || !gm || !gm->MainCar() || h.time().time() < 9.0) return;
            equipped = true;
            if (level > 0) gm->DoUpgrade(level);
            // The car is asked for after DoUpgrade, so the equipment goes to the right one even if
            // the upgrade put another car in place.
            CarBehavior* car = gm->MainCar();
            for (ObjectType t : {ObjectType::HeadAmour, ObjectType::Saw, ObjectType::GrenateLauncher, ObjectType::FrontSaw,
                                 ObjectType::CombatDrone})
                car->GateComplete(t, 10.f);
        }));
    }

    // Only the pause menu and the landscape picture are measured; for the others it is enough that
    // their runs ended with status 0.
    Picture menu;
    ASSERT_TRUE(menu.load(dir + "/pause-menu.png"));
    EXPECT_GT(menu.textShare(0.1, 0.3, 0.9, 0.7), 0.01) << "the menu's buttons and their texts";
    Picture wide;
    ASSERT_TRUE(wide.load(dir + "/landscape.png"));
    EXPECT_EQ(wide.w, 700);
    EXPECT_EQ(wide.h, 420);
    EXPECT_GT(wide.colourCount(), 40u);
    std::printf("screenshots: %s\n", dir.c_str());
}

// A tank hit at phone size: the explosion in front of the car, the red edge flash, the damage
// number over the car, and the camera shaken off its glide at that moment.
TEST(ScreenshotTest, ATankHitAtPhoneSize) {
    using Korvath::Vehicle::Utils::ObjectType;
    const std::string file = shotsDir() + "/hit.png";
    bool hit = false;
    float shakeAtShot = 0.f;
    if (!shootScripted(file, 9.12, 360, 640, true, [&](engine::Host& h) {
            GamePlayManager* gm = GamePlayManager::_Instance.get();
            CarBehavior* car = gm ? gm->MainCar() : nullptr;
            if (hit) {
                if (CameraManager::_Instance) shakeAtShot = glm::length(CameraManager::_Instance->ShakeOffset());
                return;
            }
            if (!car || h.time().time() < 9.0) return;
            hit = true;
            if (engine::SceneObject* fx = gm->GetExplosion().get())
                h.clone(*fx, car->node().position() + engine::Vec3(0.f, -2.5f, 9.f), engine::kIdentityRotation);
            car->GateEnter(ObjectType::HugeFuel, -50.f);
        }))
        GTEST_SKIP() << "no GL ES 3 window here";
    ASSERT_TRUE(hit);
    EXPECT_GT(shakeAtShot, 0.f) << "the camera was shaken when the picture was taken";
    Picture p;
    ASSERT_TRUE(p.load(file));
    // The flash reddens the screen's edges.
    int red = 0, total = 0;
    for (int y = p.h / 4; y < p.h * 3 / 4; ++y)
        for (int x = 0; x < 6; ++x, ++total) {
            const unsigned char* px = &p.rgba[(size_t(y) * size_t(p.w) + size_t(x)) * 4];
            if (px[0] > px[1] + 60 && px[0] > px[2] + 60) ++red;
        }
    EXPECT_GT(red, total / 3) << "the left edge flashes red";
}

// Each piece of equipment alone on the first car at phone size, with its ring in the HUD's
// column; the ring has drained by the 3 s that passed since the gate.
TEST(ScreenshotTest, EachEquipmentOnTheCarWithItsRingAtPhoneSize) {
    using Korvath::Vehicle::Utils::ObjectType;
    const std::string dir = shotsDir();
    const std::pair<ObjectType, const char*> pieces[] = {{ObjectType::HeadAmour, "armour"},
                                                         {ObjectType::FrontSaw, "front-saw"},
                                                         {ObjectType::Saw, "side-saws"},
                                                         {ObjectType::GrenateLauncher, "launcher"},
                                                         {ObjectType::CombatDrone, "drone"}};
    for (const auto& [type, name] : pieces) {
        SCOPED_TRACE(name);
        bool equipped = false;
        float ring = -1.f;
        const std::string file = dir + "/equip-" + name + ".png";
        const bool ok = shootScripted(file, 12.0, 360, 640, true, [&](engine::Host& h) {
            GamePlayManager* gm = GamePlayManager::_Instance.get();
            if (!gm || !gm->MainCar() || h.time().time() < 9.0) return;
            if (equipped) {
                if (auto* hud = h.findFirst<EquipmentHud>()) {
                    float most = 0.f;
                    for (float r : hud->Rings()) most = std::max(most, r);
                    ring = most;
                }
                return;
            }
            equipped = true;
            gm->MainCar()->GateComplete(type, 10.f);
        });
        if (!ok) GTEST_SKIP() << "no GL ES 3 window here";
        ASSERT_TRUE(equipped);
        EXPECT_NEAR(ring, 0.7f, 0.05f) << "one ring, drained by 3 of its 10 s";
    }
}

// The gates' signs and a crowd's skull on the third level's road, at phone size and in a
// 1280 x 720 window.
TEST(ScreenshotTest, GateSignsAndACrowdMarkerOnTheRoadAhead) {
    const std::string dir = shotsDir();
    for (const auto& [name, w, h] : {std::tuple{"signs.png", 360, 640}, std::tuple{"signs-landscape.png", 1280, 720}}) {
        bool sawSign = false;
        const bool ok = shootScripted(dir + "/" + name, 17.0, w, h, true, [&](engine::Host& host) {
            for (GateSign* sign : host.findAll<GateSign>())
                if (sign->_Group && sign->_Group->alpha() > 0.f) sawSign = true;
        }, 3);
        if (!ok) GTEST_SKIP() << "no GL ES 3 window here";
        EXPECT_TRUE(sawSign) << name;
    }
}

// The coin counter over a run in a bought paint job, the garage, and the win screen with the
// run's coins. The purse is written into the store before the play scene reads it.
TEST(ScreenshotTest, CoinCounterGarageAndWinScreenWithCoins) {
    const std::string dir = shotsDir();
    auto seeded = [](std::function<void(engine::Host&)> then, int level = 1) {
        return [then, level, seeded = false](engine::Host& h) mutable {
            if (!seeded) {
                h.store().setInt("ShowLevel", level);
                h.store().setInt("Coins", 187);
                h.store().setInt("PaintsOwned", 0b10011);
                h.store().setInt("Paint", 4);
                seeded = true;
            }
            if (then) then(h);
        };
    };
    // Level 2's first crowd: a coin on its way to the counter.
    if (!shootScripted(dir + "/coins.png", 15.8, 540, 960, true, seeded({}, 2)))
        GTEST_SKIP() << "no GL ES 3 window here";
    ASSERT_TRUE(shootScripted(dir + "/garage.png", 9.0, 540, 960, false, seeded([opened = false](engine::Host& h) mutable {
        if (opened || h.time().time() < 8.5 || !Garage::_Instance) return;
        opened = true;
        Garage::_Instance->Action_Open();
    })));
    // Won just after that crowd: its coins and the bonus.
    ASSERT_TRUE(shootScripted(dir + "/win-coins.png", 17.8, 540, 960, true, seeded([won = false](engine::Host& h) mutable {
        if (won || h.time().time() < 17.5 || !GamePlayUIManager::_Instance) return;
        won = true;
        GamePlayUIManager::_Instance->ShowWinPopup();
        if (GamePlayManager::_Instance && GamePlayManager::_Instance->MainCar()) GamePlayManager::_Instance->MainCar()->DoWin();
    }, 2)));

    Picture garage;
    ASSERT_TRUE(garage.load(dir + "/garage.png"));
    EXPECT_GT(garage.textShare(0.1, 0.3, 0.9, 0.7), 0.01) << "the garage's tiles and their texts";
    std::printf("screenshots: %s\n", dir.c_str());
}
