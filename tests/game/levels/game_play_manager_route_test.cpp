/*
 * Checks how GamePlayManager turns a saved level counter and a level catalogue into a row of road
 * blocks, a placed car, value labels and the early loading of the next level's blocks. Tests on
 * the shared fixture fill in the catalogue, directorPatch or extraObjects first, call build(),
 * move game time on with run(), and then read the director's child nodes, its fields, the store or
 * the log. The two table-driven tests make a separate GameHost for each case instead and reach the
 * director through GamePlayManager::_Instance. Times matter throughout: the car comes 0.2 s after
 * the route starts, and the next level's blocks a second after the car.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/log/log.h"
#include "game/gates/GateController.h"
#include "game/gates/UIWorldObjInfo.h"
#include "game/levels/director_fixture.h"

using namespace director_test;
using Korvath::Vehicle::Utils::GateType;
using Korvath::Vehicle::Utils::ObjectType;
using Korvath::Vehicle::Utils::ZombieGroupType;

// The saved counter picks the catalogue level; the HUD always shows the counter itself.
TEST_F(DirectorTest, SavedCounterMapsOntoTheCatalogue) {
    // Array order with a last entry that is not the highest level.
    const Catalogue lastIsFive = {{1, {1}}, {2, {1}}, {3, {1}}, {4, {1}}, {6, {1}},
                                  {7, {1}}, {8, {1}}, {9, {1}}, {10, {1}}, {5, {1}}};
    // The counter wraps around the number of entries: with ten levels, 11 gives 1 and 23 gives 3.
    // A multiple of ten has remainder 0 and takes the last entry of the array, whatever its
    // number, so 20 on lastIsFive gives level 5 and not 10.
    struct Case {
        Catalogue levels;
        int counter;
        int level;
    } cases[] = {{orderedCatalogue(10), 1, 1},  {orderedCatalogue(10), 10, 10}, {orderedCatalogue(10), 11, 1},
                 {orderedCatalogue(10), 23, 3}, {lastIsFive, 20, 5},             {lastIsFive, 13, 3}};
    for (const Case& c : cases) {
        // A new host for each case keeps the saved counter and the content files of one case out
        // of the next. The counter has to be in the store before the build, because the director
        // reads it while starting.
        testing_support::GameHost fresh;
        fresh.writeContent("Data/LevelData.json", catalogueJson(c.levels));
        fresh.writeContent("Blocks/B1.json", blockJson("B1", 1, {0, 0, 0}));
        fresh.host.store().setInt("ShowLevel", c.counter);
        // All road templates point at the same block and the car is left out, since only the level
        // choice and the label are looked at here.
        fresh.build(R"([{"name": "Overlord", "components": [{"type": "Overlord"}]},
                        {"name": "Lv", "components": [{"type": "TextLabel"}]},
                        {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_TxtLv": "Lv",
                          "_Block": ["Blocks/B1", "Blocks/B1", "Blocks/B1", "Blocks/B1"],
                          "_StartBlock": "Blocks/B1", "_EndBlock": "Blocks/B1", "_InitCar": false}]}])");
        fresh.host.runFixedSteps(1);
        GamePlayManager* d = GamePlayManager::_Instance.get();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->_CurrentLevel, c.level) << "counter " << c.counter;
        EXPECT_EQ(d->_ShowLevel, c.counter);
        EXPECT_EQ(d->_CurrentLevelInfo.level, c.level);
        EXPECT_EQ(fresh.host.find("Lv")->getComponent<engine::TextLabel>()->text(), "Level " + std::to_string(c.counter));
        // The default of -1 tells a missing key from a saved counter. The store must keep the
        // unwrapped value: 23 stays 23 although level 3 is played.
        EXPECT_EQ(fresh.host.store().getInt("ShowLevel", -1), c.counter);
    }
}

TEST_F(DirectorTest, AnEmptyStoreStartsAtLevelOneAndSavesIt) {
    build();
    EXPECT_EQ(gm->_CurrentLevel, 1);
    EXPECT_EQ(gm->_ShowLevel, 1);
    // Asking has() matters here: the two fields above would read 1 from a default even if nothing
    // had been written to the store.
    EXPECT_TRUE(g.host.store().has("ShowLevel"));
    EXPECT_EQ(text("TxtLv"), "Level 1");
    EXPECT_EQ(g.host.time().targetFrameRate(), 70);
    EXPECT_EQ(gm->_DroneInitPosition, engine::Vec3(-40, 10, 0));
}

// Blocks lie end to end from the origin: each starts 100 x the counts before it; x and y stay.
TEST_F(DirectorTest, BlocksAreLaidOutByTheirCounts) {
    // Road-map ids count the block templates from 1, and an id may repeat. Start has count 1, so
    // B2 begins at 100; B2 has count 2, so B4 begins at 300; B4 has count 4, so B1 begins at 700.
    // The second B4 then stands at 800 and End at 1200.
    catalogue = {{1, {2, 4, 1, 4}}};
    build();
    const std::vector<std::pair<std::string, float>> expected = {
        {"Start", 0.f}, {"B2", 100.f}, {"B4", 300.f}, {"B1", 700.f}, {"B4", 800.f}, {"End", 1200.f}};
    EXPECT_EQ(blocks(), expected);
    engine::Node& root = gm->node();
    EXPECT_EQ(root.child(0)->position(), engine::Vec3(0, 0, 0));
    // Only z is replaced by the layout; the x of 2 and the y of -0.5 come from the block's own
    // template.
    EXPECT_EQ(root.child(1)->position(), engine::Vec3(2, -0.5f, 100));
    EXPECT_EQ(root.child(5)->position(), engine::Vec3(2, 1, 1200));
}

TEST_F(DirectorTest, LevelDesignModeBuildsNoBlocksButPlacesTheCar) {
    directorPatch = {{"_OnLevelDesign", true}};
    buildAndSettle();
    EXPECT_TRUE(blocks().empty());
    ASSERT_NE(gm->MainCar(), nullptr);
    // Touch has to open in this mode too, although there is no route.
    EXPECT_TRUE(gm->AllowContact());
}

TEST_F(DirectorTest, WithoutInitCarNoBackgroundNoCarAndTouchKeepsItsValue) {
    // _AllowContact starts as true so that a run which closed touch and never opened it again, for
    // want of a car to place, would show up here.
    directorPatch = {{"_InitCar", false}, {"_AllowContact", true}};
    buildAndSettle();
    EXPECT_EQ(blocks().size(), 3u);
    EXPECT_EQ(gm->MainCar(), nullptr);
    EXPECT_EQ(countObjects("Car1"), 0);
    for (const char* bg : {"Bg0", "Bg1", "Bg2"}) EXPECT_EQ(countObjects(bg), 0) << bg;
    EXPECT_TRUE(gm->AllowContact());
}

// The first placement happens two 0.1 s waits after the route, then the overlay fades out and touch opens.
TEST_F(DirectorTest, FirstPlacementStandsAtTheOriginAndAllowsTouchAfterTheFade) {
    build();
    // This run stops just short of the placement and the next one just passes it, so a wait that
    // becomes shorter or longer by a few hundredths of a second fails one of the two checks on
    // MainCar().
    run(0.16f);
    EXPECT_EQ(gm->MainCar(), nullptr);
    run(0.02f);  // 0.2 s after the route began
    CarBehavior* car = gm->MainCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->node().position(), engine::Vec3(0.f));
    EXPECT_FLOAT_EQ(car->Hp(), 125.f);
    EXPECT_TRUE(car->_ForceStop);  // the first touch releases it
    EXPECT_FALSE(gm->AllowContact());
    // Touch is still closed when the car appears; this covers the fade, at whose end the overlay's
    // alpha is 0 and touch is open.
    run(0.25f);
    EXPECT_TRUE(gm->AllowContact());
    EXPECT_FLOAT_EQ(g.host.find("Overlay")->getComponent<engine::Group>()->alpha(), 0.f);
}

TEST_F(DirectorTest, StartCarOnePlacesTheSecondCarOnceAndResets) {
    directorPatch = {{"_StartCar", 1}};
    buildAndSettle();
    ASSERT_NE(gm->MainCar(), nullptr);
    EXPECT_EQ(gm->MainCar()->CurrentLevel(), 1);
    EXPECT_FLOAT_EQ(gm->MainCar()->Hp(), 150.f);
    // The field works as a request for one placement. Going back to 0 keeps a later placement from
    // using the second car again.
    EXPECT_EQ(gm->_StartCar, 0);
}

// Three labels, five gear gates: the first three gates get labels in queue order, two wait.
TEST_F(DirectorTest, ValueLabelsGoToTheFirstQueuedGearGates) {
    // The gates carry the values 0, 5, 10, 15 and 20, so each label's text tells which gate it was
    // given.
    Json gates = Json::array();
    for (int i = 0; i < 5; ++i)
        gates.push_back({{"name", "Gate" + std::to_string(i)},
                         {"position", {0, 0, 10 * i}},
                         {"components", {{{"type", "GateController"}, {"_ObjectType", "Gear"}, {"_Value", 5 * i}}}}});
    // A sixth gate of another kind: the queue below must still hold five requests, because a fuel
    // gate asks for no label.
    gates.push_back({{"name", "FuelGate"}, {"components", {{{"type", "GateController"}, {"_ObjectType", "Fuel"}}}}});
    g.writeContent("Blocks/B1.json", blockJson("B1", 1, {0, 0, 0}, gates));
    // One B1 in the route means one set of these gates; a second B1 would bring five more gear
    // gates into the queue.
    catalogue = {{1, {1}}};
    directorPatch = {{"_ListUIWorldObjInfo", {"Labels/L0", "Labels/L1", "Labels/L2"}}};
    Json labels = Json::array();
    for (const char* name : {"L0", "L1", "L2"})
        labels.push_back({{"name", name},
                          {"components", {{{"type", "UIWorldObjInfo"}, {"_TxtValue", std::string("Labels/") + name}},
                                          {{"type", "TextLabel"}}}}});
    // The labels stand under a parent named Labels, which is what makes paths such as "Labels/L0"
    // in _ListUIWorldObjInfo resolve.
    extraObjects.push_back({{"name", "Labels"}, {"children", labels}});
    build();
    // The gates queue up during the build, and the labels are handed out only after a wait. Three
    // of the five requests are then gone and Gate3 is at the front.
    EXPECT_EQ(gm->QueueUIRequest().size(), 5u);
    run(0.1f);
    ASSERT_EQ(gm->QueueUIRequest().size(), 2u);
    EXPECT_EQ(gm->QueueUIRequest()[0]->object().name(), "Gate3");
    engine::Node& labelRoot = g.host.find("Labels")->node();
    const char* expectedText[] = {"20", "5", "10"};  // a gear of value 0 shows 20
    for (int i = 0; i < 3; ++i) {
        auto* label = labelRoot.child(i)->object().getComponent<UIWorldObjInfo>();
        // Stops the test on a label without a gate, because the next line goes through _Gate.
        ASSERT_TRUE(label->_Gate) << i;
        EXPECT_EQ(label->_Gate->object().name(), "Gate" + std::to_string(i));
        EXPECT_EQ(label->object().getComponent<engine::TextLabel>()->text(), expectedText[i]);
    }
}

TEST_F(DirectorTest, ALabelWithoutAGateIsHidden) {
    directorPatch = {{"_ListUIWorldObjInfo", {"Label"}}};
    extraObjects.push_back({{"name", "Label"}, {"components", {{{"type", "UIWorldObjInfo"}}}}});
    build();
    run(0.1f);
    // Hiding is read through the name lookup: once the 0.1 s wait is over and no gate has been
    // found for the label, find() no longer returns it.
    EXPECT_FALSE(g.host.find("Label"));
}

TEST_F(DirectorTest, TemplateAndNameLookups) {
    // Every field gets a different path, so two kinds mixed up in a lookup show as a wrong path.
    // The paths are only compared, and no content is written for them.
    directorPatch = {{"_ItemFuel", "Items/Fuel"},       {"_ItemHugeFuel", "Items/HugeFuel"}, {"_ItemGear", "Items/Gear"},
                     {"_ItemBlock", "Items/Block"},     {"_ItemHeadAmour", "Items/Head"},    {"_ItemSaw", "Items/Saw"},
                     {"_ItemGrenade", "Items/Grenade"}, {"_ItemFrontSaw", "Items/Front"},    {"_ItemDrone", "Items/Drone"},
                     {"_ZombieGroup", "Z/Group"},       {"_ZombieZone", "Z/Zone"},           {"_SingleGate", "G/Single"},
                     {"_DoubleGate", "G/Double"},       {"_FinalGate", "G/Final"}};
    directorPatch["_InitCar"] = false;
    build();
    // None and a number outside the enumeration, here 42, both give an empty path and not some
    // other item's template.
    const std::pair<ObjectType, const char*> items[] = {
        {ObjectType::None, ""},          {ObjectType::Fuel, "Items/Fuel"},   {ObjectType::HugeFuel, "Items/HugeFuel"},
        {ObjectType::Gear, "Items/Gear"}, {ObjectType::Block, "Items/Block"}, {ObjectType::HeadAmour, "Items/Head"},
        {ObjectType::Saw, "Items/Saw"},  {ObjectType::GrenateLauncher, "Items/Grenade"},
        {ObjectType::FrontSaw, "Items/Front"}, {ObjectType::CombatDrone, "Items/Drone"}, {ObjectType(42), ""}};
    for (auto& [type, path] : items) EXPECT_EQ(gm->GetItemObject(type).path(), path) << int(type);
    EXPECT_EQ(gm->GetZombieObject(ZombieGroupType::ZombieGroup).path(), "Z/Group");
    EXPECT_EQ(gm->GetZombieObject(ZombieGroupType::ZombieZone).path(), "Z/Zone");
    EXPECT_EQ(gm->GetZombieObject(ZombieGroupType::None).path(), "");
    EXPECT_EQ(gm->GetGateObject(GateType::Single).path(), "G/Single");
    EXPECT_EQ(gm->GetGateObject(GateType::Double).path(), "G/Double");
    EXPECT_EQ(gm->GetGateObject(GateType::Final).path(), "G/Final");
    EXPECT_EQ(gm->GetGateObject(GateType::None).path(), "");

    // Names must match exactly: another case, a trailing space or the spelling "HeadArmour" gives
    // None. The odd spellings "HeadAmour" and "GrenateLauncher" are the accepted keys, so
    // correcting them on one side only would turn those items into None.
    const std::pair<const char*, ObjectType> names[] = {
        {"Fuel", ObjectType::Fuel},           {"HugeFuel", ObjectType::HugeFuel}, {"Gear", ObjectType::Gear},
        {"Block", ObjectType::Block},         {"HeadAmour", ObjectType::HeadAmour}, {"Saw", ObjectType::Saw},
        {"GrenateLauncher", ObjectType::GrenateLauncher}, {"FrontSaw", ObjectType::FrontSaw},
        {"CombatDrone", ObjectType::CombatDrone}, {"None", ObjectType::None},  {"fuel", ObjectType::None},
        {"Fuel ", ObjectType::None},          {"HeadArmour", ObjectType::None}, {"", ObjectType::None}};
    for (auto& [name, type] : names) EXPECT_EQ(gm->GetObjectTypeByName(name), type) << name;
    EXPECT_EQ(gm->GetZombieGroupByName("ZombieGroup"), ZombieGroupType::ZombieGroup);
    EXPECT_EQ(gm->GetZombieGroupByName("ZombieZone"), ZombieGroupType::ZombieZone);
    EXPECT_EQ(gm->GetZombieGroupByName("zombieGroup"), ZombieGroupType::None);
    EXPECT_EQ(gm->GetZombieGroupByName("ZombieBoss"), ZombieGroupType::None);
}

TEST_F(DirectorTest, ASecondDirectorRemovesItselfAndTheFirstStays) {
    build();
    // Built into the same host while the first director is alive, so the newcomer finds _Instance
    // taken and has to give way.
    g.build(R"([{"name": "GamePlayManager", "components": [{"type": "GamePlayManager"}]}])");
    EXPECT_EQ(GamePlayManager::_Instance.get(), gm);
    int directors = 0;
    // Each comparison adds 0 or 1, which counts the active objects with the director's name.
    g.host.forEachActiveObject([&](engine::SceneObject& o) { directors += o.name() == "GamePlayManager"; });
    EXPECT_EQ(directors, 1);
}

// Bad catalogue data never stops the run: one clear error, a fallback, and a car on the road.
TEST_F(DirectorTest, BadCatalogueDataIsLoggedAndTheRunGoesOn) {
    // The brackets are balanced and the text is valid JSON, so depth alone is the reason for
    // refusing it.
    const std::string nestedIds = R"({"levelInfo": [{"level": 1, "roadMapId": )" + std::string(100000, '[') +
                                  std::string(100000, ']') + "}]}";
    std::string manyIds = R"({"levelInfo": [{"level": 1, "roadMapId": [1)";
    // The list already holds one id, and the loop adds kMaxRoadMapIds more, which makes it exactly
    // one too long. The expected message names that total.
    for (size_t i = 1; i <= LevelData::kMaxRoadMapIds; ++i) manyIds += ",1";
    manyIds += "]}]}";
    // Each fragment in logged must appear somewhere in the errors, and route is the exact row of
    // blocks. A file that is unusable as a whole leaves only Start and End, while a bad id or
    // entry is dropped and the rest kept: [1, 9, 0, 2] with five templates gives B1 and B2. Levels
    // are found by number, not by place: counter 2 with levels 1, 5 and 6 finds no level 2 and
    // falls back to level 1.
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file at all
        int counter;
        std::vector<std::string> logged;
        std::vector<std::string> route;
    } cases[] = {
        {"missing", nullptr, 1, {"Data/LevelData", "missing"}, {"Start", "End"}},
        {"not json", "{\"levelInfo\": [", 1, {"Data/LevelData", "not valid JSON"}, {"Start", "End"}},
        {"no array", "{\"levels\": []}", 1, {"Data/LevelData", "levelInfo"}, {"Start", "End"}},
        {"no entry for level", R"({"levelInfo": [{"level": 1, "roadMapId": [1]}, {"level": 5, "roadMapId": [2]},
                                                  {"level": 6, "roadMapId": [3]}]})",
         2, {"Data/LevelData", "no level 2", "level 1"}, {"Start", "B1", "End"}},
        {"ids outside the blocks", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 9, 0, 2]}]})", 1,
         {"Data/LevelData", "level 1", "road-map id 9", "road-map id 0", "5 block templates"}, {"Start", "B1", "B2", "End"}},
        {"wrong types", R"({"levelInfo": [{"level": 1, "roadMapId": [1, "x", 2]}, {"level": "2"}, 7]})", 1,
         {"Data/LevelData", "\"x\"", "entry 1", "entry 2"}, {"Start", "B1", "B2", "End"}},
        {"ids nested a hundred thousand deep", nestedIds.c_str(), 1, {"Data/LevelData", "nested deeper"}, {"Start", "End"}},
        {"more ids than a level may have", manyIds.c_str(), 1, {"Data/LevelData", std::to_string(LevelData::kMaxRoadMapIds + 1) + " road-map ids"}, {"Start", "End"}},
        {"a block of negative length", R"({"levelInfo": [{"level": 1, "roadMapId": [4, 1]}]})", 1,
         {"Blocks/B4.json", "count", "out of range"}, {"Start", "B4", "B1", "End"}},
        // The road-map records' own limit: no record can make such a block.
        {"a block longer than a record may make", R"({"levelInfo": [{"level": 1, "roadMapId": [5, 1]}]})", 1,
         {"Blocks/B5.json", "count", "out of range; allowed: 0 to 100"}, {"Start", "B5", "B1", "End"}},
    };
    for (const Case& c : cases) {
        testing_support::GameHost fresh;
        // A null file writes nothing, which is the missing-catalogue case; an empty string would
        // be a file with bad content.
        if (c.file) fresh.writeContent("Data/LevelData.json", c.file);
        fresh.writeContent("Blocks/Start.json", blockJson("Start", 1, {0, 0, 0}));
        fresh.writeContent("Blocks/End.json", blockJson("End", 1, {0, 0, 0}));
        for (int k = 1; k <= 3; ++k) fresh.writeContent("Blocks/B" + std::to_string(k) + ".json", blockJson("B" + std::to_string(k), 1, {0, 0, 0}));
        fresh.writeContent("Blocks/B4.json", blockJson("B4", -1000000, {0, 0, 0}));  // refused: counts as 0
        // One above the allowed maximum of 100, so the limit is tested at its edge.
        fresh.writeContent("Blocks/B5.json", blockJson("B5", 101, {0, 0, 0}));
        fresh.writeContent("Cars/Car1.json", carJson(0));
        fresh.host.store().setInt("ShowLevel", c.counter);
        // The capture must start before the build, because the catalogue and the blocks are read
        // from there on.
        engine::LogCapture log;
        fresh.build(R"([{"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_Car1": "Cars/Car1",
            "_StartBlock": "Blocks/Start", "_EndBlock": "Blocks/End",
            "_Block": ["Blocks/B1", "Blocks/B2", "Blocks/B3", "Blocks/B4", "Blocks/B5"]}]}])");
        fresh.host.runFixedSteps(20);
        GamePlayManager* d = GamePlayManager::_Instance.get();
        ASSERT_NE(d, nullptr) << c.name;
        std::vector<std::string> route;
        // The blocks are children of the director's node in road order, so the child names spell
        // out the route.
        for (int i = 0; i < d->node().childCount(); ++i) route.push_back(d->node().child(i)->object().name());
        EXPECT_EQ(route, c.route) << c.name;
        EXPECT_NE(d->MainCar(), nullptr) << c.name;
        std::string errors;
        // Joined into one text because a case may expect fragments from several errors, such as
        // the ones for id 9 and id 0.
        for (auto& e : log.errors()) errors += e + "\n";
        for (auto& fragment : c.logged) EXPECT_NE(errors.find(fragment), std::string::npos) << c.name << ": " << fragment << " in\n" << errors;
    }
}

// The browser downloads road data behind the game: a level whose blocks have not come waits
// (the overlay up, no car) and is built once they are there; the next level's are asked for.
TEST_F(DirectorTest, ALevelWaitsForBlocksStillArrivingAndAsksForTheNextLevelsToo) {
    catalogue = {{1, {2, 4}}, {2, {3}}};
    // B2 belongs to the level being started and B3 only to the one after it, so the two can be
    // told apart: B2 holds the build back and B3 must not.
    std::set<std::string> arriving = {"Blocks/B2", "Blocks/B3"};
    std::vector<std::string> asked;
    // The callback both records each question and answers it; true means the path is still on its
    // way.
    engine::setArrivingContent([&](const std::string& path) {
        asked.push_back(path);
        return arriving.count(path) > 0;
    });
    build();
    run(1.0f);
    EXPECT_TRUE(blocks().empty()) << "nothing is built while a block is on its way";
    EXPECT_EQ(gm->MainCar(), nullptr);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Blocks/B2") << "this level's blocks first, in order";
    // B4 is asked for straight after B2 although B2 has not come, so one late block does not delay
    // the request for the others.
    EXPECT_EQ(asked[1], "Blocks/B4");
    // B3 stays in the set on purpose: level 1 has to be built although a block of level 2 is still
    // arriving.
    arriving.erase("Blocks/B2");
    run(0.8f);
    // The callback refers to local variables of this test, so it is removed before they go out of
    // scope.
    engine::setArrivingContent(nullptr);
    const std::vector<std::pair<std::string, float>> expected = {{"Start", 0.f}, {"B2", 100.f}, {"B4", 300.f}, {"End", 700.f}};
    EXPECT_EQ(blocks(), expected);
    EXPECT_NE(gm->MainCar(), nullptr);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Blocks/B3"), asked.end()) << "the next level's block was asked for";
}

// The level after this one is made ready while this one is played: its block templates are
// loaded a second after the car is placed (not before, so the load sequence stays short), and
// only those of the next level. What is loaded shows by name: a block file rewritten after its
// load is not read again.
TEST_F(DirectorTest, TheNextLevelsBlocksAreLoadedASecondAfterTheCarIsPlaced) {
    // B3 is used first in level 2 and B2 first in level 3, so the name each one shows tells when
    // its file was read.
    catalogue = {{1, {1}}, {2, {3, 1}}, {3, {2}}};
    build();
    run(0.3f);
    ASSERT_NE(gm->MainCar(), nullptr);
    run(0.8f);
    // At 1.1 s the load, due at about 1.2 s, has not happened yet. An earlier load would keep the
    // fixture's name for B3, and one that waited for the level change would show the name written
    // at 1.5 s below.
    g.writeContent("Blocks/B3.json", blockJson("B3 read after 1.1 s", 3, {0, 0, 0}));
    run(0.4f);
    g.writeContent("Blocks/B3.json", blockJson("B3 read at the change", 3, {0, 0, 0}));
    // B2 is rewritten while level 1 is still being played. If the preparation had reached two
    // levels ahead, level 3 would show the old name.
    g.writeContent("Blocks/B2.json", blockJson("B2 read after level 2", 2, {0, 0, 0}));

    gm->NextLevel();
    run(0.35f);
    const std::vector<std::pair<std::string, float>> level2 = {
        {"Start", 0.f}, {"B3 read after 1.1 s", 100.f}, {"B1", 400.f}, {"End", 500.f}};
    EXPECT_EQ(blocks(), level2);
    gm->NextLevel();
    run(0.35f);
    const std::vector<std::pair<std::string, float>> level3 = {{"Start", 0.f}, {"B2 read after level 2", 100.f}, {"End", 300.f}};
    EXPECT_EQ(blocks(), level3) << "the level after the next waited for its own turn";
}

// A level change before the second is up stops the preparation; the next one starts its own.
// A broken block is left to its level's build, which names it and skips it; the run goes on.
TEST_F(DirectorTest, ALevelChangeStopsThePreparationAndABrokenBlockIsReportedByItsLevel) {
    // Level 2 needs B3, whose name shows which preparation loaded it. Level 3 needs B2, cut off in
    // the middle of its JSON below, and then B1, which must still be built.
    catalogue = {{1, {1}}, {2, {3}}, {3, {2, 1}}};
    g.writeContent("Blocks/B2.json", "{\"name\": \"B2\", \"components\": [");
    build();
    run(0.6f);
    // At 0.6 s the car has been standing for about 0.4 s, so the first preparation is still
    // waiting and would load B3 at about 1.2 s.
    gm->TryAgain();
    run(1.0f);  // past the time the first preparation would have loaded B3
    // Written at 1.6 s, after the cancelled load would have run and before the retry's own, which
    // is due a second after its car. A preparation that was not stopped would already hold B3
    // under its old name.
    g.writeContent("Blocks/B3.json", blockJson("B3 after the retry", 3, {0, 0, 0}));
    engine::LogCapture log;
    run(0.8f);
    gm->NextLevel();
    run(0.35f);
    ASSERT_EQ(blocks().size(), 3u);
    EXPECT_EQ(blocks()[1].first, "B3 after the retry");
    // Long enough for the preparation of level 3 to meet the broken B2 file while level 2 is
    // played; it must stay silent about it.
    run(1.5f);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.errors().empty()) << "nothing is reported ahead of its level: " << log.errors().front();

    gm->NextLevel();
    run(0.35f);
    // The count is exact, so a fault reported twice, once by the preparation and once by the
    // build, would fail here.
    ASSERT_EQ(log.errors().size(), 2u) << "the file's fault and the skipped block";
    EXPECT_NE(log.errors()[0].find("Blocks/B2.json"), std::string::npos) << log.errors()[0];
    // A skipped block takes up no road: B1 moves into its place at 100, and End follows at 200
    // without a gap.
    const std::vector<std::pair<std::string, float>> expected = {{"Start", 0.f}, {"B1", 100.f}, {"End", 200.f}};
    EXPECT_EQ(blocks(), expected);
    EXPECT_NE(gm->MainCar(), nullptr);
}
