#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/log/log.h"
#include "engine/media/media.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/RouteController.h"
#include "game/sound/SoundManager.h"
#include "game/ui/UIFillBar.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

namespace {
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}
}  // namespace

// The shipped catalogue and blocks fit together: ten levels in order, every id names a block of
// the play scene, every block states a length.
TEST(ProjectContentTest, TheCatalogueAndTheBlocksFit) {
    testing_support::GameHost g(true);
    engine::LogCapture log;
    ASSERT_TRUE(g.host.loadScene("2.GamePlayScene"));
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    ASSERT_NE(gm, nullptr);
    const auto& levels = gm->_LevelData.levelInfo;
    ASSERT_GE(levels.size(), 10u);
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].level, int(i) + 1);
        EXPECT_FALSE(levels[i].roadMapId.empty());
        for (int id : levels[i].roadMapId) {
            ASSERT_GE(id, 1);
            ASSERT_LE(id, int(gm->_Block.size()));
        }
    }
    ASSERT_GE(gm->_Block.size(), 5u);
    std::vector<int> counts;
    for (const engine::TemplateRef* t : {&gm->_StartBlock, &gm->_EndBlock}) {
        ASSERT_TRUE(t->get()) << t->path();
        ASSERT_NE(t->get()->getComponent<RouteController>(), nullptr) << t->path();
    }
    for (const engine::TemplateRef& t : gm->_Block) {
        ASSERT_TRUE(t.get()) << t.path();
        auto* route = t.get()->getComponent<RouteController>();
        ASSERT_NE(route, nullptr) << t.path();
        counts.push_back(route->count);
    }
    for (int c = 1; c <= 4; ++c) EXPECT_NE(std::find(counts.begin(), counts.end(), c), counts.end()) << c;
    EXPECT_GE(gm->_ListBackGround.size(), 2u);
    for (auto& bg : gm->_ListBackGround) EXPECT_TRUE(bg) << "background";
    EXPECT_TRUE(log.errors().empty()) << joined(log.errors());
}

// From start-up to play: the splash, the loading scene, the play scene, the route and the car.
// Every sound the game ships is decoded before the play scene, so that none is read in play.
TEST(ProjectContentTest, StartUpReachesThePlaySceneAndPlacesTheCar) {
    testing_support::GameHost g(true);
    engine::LogCapture log;
    ASSERT_TRUE(g.host.loadScene("0.StartScene"));
    std::vector<std::string> scenes{g.host.activeScene().name()}, notPrepared;
    for (int frame = 0; frame < 600; ++frame) {
        g.host.runFrame(1.f / 60.f);
        if (g.host.activeScene().name() == scenes.back()) continue;
        scenes.push_back(g.host.activeScene().name());
        if (scenes.back() != "2.GamePlayScene") continue;
        for (auto& file : std::filesystem::directory_iterator(g.host.resources().contentDir() + "/Sounds"))
            if (!g.host.resources().hasAsset<engine::AudioClip>("Sounds/" + file.path().stem().string()))
                notPrepared.push_back(file.path().filename().string());
    }
    const std::vector<std::string> expected = {"0.StartScene", "1.LoadingScene", "2.GamePlayScene"};
    EXPECT_EQ(scenes, expected);
    EXPECT_TRUE(notPrepared.empty()) << joined(notPrepared);
    ASSERT_NE(Overlord::_Instance.get(), nullptr);
    ASSERT_NE(Overlord::_Instance->_SoundManager.get(), nullptr);
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    ASSERT_NE(gm, nullptr);
    // Level 1: start block, its road-map blocks, end block, laid end to end from the origin.
    const LevelInfo& level = gm->_CurrentLevelInfo;
    EXPECT_EQ(level.level, 1);
    ASSERT_EQ(gm->node().childCount(), int(level.roadMapId.size()) + 2);
    float z = 0.f;
    for (int i = 0; i < gm->node().childCount(); ++i) {
        engine::Node* block = gm->node().child(i);
        EXPECT_FLOAT_EQ(block->position().z, z) << block->object().name();
        z += 100.f * float(block->object().getComponent<RouteController>()->count);
    }
    CarBehavior* car = gm->MainCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->CurrentLevel(), 0);
    EXPECT_FLOAT_EQ(car->Hp(), 125.f);
    EXPECT_TRUE(gm->AllowContact());
    EXPECT_TRUE(g.host.find("Meadow") == nullptr && g.host.find("Desert") != nullptr) << "level 1 shows the second background";
    EXPECT_EQ(gm->TxtLv() ? gm->TxtLv()->text() : "", "Level 1");
    EXPECT_TRUE(log.errors().empty()) << joined(log.errors());
}

// Through the real physics: the shipped level 1 drives the car through a gear gate and a slow
// zone of its blocks.
TEST(ProjectContentTest, TheFirstLevelsGateAndSlowZoneReachTheCar) {
    testing_support::GameHost g(true);
    ASSERT_TRUE(g.host.loadScene("2.GamePlayScene"));
    g.host.runFixedSteps(40);
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm->MainCar();
    ASSERT_NE(car, nullptr);
    // The first level's block follows the start block: its first gear gate stands at x = -6,
    // z = 140, and a slow zone starts at z = 215.
    car->node().setPosition({-6, 0, 120});
    car->_ForceStop = false;
    engine::LogCapture log;
    bool slowed = false;
    for (int i = 0; i < 400 && !slowed; ++i) {
        g.host.runFixedSteps(1);
        slowed = car->OnSlowZone();
    }
    EXPECT_FLOAT_EQ(car->_Exp, 20.f);
    EXPECT_FLOAT_EQ(gm->ExpBar()->_ImgFill->fillAmount(), 0.2f);
    EXPECT_TRUE(slowed);
    EXPECT_TRUE(log.contains("OnTriggerEnter SlowZone")) << joined(log.texts(engine::LogLevel::Info));
    EXPECT_GT(car->node().position().z, 211.f);  // the zone starts at 215; the car is 6.8 long
}

// The generated levels follow the hand-made ones: a player who wins level 30 plays level 31 (two
// shared openers and its own block), and the catalogue still wraps to level 1 after its last.
TEST(ProjectContentTest, WinningLevelThirtyGoesOnToThirtyOneAndTheLastLevelStillWraps) {
    testing_support::GameHost g(true);
    engine::LogCapture log;
    g.host.store().setInt("ShowLevel", 30);
    ASSERT_TRUE(g.host.loadScene("2.GamePlayScene"));
    g.host.runFixedSteps(40);
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->_CurrentLevel, 30);
    const int n = int(gm->_LevelData.levelInfo.size());
    ASSERT_GT(n, 30);
    auto blockNames = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < gm->node().childCount(); ++i) names.push_back(gm->node().child(i)->object().name());
        return names;
    };
    gm->NextLevel();
    g.host.runFixedSteps(40);
    EXPECT_EQ(gm->_CurrentLevel, 31);
    EXPECT_EQ(g.host.store().getInt("ShowLevel", 0), 31);
    const std::vector<std::string> route = blockNames();
    ASSERT_EQ(route.size(), 5u);
    EXPECT_EQ(route[1].rfind("LevelOpener", 0), 0u) << route[1];
    EXPECT_EQ(route[2].rfind("LevelOpener", 0), 0u) << route[2];
    EXPECT_EQ(route[3], "Level31");
    ASSERT_NE(gm->MainCar(), nullptr);

    // As if the player had won every level up to the last.
    gm->_CurrentLevel = n;
    gm->_ShowLevel = n;
    gm->NextLevel();
    g.host.runFixedSteps(40);
    EXPECT_EQ(gm->_CurrentLevel, 1);
    EXPECT_EQ(gm->_ShowLevel, n + 1);
    EXPECT_TRUE(log.errors().empty()) << joined(log.errors());
}
