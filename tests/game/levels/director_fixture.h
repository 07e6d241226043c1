#pragma once
// A tiny play scene for the gameplay director: catalogue, blocks of known lengths, three minimal
// cars, HUD text and bars, an overlay, guidance nodes and backgrounds. Each test may patch the
// director's fields and the catalogue before the scene is built.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/media.h"
#include "game/foundation/LoadingControler.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/RouteController.h"
#include "game/ui/UIFillBar.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

namespace director_test {

using engine::Json;

// A catalogue in file order: (level, road-map ids).
using Catalogue = std::vector<std::pair<int, std::vector<int>>>;

inline std::string catalogueJson(const Catalogue& levels) {
    Json entries = Json::array();
    for (auto& [level, ids] : levels) entries.push_back({{"level", level}, {"roadMapId", ids}});
    return Json{{"levelInfo", entries}}.dump();
}

// Levels 1..n in order; level k drives block (k - 1) % 4 + 1.
inline Catalogue orderedCatalogue(int n) {
    Catalogue c;
    for (int k = 1; k <= n; ++k) c.push_back({k, {(k - 1) % 4 + 1}});
    return c;
}

// A block template: a root at `position` with a RouteController of `count`, plus children.
inline std::string blockJson(const std::string& name, int count, engine::Vec3 position, Json children = Json::array()) {
    return Json{{"name", name},
                {"position", {position.x, position.y, position.z}},
                {"components", {{{"type", "RouteController"}, {"count", count}}}},
                {"children", children}}
        .dump();
}

// A car of car level `level`: stopped at placement, with a level-up effect and a drone mount.
inline std::string carJson(int level) {
    return Json{{"name", "Car" + std::to_string(level + 1)},
                {"tag", "Car"},
                {"components",
                 {{{"type", "CarBehavior"},
                   {"_CurrentLevel", level},
                   {"_NextLevel", level + 1},
                   {"_ForceStop", true},
                   {"_LevelUpFx", "Fx"},
                   {"_DronePosition", "DroneMount"}}}},
                {"children",
                 {{{"name", "Fx"}, {"components", {{{"type", "ParticleEffect"}, {"playOnEnable", false}}}}},
                  {{"name", "DroneMount"}, {"position", {0, 3, -2}}}}}}
        .dump();
}

struct DirectorTest : ::testing::Test {
    testing_support::GameHost g;
    // Fields of the director merged over the defaults before the scene is built.
    Json directorPatch = Json::object();
    Catalogue catalogue = orderedCatalogue(10);
    bool writeCatalogue = true;
    // More objects of the same scene file (references between them and the director resolve).
    Json extraObjects = Json::array();
    GamePlayManager* gm = nullptr;

    DirectorTest() {
        // Start and end blocks sit off-centre so that the tests see x and y kept.
        g.writeContent("Blocks/Start.json", blockJson("Start", 1, {0, 0, 40}));
        for (int k = 1; k <= 4; ++k) g.writeContent("Blocks/B" + std::to_string(k) + ".json", blockJson("B" + std::to_string(k), k, {float(k), -0.5f, 12}));
        g.writeContent("Blocks/End.json", blockJson("End", 1, {2, 1, -30}));
        for (int lv = 0; lv < 3; ++lv) g.writeContent("Cars/Car" + std::to_string(lv + 1) + ".json", carJson(lv));
    }

    // Builds the scene and runs its first frame (the director's start step and route step 1).
    void build() {
        if (writeCatalogue) g.writeContent("Data/LevelData.json", catalogueJson(catalogue));
        Json director = {{"type", "GamePlayManager"},
                         {"_TxtHp", "HUD/TxtHp"},
                         {"_TxtLv", "HUD/TxtLv"},
                         {"_ImgFillHp", "HUD/HpBar"},
                         {"_ImgFillExp", "HUD/ExpBar"},
                         {"_LoadingCanvas", "Overlay"},
                         {"_CameraGuildance", "CameraGuide"},
                         {"_MovementGuildance", "MoveGuide"},
                         {"_Car1", "Cars/Car1"},
                         {"_Car2", "Cars/Car2"},
                         {"_Car3", "Cars/Car3"},
                         {"_StartBlock", "Blocks/Start"},
                         {"_EndBlock", "Blocks/End"},
                         {"_Block", {"Blocks/B1", "Blocks/B2", "Blocks/B3", "Blocks/B4"}},
                         {"_ListBackGround", {"Bg0", "Bg1", "Bg2"}}};
        director.merge_patch(directorPatch);
        auto bar = [](const std::string& name) {
            return Json{{"name", name},
                        {"components", {{{"type", "UIFillBar"}, {"_ImgFill", "HUD/" + name + "/Fill"}}}},
                        {"children", {{{"name", "Fill"}, {"components", {{{"type", "Image"}}}}}}}};
        };
        Json scene = Json::array();
        scene.push_back({{"name", "Overlord"}, {"components", {{{"type", "Overlord"}}}}});
        scene.push_back({{"name", "GamePlayManager"}, {"components", {director}}});
        scene.push_back({{"name", "HUD"},
                         {"children",
                          {{{"name", "TxtHp"}, {"components", {{{"type", "TextLabel"}}}}},
                           {{"name", "TxtLv"}, {"components", {{{"type", "TextLabel"}}}}},
                           bar("HpBar"),
                           bar("ExpBar")}}});
        scene.push_back({{"name", "Overlay"},
                         {"components",
                          {{{"type", "Group"}},
                           {{"type", "LoadingControler"},
                            {"_ShowOnStart", false},
                            {"_BackGround", "Overlay"},
                            {"_GameIcon", "Overlay/Icon"}}}},
                         {"children", {{{"name", "Icon"}, {"components", {{{"type", "Image"}}}}}}}});
        scene.push_back({{"name", "CameraGuide"}});
        scene.push_back({{"name", "MoveGuide"}});
        for (int i = 0; i < 3; ++i) scene.push_back({{"name", "Bg" + std::to_string(i)}, {"active", false}});
        for (auto& o : extraObjects) scene.push_back(o);
        g.host.buildObjects(scene, "director-test");
        gm = GamePlayManager::_Instance.get();
        ASSERT_NE(gm, nullptr);
        g.host.runFixedSteps(1);
    }

    // Runs whole fixed steps covering `seconds` of game time.
    void run(float seconds) { g.host.runFixedSteps(int(std::ceil(seconds / g.host.time().fixedDeltaTime() - 1e-4f))); }

    // Builds and runs until the car of the first level is placed and touch is allowed.
    void buildAndSettle() {
        build();
        run(0.6f);
    }

    // Names and world z of the route blocks under the director, in order.
    std::vector<std::pair<std::string, float>> blocks() const {
        std::vector<std::pair<std::string, float>> out;
        engine::Node& root = gm->node();
        for (int i = 0; i < root.childCount(); ++i) {
            engine::Node* c = root.child(i);
            if (!c->object().destroyed()) out.push_back({c->object().name(), c->position().z});
        }
        return out;
    }

    std::string text(const char* path) const {
        engine::SceneObject* o = g.host.find("HUD");
        return o->node().find(path)->object().getComponent<engine::TextLabel>()->text();
    }
    float fill(const char* bar) const {
        return g.host.find("HUD")->node().find(std::string(bar) + "/Fill")->object().getComponent<engine::Image>()->fillAmount();
    }
    int countObjects(const std::string& name) const {
        int n = 0;
        g.host.forEachActiveObject([&](engine::SceneObject& o) { n += o.name() == name; });
        return n;
    }
};

}  // namespace director_test
