/*
 * Checks that a value label follows the queue of gear gates once its current gate has been passed.
 * The scene is built without a car: the labels take their first gates shortly after the route is
 * built, and calling HideItem on a gate stands for passing it.
 */
#include <gtest/gtest.h>

#include "game/gates/GateController.h"
#include "game/gates/UIWorldObjInfo.h"
#include "game/levels/director_fixture.h"

using namespace director_test;

// Two labels, five gear gates: passing a labelled gate moves its label to the next queued one;
// with the queue empty the label switches off.
TEST_F(DirectorTest, APassedGateHandsItsLabelOn) {
    Json gates = Json::array();
    for (int i = 0; i < 5; ++i)
        gates.push_back({{"name", "Gate" + std::to_string(i)},
                         {"position", {0, 0, 10 * i}},
                         {"components", {{{"type", "GateController"}, {"_ObjectType", "Gear"}, {"_Value", 35}}}}});
    g.writeContent("Blocks/B1.json", blockJson("B1", 1, {0, 0, 0}, gates));
    catalogue = {{1, {1}}};
    directorPatch = {{"_ListUIWorldObjInfo", {"L0", "L1"}}, {"_InitCar", false}};
    for (const char* name : {"L0", "L1"})
        extraObjects.push_back({{"name", name}, {"components", {{{"type", "UIWorldObjInfo"}}}}});
    build();
    run(0.15f);
    auto gate = [&](int i) { return g.host.find("Gate" + std::to_string(i))->getComponent<GateController>(); };
    UIWorldObjInfo* first = g.host.find("L0")->getComponent<UIWorldObjInfo>();
    EXPECT_EQ(first->_Gate.get(), gate(0));
    gate(0)->HideItem();
    EXPECT_EQ(first->_Gate.get(), gate(2));
    EXPECT_EQ(first->node().position(), gate(2)->node().position() + engine::Vec3(0, 1, 0));
    g.host.runFixedSteps(1);
    EXPECT_EQ(first->node().position(), gate(2)->node().position() + engine::Vec3(0, 3.5f, 0));
    // The move to gate 2 left gates 3 and 4 queued. Hiding gate 1 sends L1 to gate 3 and hiding
    // gate 2 sends L0 to gate 4; the last two hides meet an empty queue, so both labels go
    // inactive and find no longer returns them.
    for (int i : {1, 2, 3, 4}) gate(i)->HideItem();
    EXPECT_EQ(g.host.find("L0"), nullptr);
    EXPECT_EQ(g.host.find("L1"), nullptr);
    EXPECT_TRUE(gm->QueueUIRequest().empty());
}
