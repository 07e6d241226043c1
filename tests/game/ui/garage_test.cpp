// Coins and the garage on the shipped play scene, in the order a player meets them: zombies thrown
// by the car, a won level, a restart of the game on the same saved data, a damaged save, a
// purchase in the garage, and the back key there. Taps go through the UI system at the buttons'
// own places, keys through the platform's system keys.
#include <gtest/gtest.h>

#include <memory>

#include "engine/log/log.h"
#include "engine/media/input.h"
#include "engine/media/render.h"
#include "engine/media/ui.h"
#include "engine/storage/store.h"
#include "game/levels/GamePlayManager.h"
#include "game/ui/CoinCounter.h"
#include "game/ui/Garage.h"
#include "game/ui/PauseMenu.h"
#include "game/vehicle/CarBehavior.h"
#include "game/vehicle/CarPaint.h"
#include "support/game_host.h"

namespace {

struct Game {
    explicit Game(const std::string& data, std::function<void(engine::Store&)> saved = {}) {
        testing_support::registerEverythingOnce();
        if (saved) {
            engine::Store store(data);
            saved(store);
        }
        host = std::make_unique<engine::Host>(engine::HostOptions{"", data});
        host->addSystem<engine::PhysicsSystem>();
        engine::installMedia(*host);
        engine::pointer() = engine::PointerState{};
        engine::systemKeys() = engine::SystemKeys{};
        EXPECT_TRUE(host->loadScene("2.GamePlayScene"));
        gm = GamePlayManager::_Instance.get();
        garage = Garage::_Instance.get();
        menu = host->findFirst<PauseMenu>();
        counter = host->findFirst<CoinCounter>();
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) host->runFrame(0.02f);
    }
    // Runs frames until `done` holds or `seconds` of game time pass; true when it holds.
    template <class F>
    bool until(F done, double seconds) {
        const double end = host->time().time() + seconds;
        while (!done() && host->time().time() < end) frames(1);
        return done();
    }
    void settle() { ASSERT_TRUE(until([&] { return gm->AllowContact(); }, 3.0)); }
    void touchRoad() {
        engine::pointerDown(360, 900);
        frames(1);
        engine::pointerUp(360, 900);
        frames(1);
    }
    void back() {
        engine::systemKeys().backPressed = true;
        frames(1);
    }
    engine::SceneObject* at(const std::string& path) const { return testing_support::objectAt(*host, path); }
    // A finger down on the middle of the button at `path`, up a frame later.
    void tap(const std::string& path) {
        engine::SceneObject* o = at(path);
        ASSERT_NE(o, nullptr) << path;
        const engine::Vec2 c = o->getComponent<engine::UiRect>()->screenRect().centre();
        engine::Button* target = host->system<engine::UiSystem>()->buttonAt(c.x, c.y);
        ASSERT_TRUE(target && &target->object() == o) << path << " is not the button there";
        engine::pointerDown(c.x, c.y);
        frames(1);
        engine::pointerUp(c.x, c.y);
        frames(1);
    }
    std::string text(const std::string& path) const { return at(path)->getComponent<engine::TextLabel>()->text(); }
    float alpha(const std::string& path) const { return at(path)->getComponent<engine::Group>()->alpha(); }
    bool winShown() const { return alpha("UIManager/WinScreen") > 0.f; }
    // The colour the car's chassis is drawn in.
    engine::Colour chassis() const {
        CarBehavior* car = gm->MainCar();
        return car->node().find("Model/Body/Chassis")->object().getComponent<engine::MeshRenderer>()->material().colour;
    }
    int saved(const char* key) const { return engine::Store(data()).getInt(key, -1); }
    std::string data() const { return host->store().path().substr(0, host->store().path().rfind('/')); }

    std::unique_ptr<engine::Host> host;
    GamePlayManager* gm = nullptr;
    Garage* garage = nullptr;
    PauseMenu* menu = nullptr;
    CoinCounter* counter = nullptr;
};

// Drives level 1 (no crowds) to its win, then level 2 through its crowds, the car going straight.
void winLevelOne(Game& g) {
    g.settle();
    g.touchRoad();
    ASSERT_TRUE(g.until([&] { return g.alpha("UIManager/WinScreen") == 1.f; }, 40.0)) << "level 1 is won";
}

}  // namespace

TEST(CoinTest, TheCarsThrowsPayACoinEachThatFliesIntoTheCounterAndEveryWinPaysItsBonusOnce) {
    Game g(testing_support::makeTempDir("coins"));
    ASSERT_NE(g.garage, nullptr);
    ASSERT_NE(g.counter, nullptr);
    winLevelOne(g);
    EXPECT_EQ(g.garage->Coins(), 20) << "level 1 has no crowd: the win bonus only";
    EXPECT_EQ(g.text("UIManager/WinScreen/Coins"), "+20 COINS   TOTAL 20");
    EXPECT_EQ(g.saved("Coins"), 20) << "banked with the win";
    // The final gate shows the win screen once per car collider that enters it.
    g.gm->MainCar()->DoWin();
    g.frames(5);
    EXPECT_EQ(g.garage->Coins(), 20) << "one bonus per level";

    g.tap("UIManager/WinScreen/BtnPlain");
    ASSERT_TRUE(g.until([&] { return g.gm->_ShowLevel == 2; }, 3.0));
    g.frames(30);  // the route is built and the overlay gone
    g.settle();
    EXPECT_EQ(g.garage->RunCoins(), 0) << "the next level counts from 0";
    g.touchRoad();
    // Level 2's crowds: each zombie the car throws pays one coin, which flies to the counter.
    int flying = 0;
    ASSERT_TRUE(g.until(
        [&] {
            flying = std::max(flying, g.counter->InFlight());
            return g.garage->RunCoins() >= 5;
        },
        30.0));
    EXPECT_GT(flying, 0) << "a coin was seen in the air";
    EXPECT_EQ(g.saved("Coins"), 20) << "no write per throw during play";
    g.frames(40);  // every coin has landed
    EXPECT_EQ(g.counter->Shown(), g.garage->Coins());
    EXPECT_EQ(g.text("CoinHud/Counter/Text"), std::to_string(g.garage->Coins()));

    // Twelve throws at once: every one pays, while the effects stay capped at eleven.
    const int before = g.garage->Coins(), effects = g.gm->_CoinFxCount;
    for (int i = 0; i < 12; ++i) g.gm->CreateCoin(g.gm->MainCar()->node().position());
    EXPECT_EQ(g.garage->Coins(), before + 12);
    EXPECT_EQ(g.gm->_CoinFxCount, std::max(effects, 11));
    g.frames(1);
    EXPECT_LT(g.counter->Shown(), g.garage->Coins()) << "a coin counts on the HUD when it lands";
    g.frames(40);
    EXPECT_EQ(g.counter->Shown(), g.garage->Coins());

    // Losing keeps the run's coins: they are banked with the lose screen.
    g.gm->MainCar()->GateEnter(Korvath::Vehicle::Utils::ObjectType::Block, 10000.f);
    ASSERT_TRUE(g.until([&] { return g.alpha("UIManager/LoseScreen") > 0.f; }, 3.0));
    EXPECT_EQ(g.saved("Coins"), g.garage->Coins());
}

TEST(CoinTest, ThePurseAndThePaintAreReadBackWhenTheGameStartsAgain) {
    const std::string data = testing_support::makeTempDir("coins-reload");
    {
        Game g(data, [](engine::Store& s) {
            s.setInt("Coins", 70);
        });
        winLevelOne(g);
        ASSERT_EQ(g.garage->Coins(), 90);
        EXPECT_TRUE(g.garage->Choose(1));  // ARCTIC, 60
        g.tap("UIManager/WinScreen/BtnPlain");
        ASSERT_TRUE(g.until([&] { return g.gm->_ShowLevel == 2; }, 3.0));
    }
    Game g(data);
    EXPECT_EQ(g.garage->Coins(), 30);
    EXPECT_EQ(g.garage->Paint(), 1);
    EXPECT_TRUE(g.garage->Owns(1));
    EXPECT_EQ(g.gm->_ShowLevel, 2);
    g.settle();
    EXPECT_EQ(g.chassis(), g.garage->_PaintJobs[1].body) << "the new car wears the saved paint";
}

TEST(CoinTest, ADamagedSaveReadsAsNoCoinsAndTheFactoryPaintWithAWarning) {
    struct Case {
        const char* what;
        std::function<void(engine::Store&)> saved;
        int coins, paint;
        const char* warning;  // null: none
    } cases[] = {
        {"a new player", {}, 0, 0, nullptr},
        {"a negative total", [](engine::Store& s) { s.setInt("Coins", -40); }, 0, 0, "saved coin total -40 is below 0"},
        {"a purse lost beside a level counter", [](engine::Store& s) { s.setInt("ShowLevel", 6); }, 0, 0,
         "no coin total is saved"},
        {"a paint not owned", [](engine::Store& s) { s.setInt("Coins", 5), s.setInt("Paint", 3); }, 5, 0,
         "saved paint job 3 is not one the player owns"},
        {"a paint past the catalogue", [](engine::Store& s) { s.setInt("PaintsOwned", -1), s.setInt("Paint", 99); }, 0, 0,
         "saved paint job 99"},
        {"a paint owned", [](engine::Store& s) { s.setInt("PaintsOwned", 0b101), s.setInt("Paint", 2); }, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        Game g(testing_support::makeTempDir("coins-bad"), c.saved);
        EXPECT_EQ(g.garage->Coins(), c.coins);
        EXPECT_EQ(g.garage->Paint(), c.paint);
        EXPECT_TRUE(g.garage->Owns(0)) << "the factory paint is always there";
        if (c.warning) EXPECT_TRUE(log.contains(c.warning));
        else EXPECT_TRUE(log.texts(engine::LogLevel::Warning).empty());
        EXPECT_TRUE(log.errors().empty());
    }
}

TEST(GarageTest, ThePauseMenusGarageSellsAPaintJobThePurseCanPayAndTheBackKeyClosesOnlyTheGarage) {
    Game g(testing_support::makeTempDir("garage"), [](engine::Store& s) { s.setInt("Coins", 100); });
    g.settle();
    const engine::Colour factory = g.chassis();
    g.back();
    ASSERT_TRUE(g.menu->IsOpen());
    g.tap("PauseMenu/Panel/BtnGarage");
    ASSERT_TRUE(g.garage->IsOpen());
    EXPECT_FLOAT_EQ(g.alpha("Garage/Panel"), 1.f);
    EXPECT_EQ(g.text("Garage/Panel/Purse/Text"), "100");
    EXPECT_EQ(g.text("Garage/Panel/Grid/Tile3/State"), "120 COINS");

    g.tap("Garage/Panel/Grid/Tile3");  // OCEAN, 120
    EXPECT_EQ(g.garage->Coins(), 100) << "too dear";
    EXPECT_FALSE(g.garage->Owns(3));
    EXPECT_EQ(g.text("Garage/Panel/Notice"), "NEED 20 MORE COINS");

    g.tap("Garage/Panel/Grid/Tile1");  // ARCTIC, 60
    EXPECT_EQ(g.garage->Coins(), 40);
    EXPECT_TRUE(g.garage->Owns(1));
    EXPECT_EQ(g.garage->Paint(), 1);
    EXPECT_EQ(g.text("Garage/Panel/Grid/Tile1/State"), "ON THE CAR");
    EXPECT_EQ(g.text("Garage/Panel/Purse/Text"), "40");
    EXPECT_EQ(g.saved("Coins"), 40) << "a purchase is written at once";
    EXPECT_EQ(g.saved("PaintsOwned"), 0b11);
    EXPECT_EQ(g.saved("Paint"), 1);
    EXPECT_EQ(g.chassis(), g.garage->_PaintJobs[1].body) << "the waiting car is repainted";

    g.tap("Garage/Panel/Grid/Tile0");  // back to the factory paint, owned: free
    EXPECT_EQ(g.garage->Coins(), 40);
    EXPECT_EQ(g.chassis(), factory);
    EXPECT_EQ(g.saved("Paint"), 0);

    g.back();
    EXPECT_FALSE(g.garage->IsOpen());
    EXPECT_TRUE(g.menu->IsOpen()) << "the key closed the garage and went no further";
    g.back();
    EXPECT_FALSE(g.menu->IsOpen());
}

TEST(GarageTest, TheWinScreensGarageClosesBackToTheWinScreen) {
    Game g(testing_support::makeTempDir("garage-win"));
    winLevelOne(g);
    g.tap("UIManager/WinScreen/BtnGarage");
    ASSERT_TRUE(g.garage->IsOpen());
    g.tap("Garage/Panel/Grid/Tile1");
    EXPECT_EQ(g.text("Garage/Panel/Notice"), "NEED 40 MORE COINS");
    g.back();
    EXPECT_FALSE(g.garage->IsOpen());
    EXPECT_FALSE(g.menu->IsOpen()) << "no pause menu over the win screen";
    EXPECT_TRUE(g.winShown());
    g.tap("UIManager/WinScreen/BtnPlain");
    EXPECT_TRUE(g.until([&] { return g.gm->_ShowLevel == 2; }, 3.0)) << "and the win screen still works";
}
