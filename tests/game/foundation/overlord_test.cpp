/*
 * Checks the game's director object through real hosts: its saved level, its one-time load of the
 * play scene, its single instance and its link to the gameplay director. Scenes are built from
 * small JSON texts, and the tests then reach the directors through their static _Instance handles.
 * That handle is shared by the whole process, so each host has to be gone before another test
 * builds its own director.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/fields.h"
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
