// The play scene's pause menu, settings and guides, on the shipped scene: taps go through the
// UI system at the buttons' own places, keys through the platform's system keys.
#include <gtest/gtest.h>

#include <memory>

#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "engine/services/platform_services.h"
#include "engine/storage/store.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/EquipmentHud.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/HitFeedback.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/PlayGuide.h"
#include "game/vehicle/CameraManager.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

namespace {

// A play scene on the project's content with a data folder that outlives it (a restart of the
// game is a new host on the same folder).
struct PlayScene {
    // The systems and media are installed before the scene loads, so its components find them when
    // they are created. The checks in here are EXPECTs because a constructor cannot use ASSERT,
    // which returns from the function.
    explicit PlayScene(const std::string& data) {
        testing_support::registerEverythingOnce();
        host = std::make_unique<engine::Host>(engine::HostOptions{"", data});
        host->addSystem<engine::PhysicsSystem>();
        engine::installMedia(*host);
        // The pointer state lives outside the host, so a press left by an earlier scene would
        // otherwise carry over into this one.
        engine::pointer() = engine::PointerState{};
        EXPECT_TRUE(host->loadScene("2.GamePlayScene"));
        gm = GamePlayManager::_Instance.get();
        menu = host->findFirst<PauseMenu>();
    }
    // Frames of 0.02 s: 50 of them make one second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) host->runFrame(0.02f);
    }
    // Waits up to 100 frames, 2 s, for the level to be built and contact to be allowed. Tests call
    // it before they touch the car, which may not exist until then.
    void settle() {
        for (int i = 0; i < 100 && !(gm && gm->AllowContact()); ++i) frames(1);
        ASSERT_TRUE(gm && gm->AllowContact());
    }
    // "Root/Child/..." from a root object of the scene.
    engine::SceneObject* at(const std::string& path) const {
        // "PauseMenu/Panel/BtnMusic" splits into the root "PauseMenu" and the path
        // "Panel/BtnMusic" below it. Without a slash the whole path names the root. The result is
        // null if either part is not found.
        const size_t slash = path.find('/');
        engine::SceneObject* root = host->find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        engine::Node* n = root->node().find(path.substr(slash + 1));
        return n ? &n->object() : nullptr;
    }
    engine::Rect rectOf(const std::string& path) const {
        engine::SceneObject* o = at(path);
        EXPECT_NE(o, nullptr) << path;
        // The empty rectangle lets a test with a wrong path go on to its next check instead of
        // dereferencing null.
        return o ? o->getComponent<engine::UiRect>()->screenRect() : engine::Rect{};
    }
    // Presses the middle of the element at `path` for a frame, lets go and runs that frame.
    void tap(const std::string& path) {
        const engine::Vec2 c = rectOf(path).centre();
        auto* ui = host->system<engine::UiSystem>();
        // Asks the UI system what lies at that point, so a button that is covered or cannot be
        // pressed fails here and not later through a missing effect.
        engine::Button* target = ui->buttonAt(c.x, c.y);
        EXPECT_TRUE(target && &target->object() == at(path)) << path << " is not the button there";
        // Press and release get a frame each; both within one frame could leave the UI with no
        // press to see.
        engine::pointerDown(c.x, c.y);
        frames(1);
        engine::pointerUp(c.x, c.y);
        frames(1);
    }
    // A finger down on the road for one frame, then up: the first touch of a run.
    void touchRoad() {
        // Tests call this to set the car going: _ForceStop is true on a fresh car and false once
        // the road has been touched.
        engine::pointerDown(360, 900);
        frames(1);
        engine::pointerUp(360, 900);
        frames(1);
    }
    // The path has to lead to an object with a label, as the result is used unchecked; alpha()
    // needs a Group in the same way.
    std::string text(const std::string& path) const {
        return at(path)->getComponent<engine::TextLabel>()->text();
    }
    float alpha(const std::string& path) const { return at(path)->getComponent<engine::Group>()->alpha(); }
    engine::AudioSystem& audio() const { return *host->system<engine::AudioSystem>(); }

    // Owns the scene that gm and menu point into, so neither may be used after the host is gone.
    std::unique_ptr<engine::Host> host;
    GamePlayManager* gm = nullptr;
    PauseMenu* menu = nullptr;
};

}  // namespace

TEST(PauseMenuTest, OpeningStopsGameTimeAndSoundAndResumingRestartsBoth) {
    PlayScene s(testing_support::makeTempDir("pause"));
    s.frames(1);
    EXPECT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 0.f) << "no pause button over the loading overlay";
    // Paused while the overlay covers the screen (the window lost focus): the menu shows above it.
    engine::systemKeys().focusLost = true;
    s.frames(1);
    ASSERT_TRUE(s.menu->IsOpen());
    const std::vector<engine::UiDrawItem> items = engine::collectUi(*s.host);
    ptrdiff_t overlay = -1, menuTitle = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].object == s.at("LoadingCanvas/Backdrop")->handle()) overlay = ptrdiff_t(i);
        if (items[i].object == s.at("PauseMenu/Panel/Title")->handle()) menuTitle = ptrdiff_t(i);
    }
    ASSERT_GE(overlay, 0);
    EXPECT_GT(menuTitle, overlay) << "drawn after, so above, the overlay";
    engine::systemKeys().backPressed = true;
    s.frames(1);
    ASSERT_FALSE(s.menu->IsOpen());
    s.settle();
    s.frames(1);
    EXPECT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 1.f);
    ASSERT_NE(s.menu, nullptr);
    CarBehavior* car = s.gm->MainCar();
    s.tap("PauseMenu/PauseButton");
    ASSERT_TRUE(s.menu->IsOpen());
    EXPECT_TRUE(car->_ForceStop) << "a tap on the pause button does not start the car";
    EXPECT_TRUE(s.audio().paused());
    EXPECT_FLOAT_EQ(s.alpha("PauseMenu/Panel"), 1.f);
    const double t = s.host->time().time();
    s.frames(50);
    EXPECT_DOUBLE_EQ(s.host->time().time(), t) << "game time stands still";
    s.tap("PauseMenu/Panel/BtnResume");
    EXPECT_FALSE(s.menu->IsOpen());
    EXPECT_FALSE(s.audio().paused());
    EXPECT_TRUE(car->_ForceStop);

    // Driving: Escape (or the back button) opens and closes it, and the car stands meanwhile.
    s.touchRoad();
    s.frames(10);
    ASSERT_FALSE(car->_ForceStop);
    const float z = car->node().position().z;
    // A looping tune on the music bus stands for the music.
    auto* tune = s.host->createObject("Tune")->addComponent<engine::AudioSource>();
    tune->setBus(engine::AudioBus::Music);
    tune->setLoop(true);
    tune->setClip(engine::AudioClip::fromSamples(std::vector<float>(22050, 0.1f), 22050, 1));
    tune->play();
    s.frames(5);
    const float music = tune->playTime();
    ASSERT_GT(music, 0.f);
    engine::systemKeys().backPressed = true;
    s.frames(1);
    ASSERT_TRUE(s.menu->IsOpen());
    const float zPaused = car->node().position().z;
    s.frames(30);
    EXPECT_FLOAT_EQ(car->node().position().z, zPaused);
    EXPECT_NEAR(tune->playTime(), music, 0.021f) << "the music holds its place";
    EXPECT_TRUE(s.audio().paused());
    EXPECT_GT(zPaused, z - 1e-3f);
    engine::systemKeys().backPressed = true;
    s.frames(1);
    EXPECT_FALSE(s.menu->IsOpen());
    s.frames(10);
    EXPECT_GT(car->node().position().z, zPaused + 1.f) << "driving on";

    // Losing focus opens it; a second loss keeps it open.
    engine::systemKeys().focusLost = true;
    s.frames(1);
    EXPECT_TRUE(s.menu->IsOpen());
    engine::systemKeys().focusLost = true;
    s.frames(1);
    EXPECT_TRUE(s.menu->IsOpen());
}

// One screen at a time: once a run is won or lost neither Escape nor a focus loss opens the menu
// over the end screen, and the pause button stays away while the loading overlay covers the
// screen for the next level.
TEST(PauseMenuTest, TheMenuNeverOpensOverAnEndScreenNorThePauseButtonOverTheOverlay) {
    for (const bool win : {true, false}) {
        const char* name = win ? "won" : "lost";
        PlayScene s(testing_support::makeTempDir("one-screen"));
        s.settle();
        s.touchRoad();
        s.frames(10);
        CarBehavior* car = s.gm->MainCar();
        auto* ui = GamePlayUIManager::_Instance.get();
        if (win) {
            ui->ShowWinPopup();
            car->DoWin();
        } else {
            car->_Hp = 0.f;
            car->GateEnter(Korvath::Vehicle::Utils::ObjectType::Block, 1.f);
        }
        s.frames(1);
        for (int i = 0; i < 2; ++i) {
            (i == 0 ? engine::systemKeys().backPressed : engine::systemKeys().focusLost) = true;
            s.frames(1);
            EXPECT_FALSE(s.menu->IsOpen()) << name << (i == 0 ? ": Escape" : ": focus loss");
        }
        s.frames(20);
        EXPECT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 0.f) << name;
        const std::string button = std::string(win ? "UIManager/WinScreen" : "UIManager/LoseScreen") + "/BtnPlain";
        s.tap(button);
        bool overlaid = false;
        for (int i = 0; i < 400 && !(overlaid && s.gm->AllowContact() && s.alpha("LoadingCanvas") == 0.f); ++i) {
            s.frames(1);
            const bool overlay = s.alpha("LoadingCanvas") > 0.f;
            overlaid = overlaid || overlay;
            if (overlay) ASSERT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 0.f) << name << ": frame " << i;
        }
        EXPECT_TRUE(overlaid) << name;
        ASSERT_TRUE(s.gm->AllowContact()) << name << ": the next run";
        s.frames(1);
        EXPECT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 1.f) << name << ": back for the next run";
    }
}

// While an ad covers the game the keys do not open the menu; afterwards the game runs at its own
// time scale and the keys work again.
TEST(PauseMenuTest, AnAdOverTheGameKeepsTheMenuShut) {
    PlayScene s(testing_support::makeTempDir("pause-ad"));
    s.settle();
    ASSERT_NE(s.menu, nullptr);
    engine::PlatformServices& services = engine::PlatformServices::install(*s.host);
    // Covers the game directly, so the test needs no advertising service or loaded ad.
    services.coverGame();
    engine::systemKeys().backPressed = true;
    s.frames(1);
    engine::systemKeys().focusLost = true;
    s.frames(1);
    EXPECT_FALSE(s.menu->IsOpen());
    services.uncoverGame();
    s.frames(1);
    EXPECT_FLOAT_EQ(s.host->time().timeScale(), 1.f);
    engine::systemKeys().backPressed = true;
    // This press also shows that the ones made under the ad were not kept: had one opened the menu
    // on uncovering, this one would close it.
    s.frames(1);
    EXPECT_TRUE(s.menu->IsOpen());
}

TEST(PauseMenuTest, SettingsAreStoredAndHoldOnTheNextStart) {
    const std::string data = testing_support::makeTempDir("settings");
    {
        // The inner scope destroys this host before the next one starts on the same folder, as a
        // real restart would.
        PlayScene s(data);
        s.settle();
        EXPECT_EQ(s.text("PauseMenu/Panel/BtnMusic/Text"), "MUSIC: ON");
        // The panel's buttons can be tapped only while the menu is open.
        s.tap("PauseMenu/PauseButton");
        s.tap("PauseMenu/Panel/BtnMusic");
        s.tap("PauseMenu/Panel/BtnVibration");
        EXPECT_EQ(s.text("PauseMenu/Panel/BtnMusic/Text"), "MUSIC: OFF");
        EXPECT_EQ(s.text("PauseMenu/Panel/BtnVibration/Text"), "VIBRATION: OFF");
        EXPECT_FALSE(s.audio().busOn(engine::AudioBus::Music));
        EXPECT_TRUE(s.audio().busOn(engine::AudioBus::Effects));
    }
    PlayScene again(data);
    // Nothing is tapped in this run, so what the checks below find off can come only from the
    // stored settings.
    again.frames(1);
    EXPECT_FALSE(again.audio().busOn(engine::AudioBus::Music)) << "remembered on the next start";
    EXPECT_TRUE(again.audio().busOn(engine::AudioBus::Effects));
    EXPECT_EQ(again.text("PauseMenu/Panel/BtnMusic/Text"), "MUSIC: OFF");
    EXPECT_EQ(again.text("PauseMenu/Panel/BtnSound/Text"), "SOUND: ON");
    EXPECT_FALSE(again.menu->Settings().vibration);

    // Vibration off: a block hit sends no pulse; on again, it does.
    again.settle();
    CarBehavior* car = again.gm->MainCar();
    // The pulse counter does not belong to the host and may already have counted, so the test
    // compares with its value here.
    const int before = engine::haptics::pulseCount();
    // Reports the block hit to the car directly, without having to drive into one.
    car->GateEnter(Korvath::Vehicle::Utils::ObjectType::Block, 0);
    EXPECT_EQ(engine::haptics::pulseCount(), before);
    again.tap("PauseMenu/PauseButton");
    again.tap("PauseMenu/Panel/BtnVibration");
    again.tap("PauseMenu/Panel/BtnResume");
    car->GateEnter(Korvath::Vehicle::Utils::ObjectType::Block, 0);
    EXPECT_EQ(engine::haptics::pulseCount(), before + 1);
}

// M mutes over the two sound switches: they keep their states, and unmuting brings back exactly
// what they say. The menu's switches turned on lift the mute.
TEST(PauseMenuTest, MMutesEverythingOverTheSwitchesAndSaysSo) {
    struct Case {
        const char* name;
        const char* switchOff;  // a switch turned off in the menu first, or nullptr
        bool musicAfter, effectsAfter;
    } cases[] = {
        {"both switches on", nullptr, true, true},
        {"music off", "PauseMenu/Panel/BtnMusic", false, true},
        {"sound off", "PauseMenu/Panel/BtnSound", true, false},
    };
    for (const Case& c : cases) {
        PlayScene s(testing_support::makeTempDir("mute"));
        s.settle();
        if (c.switchOff) {
            s.tap("PauseMenu/PauseButton");
            s.tap(c.switchOff);
            s.tap("PauseMenu/Panel/BtnResume");
        }
        engine::systemKeys().mutePressed = true;
        s.frames(1);
        EXPECT_TRUE(s.audio().muted()) << c.name;
        EXPECT_EQ(s.audio().busOn(engine::AudioBus::Music), c.musicAfter) << c.name << ": the switch is kept";
        EXPECT_EQ(s.audio().busOn(engine::AudioBus::Effects), c.effectsAfter) << c.name;
        EXPECT_EQ(s.text("PauseMenu/Notice/Text"), "SOUND OFF") << c.name;
        EXPECT_GT(s.alpha("PauseMenu/Notice"), 0.9f) << c.name;
        EXPECT_FALSE(s.menu->IsOpen()) << c.name << ": muting does not pause";
        s.frames(100);  // 2 s
        EXPECT_FLOAT_EQ(s.alpha("PauseMenu/Notice"), 0.f) << c.name << ": the notice goes away";
        EXPECT_EQ(s.host->store().getInt("Settings.Muted", -1), 1) << c.name << ": kept";
        engine::systemKeys().mutePressed = true;
        s.frames(1);
        EXPECT_FALSE(s.audio().muted()) << c.name;
        EXPECT_EQ(s.text("PauseMenu/Notice/Text"), "SOUND ON") << c.name;
        EXPECT_EQ(s.audio().busOn(engine::AudioBus::Music), c.musicAfter) << c.name << ": unmuted as the switch says";
        EXPECT_EQ(s.audio().busOn(engine::AudioBus::Effects), c.effectsAfter) << c.name;
        EXPECT_EQ(s.text("PauseMenu/Panel/BtnMusic/Text"), c.musicAfter ? "MUSIC: ON" : "MUSIC: OFF") << c.name;
        EXPECT_EQ(s.host->store().getInt("Settings.Music", 1), c.musicAfter ? 1 : 0) << c.name;
        EXPECT_EQ(s.host->store().getInt("Settings.Effects", 1), c.effectsAfter ? 1 : 0) << c.name;
    }

    PlayScene s(testing_support::makeTempDir("mute-menu"));
    s.settle();
    s.tap("PauseMenu/PauseButton");
    s.tap("PauseMenu/Panel/BtnMusic");
    engine::systemKeys().mutePressed = true;
    s.frames(1);
    ASSERT_TRUE(s.audio().muted());
    s.tap("PauseMenu/Panel/BtnMusic");
    EXPECT_FALSE(s.audio().muted()) << "switching music on lifts the mute";
    EXPECT_TRUE(s.audio().busOn(engine::AudioBus::Music));
    EXPECT_EQ(s.host->store().getInt("Settings.Muted", -1), 0);
}

// A key held down or pressed on every frame must not write the store on every frame: the mute is
// written once the key has rested for a second, and when the scene goes.
TEST(PauseMenuTest, MPressedOnEveryFrameWritesTheStoreOnceItRests) {
    const std::string data = testing_support::makeTempDir("mute-every-frame");
    {
        PlayScene s(data);
        s.settle();
        const int writes = s.host->store().writeCount();
        for (int i = 0; i < 301; ++i) {
            engine::systemKeys().mutePressed = true;
            s.frames(1);
        }
        EXPECT_TRUE(s.audio().muted()) << "an odd number of presses";
        EXPECT_EQ(s.host->store().writeCount(), writes) << "nothing written while the key is pressed";
        s.frames(60);
        EXPECT_EQ(s.host->store().writeCount(), writes + 1) << "one write once it rests";
        EXPECT_EQ(s.host->store().getInt("Settings.Muted", -1), 1);
        engine::systemKeys().mutePressed = true;
        s.frames(1);  // unmuted, and the scene ends before the second has passed
    }
    PlayScene again(data);
    again.frames(1);
    EXPECT_FALSE(again.audio().muted()) << "the last toggle was written as the scene ended";
}

TEST(PauseMenuTest, RestartBuildsTheLevelAgainWithAFreshCar) {
    PlayScene s(testing_support::makeTempDir("restart"));
    s.settle();
    s.touchRoad();
    s.frames(60);
    // The reference turns false when the car is destroyed; a plain pointer would dangle and could
    // not be tested after the restart.
    engine::Ref<CarBehavior> car(s.gm->MainCar());
    // Makes sure the car has left the start, or the check for position 0 below would prove
    // nothing.
    ASSERT_GT(car->node().position().z, 20.f);
    s.tap("PauseMenu/PauseButton");
    s.tap("PauseMenu/Panel/BtnRestart");
    EXPECT_FALSE(s.menu->IsOpen());
    // Three seconds, enough for the old level to go and the new one to be built.
    s.frames(150);
    CarBehavior* fresh = s.gm->MainCar();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(car) << "the old car is gone";
    EXPECT_FLOAT_EQ(fresh->node().position().z, 0.f);
    EXPECT_TRUE(fresh->_ForceStop);
    EXPECT_EQ(s.host->store().getInt("ShowLevel", 1), 1) << "a restart is no level change";
}

// The screen-shake row of the menu: on by default, switched by a tap, kept for the next start;
// off, a block hit leaves the camera still while the flash and the number still show.
TEST(PauseMenuTest, ScreenShakeIsASwitchOfItsOwnKeptForTheNextStart) {
    const std::string data = testing_support::makeTempDir("shake");
    {
        PlayScene s(data);
        s.settle();
        EXPECT_EQ(s.text("PauseMenu/Panel/BtnScreenShake/Text"), "SCREEN SHAKE: ON");
        s.tap("PauseMenu/PauseButton");
        s.tap("PauseMenu/Panel/BtnScreenShake");
        EXPECT_EQ(s.text("PauseMenu/Panel/BtnScreenShake/Text"), "SCREEN SHAKE: OFF");
        EXPECT_EQ(s.host->store().getInt("Settings.ScreenShake", -1), 0);
        EXPECT_TRUE(s.menu->Settings().vibration && s.menu->Settings().music) << "the other switches stay";
    }
    PlayScene again(data);
    again.settle();
    EXPECT_EQ(again.text("PauseMenu/Panel/BtnScreenShake/Text"), "SCREEN SHAKE: OFF");
    CarBehavior* car = again.gm->MainCar();
    ASSERT_NE(car, nullptr);
    car->GateEnter(Korvath::Vehicle::Utils::ObjectType::Block, -30);
    again.frames(2);
    EXPECT_EQ(CameraManager::_Instance->ShakeOffset(), engine::Vec3(0.f));
    EXPECT_GT(again.alpha("HitFlash"), 0.f) << "the flash is not part of the shake";
    ASSERT_NE(HitFeedback::_Instance.get(), nullptr);
    EXPECT_EQ(HitFeedback::_Instance->LiveNumbers(), std::vector<std::string>{"-30"});
    again.tap("PauseMenu/PauseButton");
    again.tap("PauseMenu/Panel/BtnScreenShake");
    again.tap("PauseMenu/Panel/BtnResume");
    car->GateEnter(Korvath::Vehicle::Utils::ObjectType::Block, -30);
    again.frames(2);
    EXPECT_GT(glm::length(CameraManager::_Instance->ShakeOffset()), 0.f);
}

// The HUD's equipment column: one icon per running piece, packed from the top in a fixed order,
// its ring draining with the time left; a piece that runs out leaves and the next moves up.
TEST(EquipmentHudTest, OneIconPerRunningPieceWithADrainingRing) {
    using Korvath::Vehicle::Utils::ObjectType;
    PlayScene s(testing_support::makeTempDir("equipment-hud"));
    s.settle();
    auto* hud = s.host->findFirst<EquipmentHud>();
    ASSERT_NE(hud, nullptr);
    s.frames(1);
    EXPECT_EQ(s.alpha("EquipmentHud/Saws"), 0.f) << "nothing running, nothing shown";
    CarBehavior* car = s.gm->MainCar();
    car->GateComplete(ObjectType::Saw, 0);
    s.frames(250);  // 5 s
    car->GateComplete(ObjectType::HeadAmour, 0);
    s.frames(1);
    EXPECT_EQ(s.alpha("EquipmentHud/Armour"), 1.f);
    EXPECT_EQ(s.alpha("EquipmentHud/Saws"), 1.f);
    EXPECT_EQ(s.alpha("EquipmentHud/Launcher"), 0.f);
    EXPECT_NEAR(hud->Rings()[0], 1.f, 0.01f) << "armour just picked up";
    EXPECT_NEAR(hud->Rings()[2], 0.5f, 0.01f) << "the saws half gone";
    const engine::Rect armour = s.rectOf("EquipmentHud/Armour"), saws = s.rectOf("EquipmentHud/Saws");
    EXPECT_LT(armour.y, saws.y) << "armour comes first";
    s.frames(251);  // the saws run out
    EXPECT_EQ(s.alpha("EquipmentHud/Saws"), 0.f);
    car->GateComplete(ObjectType::GrenateLauncher, 0);
    s.frames(1);
    EXPECT_FLOAT_EQ(s.rectOf("EquipmentHud/Launcher").y, saws.y) << "the launcher takes the free place";
    EXPECT_NE(s.at("EquipmentHud/Armour/Ring")->getComponent<engine::Image>()->colour(),
              s.at("EquipmentHud/Launcher/Ring")->getComponent<engine::Image>()->colour());
    s.frames(200);  // armour: under 3 s left, its ring turns red
    EXPECT_EQ(s.at("EquipmentHud/Armour/Ring")->getComponent<engine::Image>()->colour().r, 0.9f);
}

// Resuming gives back the time scale the menu found (a slowed game stays slowed), the pause
// button stays hidden for as long as the menu is open, and a menu that goes with its scene
// while open does not leave the game frozen.
TEST(PauseMenuTest, TheMenuGivesBackTheTimeScaleItFoundAndHidesItsButtonMeanwhile) {
    PlayScene s(testing_support::makeTempDir("pause-scale"));
    s.settle();
    s.frames(1);
    ASSERT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 1.f);
    s.host->time().setTimeScale(0.5f);
    s.tap("PauseMenu/PauseButton");
    ASSERT_TRUE(s.menu->IsOpen());
    EXPECT_FLOAT_EQ(s.host->time().timeScale(), 0.f);
    s.frames(20);
    EXPECT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 0.f) << "no pause button over the open menu";
    s.tap("PauseMenu/Panel/BtnResume");
    ASSERT_FALSE(s.menu->IsOpen());
    EXPECT_FLOAT_EQ(s.host->time().timeScale(), 0.5f);
    s.frames(1);
    EXPECT_FLOAT_EQ(s.alpha("PauseMenu/PauseButton"), 1.f);

    s.host->time().setTimeScale(1.f);
    engine::systemKeys().backPressed = true;
    s.frames(1);
    ASSERT_TRUE(s.menu->IsOpen());
    s.host->destroy(&s.menu->object());
    s.frames(1);
    EXPECT_FLOAT_EQ(s.host->time().timeScale(), 1.f) << "the game runs on without its menu";
    EXPECT_FALSE(s.audio().paused());
}

TEST(PlayGuideTest, TheHintWaitsForTheFirstTouchAndTheBarFollowsTheCar) {
    PlayScene s(testing_support::makeTempDir("guide"));
    auto* hint = s.host->findFirst<StartHint>();
    auto* progress = s.host->findFirst<LevelProgress>();
    auto* banner = s.host->findFirst<LevelUpBanner>();
    ASSERT_TRUE(hint && progress && banner);
    s.frames(1);
    EXPECT_FALSE(hint->Showing()) << "not while the level is being built";
    s.settle();
    s.frames(1);
    EXPECT_TRUE(hint->Showing());
    EXPECT_FLOAT_EQ(s.alpha("PlayGuide/StartHint"), 1.f);
    // The hand's position is compared with itself ten frames later, which proves movement without
    // fixing its path.
    const float x0 = s.at("PlayGuide/StartHint/Hand")->node().localPosition().x;
    s.frames(10);
    EXPECT_NE(s.at("PlayGuide/StartHint/Hand")->node().localPosition().x, x0) << "the hand moves";
    EXPECT_FLOAT_EQ(progress->Progress(), 0.f);

    s.touchRoad();
    EXPECT_FALSE(hint->Showing());
    EXPECT_FLOAT_EQ(s.alpha("PlayGuide/StartHint"), 0.f);
    // Four seconds of driving put the car between start and finish; the wide limits leave room for
    // changes of speed or road length.
    s.frames(200);
    CarBehavior* car = s.gm->MainCar();
    EXPECT_GT(progress->Progress(), 0.05f);
    EXPECT_LT(progress->Progress(), 0.9f);
    // Far beyond the end of the road, where the progress has to stop at 1.
    car->node().setPosition({0, 0, 1e5f});
    s.frames(1);
    EXPECT_FLOAT_EQ(progress->Progress(), 1.f);
    car->node().setPosition({0, 0, 200});

    // A full experience bar: the banner comes and goes.
    EXPECT_FALSE(banner->Showing());
    // Just short of a full bar, so that the one gear gate below fills it.
    car->_Exp = 99.f;
    car->GateComplete(Korvath::Vehicle::Utils::ObjectType::Gear, 5.f);
    s.frames(1);
    EXPECT_TRUE(banner->Showing());
    // Car levels count from 0 but the banner counts from 1, so reaching level 1 reads CAR 2.
    EXPECT_EQ(s.text("PlayGuide/LevelUpBanner/Text"), "LEVEL UP!  CAR 2");
    s.frames(100);
    EXPECT_FALSE(banner->Showing());
    EXPECT_FLOAT_EQ(s.alpha("PlayGuide/LevelUpBanner"), 0.f);

    // A new run that starts with a higher car is no level-up.
    s.gm->_StartCar = 2;
    s.gm->TryAgain();
    // Looks at every frame, because a banner shown by mistake would be gone again within 2 s and a
    // single check at the end could miss it.
    for (int i = 0; i < 30; ++i) {
        s.frames(1);
        EXPECT_FALSE(banner->Showing()) << "frame " << i;
    }
    ASSERT_NE(s.gm->MainCar(), nullptr);
    // Confirms that the run did start with the higher car, without which the absence of a banner
    // would mean nothing.
    EXPECT_EQ(s.gm->MainCar()->CurrentLevel(), 2);
}

// The car's hit-point bar is on the car at the start of every level, from the first frame the
// overlay has gone until the first touch, whether the last run ended far down the road or not.
TEST(HpBarTest, TheBarIsOnTheCarAtTheStartOfEveryLevel) {
    PlayScene s(testing_support::makeTempDir("hp-bar"));
    engine::SceneObject* bar = s.at("HpBar");
    ASSERT_NE(bar, nullptr);
    for (const char* change : {"first level", "next level", "try again"}) {
        engine::Ref<CarBehavior> last(s.gm->MainCar());
        if (std::string(change) == "next level") s.gm->NextLevel();
        if (std::string(change) == "try again") s.gm->TryAgain();
        for (int i = 0; i < 300 && !(s.gm->AllowContact() && s.gm->MainCar() && !last); ++i) s.frames(1);
        ASSERT_TRUE(s.gm->AllowContact()) << change;
        CarBehavior* car = s.gm->MainCar();
        for (int i = 0; i < 20; ++i) {
            const engine::Vec3 d = bar->node().position() - car->_ExpPoint->position();
            ASSERT_LT(glm::length(d), 0.05f) << change << ", frame " << i << " of the level start";
            s.frames(1);
        }
        EXPECT_TRUE(bar->activeInHierarchy()) << change;
        // Drive far down the road, so that the next level starts a long way from here.
        s.touchRoad();
        car->node().setPosition(engine::Vec3(0, 0, 900));
        s.frames(50);
    }
}
