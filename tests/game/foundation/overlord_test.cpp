#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "support/game_host.h"

using Korvath::Vehicle::Utils::SceneType;

namespace {
// Counts how often a scene holding it is built.
class SceneBuildProbe : public engine::Component {
    ENGINE_COMPONENT(SceneBuildProbe, engine::Component)
public:
    // Static, so the count outlives the scenes that hold the probe; a test sets it to zero before
    // use.
    static inline int builds = 0;

protected:
    void onCreate() override { ++builds; }
};

const char* kDirector = R"([{"name": "Overlord", "components": [{"type": "Overlord"}]}])";
}  // namespace

TEST(OverlordTest, TheSavedCounterDefaultsToOneAndSurvivesARestart) {
    auto first = std::make_unique<testing_support::GameHost>();
    first->build(kDirector);
    Overlord* o = Overlord::_Instance.get();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetShowLevel(), 1);
    o->SaveShowLevel(7);
    EXPECT_EQ(o->GetShowLevel(), 7);
    // The folder paths are copied out first, because the host object holding them is destroyed on
    // the next line.
    const engine::HostOptions folders{first->test.content, first->test.data};
    first.reset();
    // The handle empties with its host, so the director built below can become the instance rather
    // than a rejected second one.
    EXPECT_FALSE(Overlord::_Instance);

    // A new process on the same data folder.
    engine::Host restarted(folders);
    restarted.buildObjects(engine::Json::parse(kDirector), "restart");
    ASSERT_NE(Overlord::_Instance.get(), nullptr);
    EXPECT_EQ(Overlord::_Instance->GetShowLevel(), 7);
}

// The play scene is asked for once: repeated calls, during or after the load, start nothing.
TEST(OverlordTest, ThePlaySceneLoadsOnceAndTheDirectorSurvivesIt) {
    // The scene file names the probe by its type, so the type must be registered before that scene
    // is loaded.
    engine::registerComponent<SceneBuildProbe>();
    SceneBuildProbe::builds = 0;
    testing_support::GameHost g;
    g.writeContent("Scenes/2.GamePlayScene.json", R"({"objects": [{"name": "Probe", "components": [{"type": "SceneBuildProbe"}]}]})");
    g.build(kDirector);
    g.host.runFixedSteps(1);
    Overlord* o = Overlord::_Instance.get();
    EXPECT_EQ(o->_SceneType, SceneType::LoadingScene);
    o->LoadGamePlayScene();
    o->LoadGamePlayScene();
    // The scene type changes inside the call, while the active scene is checked only after further
    // steps have run.
    EXPECT_EQ(o->_SceneType, SceneType::GamePlayScene);
    g.host.runFixedSteps(3);
    EXPECT_EQ(g.host.activeScene().name(), "2.GamePlayScene");
    // This call comes after the load has finished; with the two above, three requests still give
    // one build.
    o->LoadGamePlayScene();
    g.host.runFixedSteps(3);
    EXPECT_EQ(SceneBuildProbe::builds, 1);
    EXPECT_EQ(Overlord::_Instance.get(), o);
    EXPECT_NE(g.host.find("Overlord"), nullptr);
}

TEST(OverlordTest, ASecondDirectorRemovesOnlyItsOwnObject) {
    testing_support::GameHost g;
    g.build(kDirector);
    Overlord* first = Overlord::_Instance.get();
    g.build(R"([{"name": "Second", "components": [{"type": "Overlord"}], "children": [{"name": "Child"}]},
                {"name": "Bystander"}])");
    // No step runs between the build and these checks, so the second director and its child are
    // already gone when build() returns.
    EXPECT_EQ(Overlord::_Instance.get(), first);
    EXPECT_EQ(g.host.find("Second"), nullptr);
    EXPECT_EQ(g.host.find("Child"), nullptr);
    EXPECT_NE(g.host.find("Bystander"), nullptr);
    EXPECT_NE(g.host.find("Overlord"), nullptr);
}

TEST(OverlordTest, AllowContactReachesTheGameplayDirector) {
    testing_support::GameHost g;
    g.build(R"([{"name": "Overlord", "components": [{"type": "Overlord"}]},
                {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_InitCar": false}]}])");
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    ASSERT_NE(gm, nullptr);
    // Contact starts out refused, so the later true can only come from the call between the two
    // checks.
    EXPECT_FALSE(gm->AllowContact());
    Overlord::_Instance->DoAllowContact();
    EXPECT_TRUE(gm->AllowContact());
}

// While the splash and the loading screen show, the director has the play scene loaded ahead with
// the road of the level the saved counter starts on and the music, so that the frame which
// switches to the play scene reads no file; the road it builds is that level's.
TEST(OverlordTest, TheStartLoadsThePlaySceneAheadWithTheFirstLevelsRoadAndTheMusic) {
    struct Case {
        int showLevel;
        std::vector<std::string> blocks;  // between the start and the end block
    } cases[] = {
        {1, {"RoadMap7", "RoadMap9"}},
        {29, {"RoadMap26", "RoadMap8", "RoadMap19", "RoadMap5", "RoadMap1"}},
        {100, {"LevelOpener5", "LevelOpener1", "Level100"}},  // the counter's multiples of 100: the last level
        {130, {"RoadMap22", "RoadMap8", "RoadMap10", "RoadMap2"}},  // past the catalogue: level 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showLevel);
        testing_support::GameHost g(true);
        engine::LogCapture log;
        g.host.store().setInt("ShowLevel", c.showLevel);
        ASSERT_TRUE(g.host.loadScene("0.StartScene"));
        for (int frame = 0; frame < 600; ++frame) {
            g.host.runFrame(1.f / 60.f);
            if (Overlord::_Instance && Overlord::_Instance->_SceneType == SceneType::GamePlayScene) break;
        }
        // The loading screen has just asked for the play scene: it comes on the next frame.
        ASSERT_EQ(g.host.activeScene().name(), "1.LoadingScene");
        ASSERT_EQ(Overlord::_Instance->_SceneType, SceneType::GamePlayScene);
        EXPECT_NE(g.host.preparedScene("2.GamePlayScene"), nullptr);
        engine::Resources& r = g.host.resources();
        std::vector<std::string> templates{"Blocks/StartBlock", "Blocks/EndBlock", "Cars/Car1"};
        for (const std::string& b : c.blocks) templates.push_back("Blocks/" + b);
        for (const std::string& t : templates) EXPECT_TRUE(r.templateLoaded(t)) << t;
        for (const char* track : {"Sounds/Music1", "Sounds/Music2", "Sounds/Music3"})
            EXPECT_TRUE(r.assetLoaded<engine::AudioClip>(track)) << track;

        g.host.runFrame(1.f / 60.f);
        ASSERT_EQ(g.host.activeScene().name(), "2.GamePlayScene");
        GamePlayManager* gm = GamePlayManager::_Instance.get();
        ASSERT_NE(gm, nullptr);
        std::vector<std::string> built;
        for (int i = 0; i < gm->node().childCount(); ++i) built.push_back(gm->node().child(i)->object().name());
        std::vector<std::string> expected{"StartBlock"};
        expected.insert(expected.end(), c.blocks.begin(), c.blocks.end());
        expected.push_back("EndBlock");
        EXPECT_EQ(built, expected);
        EXPECT_TRUE(log.errors().empty()) << log.errors().front();
    }
}
