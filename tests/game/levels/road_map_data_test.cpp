#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/render.h"
#include "game/gates/FinalGateController.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/HelperEditSingleGate.h"
#include "game/levels/RoadMapData.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"
#include "support/game_host.h"

using Korvath::Vehicle::Utils::ObjectType;

namespace {

// A block being designed in edit mode, on the project's gate, item, zombie and road templates,
// beside a director that only answers lookups. `roadPieces` pieces stand in the road container
// already (at z = 7 + 10 i, so that a moved piece shows) and `gates` hand-placed gates in the
// gate container, the first of them switched off.
struct DesignBlock {
    testing_support::GameHost g{true};
    RoadMapData* builder = nullptr;

    explicit DesignBlock(int roadPieces = 0, int gates = 0) {
        g.host.setEditMode(true);
        g.build(R"([{"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true,
            "_InitCar": false, "_ItemFuel": "Items/Fuel", "_ItemGear": "Items/Gear", "_ItemSaw": "Items/Saw",
            "_ItemBlock": "Items/Block"}]}])");
        engine::Json pieces = engine::Json::array(), placed = engine::Json::array();
        for (int i = 0; i < roadPieces; ++i)
            pieces.push_back({{"name", "P" + std::to_string(i)}, {"position", {0, 0, 7 + 10 * i}}});
        for (int i = 0; i < gates; ++i)
            placed.push_back(
                {{"template", "Gates/SingleGate"}, {"name", "Placed" + std::to_string(i)}, {"active", i != 0}});
        engine::Json block = {{"name", "Block"},
                              {"components",
                               {{{"type", "RoadMapData"},
                                 {"_RoadInfo", "Block/Road"},
                                 {"_GateInfo", "Block/Gates"},
                                 {"_ZombieInfo", "Block/Zombies"},
                                 {"_ZombieGroup", "Zombies/ZombieGroup"},
                                 {"_ZombieZone", "Zombies/ZombieZone"},
                                 {"_SingleGate", "Gates/SingleGate"},
                                 {"_FinalGate", "Gates/FinalGate"},
                                 {"_Road", "Design/Road"}}}},
                              {"children",
                               {{{"name", "Road"}, {"children", pieces}},
                                {{"name", "Gates"}, {"children", placed}},
                                {{"name", "Zombies"}}}}};
        builder = g.build(engine::Json::array({block}).dump()).front()->getComponent<RoadMapData>();
    }
    engine::Node& road() const { return *builder->_RoadInfo; }
    engine::Node& gates() const { return *builder->_GateInfo; }
    engine::Node& zombies() const { return *builder->_ZombieInfo; }
    GateController* gate(int i) const { return gates().child(i)->object().getComponent<GateController>(); }
};

ItemInfo item(std::string name, std::string position, int value = 0, bool show = true, std::string zombiePosition = "",
              float damage = 0.f) {
    return ItemInfo{std::move(name), std::move(position), value, show, std::move(zombiePosition), damage};
}

RoadMapInfo record(int amount, std::vector<ItemInfo> data = {}) {
    return RoadMapInfo{1, RoadInfo{"Test", amount}, std::move(data)};
}

}  // namespace

// Pieces already there are reused in order and keep their places; missing ones are cloned 100
// apart; pieces beyond the amount are switched off.
TEST(RoadMapBuilder, ReusesRoadPiecesClonesMissingOnesAndSwitchesOffTheRest) {
    struct Case {
        int existing, amount;
        std::vector<float> activeZ;
        int inactive;
    };
    for (const Case& c : {Case{5, 3, {7, 17, 27}, 2}, Case{0, 4, {0, 100, 200, 300}, 0}, Case{2, 3, {7, 17, 200}, 0}}) {
        SCOPED_TRACE("existing " + std::to_string(c.existing) + ", amount " + std::to_string(c.amount));
        DesignBlock b(c.existing);
        b.builder->SetData(record(c.amount));
        ASSERT_EQ(b.road().childCount(), int(c.activeZ.size()) + c.inactive);
        for (int i = 0; i < b.road().childCount(); ++i) {
            const bool active = i < int(c.activeZ.size());
            EXPECT_EQ(b.road().child(i)->object().activeSelf(), active) << "piece " << i;
            if (active) {
                EXPECT_FLOAT_EQ(b.road().child(i)->position().z, c.activeZ[size_t(i)]) << "piece " << i;
            }
        }
    }
}

// A second build over the same block switches the pieces the first one switched off back on
// when the new record needs them.
TEST(RoadMapBuilder, ASecondBuildSwitchesReusedPiecesBackOn) {
    DesignBlock b(4);
    b.builder->SetData(record(1));
    ASSERT_FALSE(b.road().child(3)->object().activeSelf());
    b.builder->SetData(record(4));
    ASSERT_EQ(b.road().childCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(b.road().child(i)->object().activeSelf()) << "piece " << i;
}

// Gates take the next child of the gate container (a hand-placed one is switched on and moved),
// get their item and value, and show or hide their frame; a name that is no item kind still
// takes a gate but gives it nothing; the final gate is added after them and takes no gate index.
TEST(RoadMapBuilder, PlacesGatesWithTheirItemsAndTheFinalGateAfterThem) {
    DesignBlock b(0, 1);
    b.builder->SetData(record(1, {item("Gear", "-6,0,40", 0, false), item("Lantern", " 6 , 0.5 , 40 ", 9),
                                  item("Saw", "0,0,70", 5), item("FinalGate", "0,0,90")}));
    ASSERT_EQ(b.gates().childCount(), 4);
    EXPECT_EQ(b.gates().child(0)->object().name(), "Placed0");
    EXPECT_TRUE(b.gates().child(0)->object().activeSelf());

    GateController* gear = b.gate(0);
    EXPECT_EQ(gear->node().position(), engine::Vec3(-6, 0, 40));
    EXPECT_EQ(gear->objectType(), ObjectType::Gear);
    EXPECT_EQ(gear->Value(), 0.f);
    EXPECT_EQ(gear->GetValue(), 20);
    EXPECT_EQ(gear->_ItemGroup->childCount(), 1);
    EXPECT_FALSE(gear->GateRenderer()->object().activeSelf()) << "its frame is hidden";

    GateController* none = b.gate(1);
    EXPECT_EQ(none->node().position(), engine::Vec3(6, 0.5f, 40));
    EXPECT_EQ(none->objectType(), ObjectType::None);
    EXPECT_EQ(none->_ItemGroup->childCount(), 0) << "no item for a name that is no item kind";

    GateController* saw = b.gate(2);
    EXPECT_EQ(saw->objectType(), ObjectType::Saw);
    EXPECT_EQ(saw->Value(), 5.f);
    EXPECT_TRUE(saw->GateRenderer()->object().activeSelf());

    EXPECT_NE(b.gates().child(3)->object().getComponent<FinalGateController>(), nullptr);
    EXPECT_EQ(b.gates().child(3)->position(), engine::Vec3(0, 0, 90));
}

// A zone generates its saved positions, a group lays out its formation with the entry's values,
// and a "Zombie" name of neither kind, last, places nothing; the routines outlive SetData.
TEST(RoadMapBuilder, PlacesZonesAndGroupsAndNothingForAnUnknownZombieName) {
    DesignBlock b;
    b.builder->SetData(
        record(1, {item("ZombieZone", "0,0,45", 0, true, "", 2.f),
                   item("ZombieGroup", "0,0,80", 5, true, "1,0,2", 0.75f), item("ZombieBoss", "0,0,95", 3)}));
    ASSERT_EQ(b.zombies().childCount(), 2);
    auto* zone = b.zombies().child(0)->object().getComponent<ZombieZoneController>();
    auto* group = b.zombies().child(1)->object().getComponent<ZombieGroupController>();
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(zone->node().position(), engine::Vec3(0, 0, 45));
    EXPECT_EQ(group->node().position(), engine::Vec3(0, 0, 80));
    EXPECT_EQ(group->_Group->localPosition(), engine::Vec3(1, 0, 2));
    EXPECT_EQ(group->_Amount, 5);
    EXPECT_FLOAT_EQ(group->_ZombieDmg, 0.75f);
    EXPECT_EQ(group->ListZombieController().size(), 5u);
    EXPECT_EQ(zone->ListZombieController().size(), 8u) << "a zone's first batch";
    EXPECT_TRUE(b.builder->GenerationRunning());
    for (int i = 0; i < 200 && b.builder->GenerationRunning(); ++i) b.g.host.runFixedSteps(1);
    EXPECT_FALSE(b.builder->GenerationRunning());
    EXPECT_EQ(zone->ListZombieController().size(), zone->_ZombiePosition.size());
    EXPECT_FLOAT_EQ(zone->_ZombieDmg, 1.f) << "the builder's damage does not reach a zone";
}

TEST(RoadMapBuilder, ReadsPositionsOfThreeNumbersOrMore) {
    struct Case {
        const char* text;
        bool ok;
        engine::Vec3 v;
    };
    for (const Case& c : {Case{"1,2,3", true, {1, 2, 3}}, Case{" -6 , 0.5 , +45 ", true, {-6, 0.5f, 45}},
                          Case{"1,2,3,4", true, {1, 2, 3}}, Case{"1,2", false, {}}, Case{"1,x,3", false, {}},
                          Case{"1,,3", false, {}}, Case{"1,nan,3", false, {}}, Case{"1,2e1,3", true, {1, 20, 3}}}) {
        engine::Vec3 v;
        EXPECT_EQ(RoadMapData::ParseVector(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
}

// The single-gate tool gives its gate the item, names itself after the kind, and hides and shows
// the frame; its commands run by name.
TEST(HelperEditSingleGate, CreatesTheItemNamesItselfAndTogglesTheFrame) {
    DesignBlock b(0, 2);
    engine::SceneObject& o = b.gates().child(1)->object();
    auto* helper = o.getComponent<HelperEditSingleGate>();
    ASSERT_NE(helper, nullptr);
    helper->_ObjectType = ObjectType::Saw;
    helper->_Value = 5;
    ASSERT_TRUE(helper->invoke("CreateItem"));
    GateController* gate = helper->_MainGate.get();
    EXPECT_EQ(o.name(), "1.SingleGate_Saw");
    EXPECT_EQ(gate->objectType(), ObjectType::Saw);
    EXPECT_EQ(gate->Value(), 5.f);
    ASSERT_EQ(gate->_ItemGroup->childCount(), 1);
    EXPECT_EQ(gate->_ItemGroup->child(0)->object().name(), "TheSaw");
    ASSERT_TRUE(helper->invoke("HideRenderer"));
    EXPECT_FALSE(gate->GateRenderer()->object().activeSelf());
    ASSERT_TRUE(helper->invoke("ShowRenderer"));
    EXPECT_TRUE(gate->GateRenderer()->object().activeSelf());
}
