/*
 * Drives the gameplay director through its HUD, car upgrades, coins, drone, backgrounds and level
 * changes, and reads the results from the scene and the store. Patches, templates and the saved
 * counter must be in place before the scene is built, because the director reads them while it
 * starts. Settling then runs 0.6 s more, until the first car is placed. Upgrades and level changes
 * replace the car, so tests fetch MainCar() again afterwards, and several run one more fixed step
 * before they count objects, so that destroyed ones are gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/random.h"
#include "game/vehicle/CameraManager.h"
#include "game/weapons/DroneController.h"
#include "game/levels/director_fixture.h"

using namespace director_test;

// Hit points are shown rounded up, so 12.2 reads 13, while the bar uses the exact value: 12.2 /
// 150. The maximum is 125 plus the bonus and keeps its fraction, as in 125 + 37.5 = 162.5.
// Experience fills its bar out of 100.
TEST_F(DirectorTest, SetInfoWritesTheHudTextAndBothBars) {
    struct Case {
        float hp, exp, bonus;
        const char* text;
    } cases[] = {{12.2f, 40.f, 25.f, "CurrentHp: 13\nMaxHp: 150"},
                 {125.f, 0.f, 0.f, "CurrentHp: 125\nMaxHp: 125"},
                 {12.f, 100.f, 50.f, "CurrentHp: 12\nMaxHp: 175"},
                 {0.f, 5.f, 37.5f, "CurrentHp: 0\nMaxHp: 162.5"}};
    directorPatch = {{"_InitCar", false}};
    build();
    for (const Case& c : cases) {
        gm->SetInfo(c.hp, c.exp, 2, c.bonus);
        EXPECT_EQ(text("TxtHp"), c.text);
        EXPECT_FLOAT_EQ(fill("HpBar"), c.hp / (125.f + c.bonus)) << c.text;
        EXPECT_FLOAT_EQ(fill("ExpBar"), c.exp / 100.f) << c.text;
    }
}

// The HP bar is drawn only together with the experience bar; missing pieces are skipped.
TEST_F(DirectorTest, SetInfoWithoutTheExperienceBarLeavesTheHpBarAlone) {
    // In a JSON merge patch null removes the key, so these two fields are left unset in the scene
    // and not set to something empty.
    directorPatch = {{"_InitCar", false}, {"_ImgFillExp", nullptr}, {"_TxtHp", nullptr}};
    build();
    gm->SetInfo(50.f, 10.f, 0, 0.f);
    // With both bars present this would be 50 / 125 = 0.4. A fill of 1 shows that the HP bar was
    // not touched.
    EXPECT_FLOAT_EQ(fill("HpBar"), 1.f);
    EXPECT_EQ(text("TxtHp"), "");
}

// One call covers 5 times the fixed step as a fraction of the way: 5 * 0.02 = 0.1. From the origin
// toward (10, 0, -20) that gives x = 1 and z = -2.
TEST_F(DirectorTest, TheHpBarGlidesFiveTimesTheFixedStepTowardThePoint) {
    directorPatch = {{"_InitCar", false}};
    build();
    engine::Node& bar = g.host.find("HUD")->node().find("HpBar")->object().node();
    bar.setPosition({0, 0, 0});
    gm->UpdateHpPosition({10, 0, -20});  // fixed step 0.02: a tenth of the way
    EXPECT_NEAR(bar.position().x, 1.f, 1e-5f);
    EXPECT_NEAR(bar.position().z, -2.f, 1e-5f);
}

// An upgrade puts the next model where the old one drove, with its hit points and equipment.
TEST_F(DirectorTest, UpgradeToLevelOneCarriesTheCarOver) {
    buildAndSettle();
    CarBehavior* old = gm->MainCar();
    ASSERT_NE(old, nullptr);
    old->_Hp = 40.f;
    old->_EquipmentsInfo._Saw = true;
    const engine::Quat turn = engine::angleAxis(12.f, {0, 1, 0});
    old->node().setPositionAndRotation({3, 0, 250}, turn);
    engine::SceneObject* zone = g.host.createObject("Zone");
    zone->setTag("WarningZone");
    engine::TriggerEvent inZone;
    inZone.otherObject = zone;
    const float cap = g.host.time().maximumDeltaTime();
    // The old car enters the zone and is replaced before it can leave. The cap on the frame time
    // was read beforehand, so the exit sent to the new car can be checked against the value from
    // before the zone.
    old->onTriggerEnter(inZone);
    gm->DoUpgrade(1);
    CarBehavior* car = gm->MainCar();
    ASSERT_NE(car, old);
    EXPECT_EQ(car->CurrentLevel(), 1);
    EXPECT_EQ(car->node().position(), engine::Vec3(3, 0, 250));
    EXPECT_LT(engine::angleBetween(car->node().rotation(), turn), 0.01f);
    EXPECT_TRUE(car->EquipInfo()._Saw);
    EXPECT_FLOAT_EQ(car->Hp(), 65.f);  // 40 carried over plus the level-1 bonus of 25
    EXPECT_FLOAT_EQ(car->_BonusHp, 25.f);
    EXPECT_TRUE(car->_LevelUpFx->isPlaying());
    // The car templates are written with _ForceStop set to true, so false here means that the
    // upgrade itself set the new car going.
    EXPECT_FALSE(car->_ForceStop);
    EXPECT_EQ(car->_Guildance.get(), &g.host.find("MoveGuide")->node());
    car->onTriggerExit(inZone);
    EXPECT_FLOAT_EQ(g.host.time().maximumDeltaTime(), cap) << "the new car leaves the zone the old one entered";
    g.host.runFixedSteps(1);
    EXPECT_EQ(countObjects("Car1"), 0);
    EXPECT_EQ(countObjects("Car2"), 1);
}

// The third model gets twice the bonus (50) on top of the hit points the second one had.
TEST_F(DirectorTest, UpgradeToLevelTwoAddsTwiceTheBonus) {
    buildAndSettle();
    gm->DoUpgrade(1);
    CarBehavior* second = gm->MainCar();
    ASSERT_NE(second, nullptr);
    // The first upgrade gave a bonus of 25. The second replaces it with 50 and does not add to it,
    // and the current hit points grow by the full 50: 70 + 50 = 120.
    second->_Hp = 70.f;
    gm->DoUpgrade(2);
    CarBehavior* car = gm->MainCar();
    ASSERT_NE(car, second);
    EXPECT_EQ(car->CurrentLevel(), 2);
    EXPECT_FLOAT_EQ(car->_BonusHp, 50.f);
    EXPECT_FLOAT_EQ(car->Hp(), 120.f);
    EXPECT_TRUE(car->_LevelUpFx->isPlaying());
    EXPECT_FALSE(car->_ForceStop);
    g.host.runFixedSteps(1);
    EXPECT_EQ(countObjects("Car2"), 0);
    EXPECT_EQ(countObjects("Car3"), 1);
}

// Level zero carries nothing over. Hit points, equipment and position are all changed on the old
// car first, so a value that leaked through would differ from 125, the default equipment or the
// origin.
TEST_F(DirectorTest, UpgradeToLevelZeroStartsAFreshCarAtTheOrigin) {
    buildAndSettle();
    CarBehavior* old = gm->MainCar();
    old->_Hp = 40.f;
    old->_EquipmentsInfo._HeadAmour = true;
    old->node().setPosition({-4, 0, 600});
    gm->DoUpgrade(0);
    CarBehavior* car = gm->MainCar();
    ASSERT_NE(car, old);
    EXPECT_EQ(car->node().position(), engine::Vec3(0.f));
    EXPECT_FLOAT_EQ(car->Hp(), 125.f);
    EXPECT_EQ(car->EquipInfo(), EquipmentsInfo());
    EXPECT_FALSE(car->_ForceStop);
    EXPECT_FALSE(car->_LevelUpFx->isPlaying());
}

TEST_F(DirectorTest, UpgradeAboveTheTopLevelChangesNothing) {
    buildAndSettle();
    CarBehavior* car = gm->MainCar();
    // There are three models, levels 0 to 2, so 3 is the first level without one. The call has to
    // leave the current car alive and in place.
    gm->DoUpgrade(3);
    g.host.runFixedSteps(1);
    EXPECT_EQ(gm->MainCar(), car);
    EXPECT_EQ(countObjects("Car1"), 1);
}

TEST_F(DirectorTest, TwelveCoinsAtOnceGiveEleven) {
    g.writeContent("Effects/Coin.json", R"({"name": "Coin"})");
    directorPatch = {{"_CoinFx", "Effects/Coin"}, {"_InitCar", false}};
    build();
    // The limit applies to coins alive at the same time: eleven calls succeed and the twelfth is
    // dropped while the count stands at 11. Once the coins have expired the count is back at 0 and
    // a new one is accepted.
    for (int i = 0; i < 12; ++i) gm->CreateCoin({float(i), 1, 0});
    EXPECT_EQ(countObjects("Coin"), 11);
    EXPECT_EQ(gm->_CoinFxCount, 11);
    run(0.9f);
    g.host.runFixedSteps(1);
    EXPECT_EQ(countObjects("Coin"), 0);
    EXPECT_EQ(gm->_CoinFxCount, 0);
    gm->CreateCoin({0, 0, 0});
    EXPECT_EQ(gm->_CoinFxCount, 1);
}

TEST_F(DirectorTest, TheDroneIsCreatedOnceNearTheCarAndCallsBackWhenDone) {
    g.writeContent("Weapons/Drone.json", R"({"name": "Drone", "components": [{"type": "DroneController"}]})");
    directorPatch = {{"_CombatDronePrefab", "Weapons/Drone"}};
    buildAndSettle();
    gm->MainCar()->node().setPosition({2, 0, 100});
    int calls = 0;
    gm->CallDrone(Callback::of([&] { ++calls; }), 1.f);
    gm->CallDrone(Callback::of([&] { calls += 10; }), 1.f);  // replaces the first callback
    EXPECT_EQ(countObjects("Drone"), 1);
    ASSERT_TRUE(gm->_CurrentDrone);
    // Drone mount at (0, 3, -2) on the car, plus the offset (-40, 10, 0).
    EXPECT_EQ(gm->_CurrentDrone->node().position(), engine::Vec3(-38, 13, 98));
    run(1.05f);
    // The sum tells the outcomes apart: 10 means that only the second callback ran, once. 1 would
    // be the first one alone and 11 both.
    EXPECT_EQ(calls, 10);
}

TEST_F(DirectorTest, LevelOneShowsTheSecondBackground) {
    buildAndSettle();
    EXPECT_EQ(countObjects("Bg1"), 1);
    EXPECT_EQ(countObjects("Bg0") + countObjects("Bg2"), 0);
    // Another level shows exactly one background, chosen at random.
    engine::random::seed(7);
    // Any level other than 1 takes the random choice. Ten draws in a row check that the background
    // shown before is switched off each time, since only active objects are counted.
    gm->_CurrentLevel = 4;
    for (int i = 0; i < 10; ++i) {
        gm->RandomBackGround();
        EXPECT_EQ(countObjects("Bg0") + countObjects("Bg1") + countObjects("Bg2"), 1);
        EXPECT_TRUE(gm->_CurrentBackGround->activeSelf());
    }
}

TEST_F(DirectorTest, OneBackgroundAloneServesLevelOne) {
    // Level one normally takes the entry at index 1, which a list of one does not have, so the
    // only entry has to serve.
    directorPatch = {{"_ListBackGround", {"Bg0"}}};
    buildAndSettle();
    EXPECT_EQ(countObjects("Bg0"), 1);
}

// Past the last catalogue entry the level wraps to 1 while the shown counter keeps counting.
TEST_F(DirectorTest, NextLevelWrapsTheCatalogueAndSavesTheCounter) {
    // The catalogue has ten levels, so a saved counter of 10 starts the game on its last one.
    g.host.store().setInt("ShowLevel", 10);
    buildAndSettle();
    ASSERT_EQ(gm->_CurrentLevel, 10);
    gm->MainCar()->node().setPosition({0, 0, 500});
    gm->NextLevel();
    EXPECT_EQ(gm->_CurrentLevel, 1);
    EXPECT_EQ(gm->_ShowLevel, 11);
    EXPECT_EQ(g.host.store().getInt("ShowLevel", 0), 11);
    g.host.runFixedSteps(1);
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(gm->MainCar(), nullptr);
    run(0.7f);
    EXPECT_EQ(text("TxtLv"), "Level 11");
    // World z of each block. Start is at 0, the first road block at 100, and the end follows 100
    // units per count of that block: B1 has count 1, so 200. The z values in the templates, 40, 12
    // and -30, do not show up.
    const std::vector<std::pair<std::string, float>> level1 = {{"Start", 0.f}, {"B1", 100.f}, {"End", 200.f}};
    EXPECT_EQ(blocks(), level1);
    ASSERT_NE(gm->MainCar(), nullptr);
    EXPECT_EQ(gm->MainCar()->node().position(), engine::Vec3(0.f));  // a first placement again
    EXPECT_TRUE(gm->AllowContact());
}

// The level before the last goes on to the last one; only after the last does it wrap.
TEST_F(DirectorTest, TheLastLevelIsPlayedBeforeTheCatalogueWraps) {
    g.host.store().setInt("ShowLevel", 9);
    buildAndSettle();
    ASSERT_EQ(gm->_CurrentLevel, 9);
    gm->NextLevel();
    EXPECT_EQ(gm->_CurrentLevel, 10);
    gm->NextLevel();
    EXPECT_EQ(gm->_CurrentLevel, 1);
}

// Adding 1 to the largest 32-bit value would overflow, which is undefined for signed integers. The
// counter has to hold its value in memory, in the store and on the HUD.
TEST_F(DirectorTest, ACounterAtTheTopOfItsRangeStaysThereInsteadOfTurningNegative) {
    g.host.store().setInt("ShowLevel", std::numeric_limits<int32_t>::max());
    buildAndSettle();
    gm->NextLevel();
    EXPECT_EQ(gm->_ShowLevel, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(g.host.store().getInt("ShowLevel", 0), std::numeric_limits<int32_t>::max());
    run(0.7f);
    EXPECT_EQ(text("TxtLv"), "Level 2147483647");
}

// Car numbers no car can have are refused on load, naming the file and the field; the car keeps
// its defaults and drives.
TEST_F(DirectorTest, ACarTemplateWithImpossibleNumbersKeepsItsDefaults) {
    Json car = Json::parse(carJson(0));
    car["components"][0]["_MoveSpeed"] = 1e300;
    car["components"][0]["_CurrentLevel"] = 1e300;
    // Unlike 1e300, this number fits a float, so it has to be refused by a range check and not
    // because it cannot be represented.
    car["components"][0]["_TurnSpeed"] = -1e6;
    car["components"][0]["_ForceStop"] = false;
    g.writeContent("Cars/Car1.json", car.dump());
    engine::LogCapture log;
    buildAndSettle();
    CarBehavior* c = gm->MainCar();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CurrentLevel(), 0);
    // Compared with a freshly constructed car and not with a literal, so the test still holds when
    // the defaults are tuned.
    EXPECT_EQ(c->_MoveSpeed, CarBehavior()._MoveSpeed);
    EXPECT_EQ(c->_TurnSpeed, CarBehavior()._TurnSpeed);
    for (const char* field : {"_MoveSpeed", "_CurrentLevel", "_TurnSpeed"}) {
        bool named = false;
        // File and field must appear in the same message. Each of the three fields needs such an
        // error of its own, so stopping at the first bad number would fail.
        for (auto& e : log.errors()) named = named || (e.find("Cars/Car1.json") != std::string::npos && e.find(field) != std::string::npos);
        EXPECT_TRUE(named) << field;
    }
    run(1.f);
    EXPECT_TRUE(std::isfinite(c->node().position().z));
}

TEST_F(DirectorTest, TryAgainRebuildsTheSameLevelWithoutSaving) {
    g.host.store().setInt("ShowLevel", 3);
    buildAndSettle();
    gm->_ShowLevel = 8;  // a write of the counter would now show up as 8
    gm->TryAgain();
    run(0.5f);
    EXPECT_EQ(gm->_CurrentLevel, 3);
    EXPECT_EQ(g.host.store().getInt("ShowLevel", 0), 3);
    // Level 3 drives block 3, whose count is 3, so the end block is at 100 + 3 * 100 = 400.
    const std::vector<std::pair<std::string, float>> level3 = {{"Start", 0.f}, {"B3", 100.f}, {"End", 400.f}};
    EXPECT_EQ(blocks(), level3);
    EXPECT_NE(gm->MainCar(), nullptr);
}

TEST_F(DirectorTest, ALevelChangePutsTheCameraAnchorsBack) {
    // Extra objects go in before the build because the rig refers to its anchors by name, and such
    // references resolve within one scene.
    extraObjects.push_back({{"name", "Rig"},
                            {"components", {{{"type", "CameraManager"}, {"_FollowPoint", "CameraGuide"}, {"_LookPoint", "Look"}}}}});
    extraObjects.push_back({{"name", "Look"}, {"position", {0, 1, 5}}});
    buildAndSettle();
    g.host.find("Look")->node().setPosition({4, 4, 900});
    gm->TryAgain();
    // Checked straight after TryAgain with no step in between, so the anchor is back at its scene
    // position within the call itself.
    EXPECT_EQ(g.host.find("Look")->node().position(), engine::Vec3(0, 1, 5));
}
