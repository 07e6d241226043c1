/*
 * Lets physics find the contacts that other tests hand to the car directly. The real car template
 * drives along a straight line through a fuel gate, a block gate and a slow zone, and hit points
 * and log show how often it met each. A volume met twice would leave a different sum or an extra
 * line in the log.
 */
#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "game/gates/GateController.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

// The real car template driven through real trigger volumes: every volume is met once, although
// the car's body and slot colliders overlap it as well as the car's own volume.
TEST(CarPhysics, TheCarMeetsEachVolumeOnceThroughItsOwnTrigger) {
    testing_support::GameHost g(true);
    ASSERT_NE(g.host.system<engine::PhysicsSystem>(), nullptr);
    g.build(R"([
      {"name": "Guidance"}, {"name": "CameraFollow"},
      {"name": "FuelGate", "tag": "Gate", "position": [0, 2, 20],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [24, 4, 1]},
                      {"type": "GateController", "_ObjectType": "Fuel", "_Value": 0, "_ItemGroup": "FuelGate/Item"}],
       "children": [{"name": "Item"}]},
      {"name": "BlockGate", "tag": "Gate", "position": [0, 2, 35],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [24, 4, 1]},
                      {"type": "GateController", "_ObjectType": "Block", "_Value": -12, "_ItemGroup": "BlockGate/Item"}],
       "children": [{"name": "Item"}]},
      {"name": "RoadA", "children": [{"name": "Slow", "tag": "SlowZone", "position": [0, 2, 55],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [24, 6, 10]}]}]}
    ])");
    engine::SceneObject* o = g.host.instantiate("Cars/Car1", engine::Vec3(0), engine::kIdentityRotation);
    ASSERT_NE(o, nullptr);
    auto* car = o->getComponent<CarBehavior>();
    // Placed as a replacement and not for the first time, so the car begins at full speed.
    car->SetGuildance(&g.host.find("Guidance")->node(), &g.host.find("CameraFollow")->node(), nullptr, false);
    car->SetHp(60, 0);
    car->_ForceStop = false;

    engine::LogCapture log;
    auto* fuelItem = &g.host.find("FuelGate")->node().find("Item")->object();
    float hpAfterFuel = -1;
    bool slowSeen = false;
    // At full speed the car covers 0.8 units a step, so 200 steps are ample for 80 units even with
    // the slow zone; the limit only ends a run that got stuck.
    for (int step = 0; step < 200 && car->node().position().z < 80; ++step) {
        g.host.runFixedSteps(1);
        // Taken on the first step after the fuel item vanishes, well before the block 15 units
        // further on can change the value: 60 + 40 = 100, then 100 - 12 = 88.
        if (hpAfterFuel < 0 && !fuelItem->activeSelf()) hpAfterFuel = car->Hp();
        slowSeen = slowSeen || car->OnSlowZone();
    }
    ASSERT_GT(car->node().position().z, 80.f);
    EXPECT_FLOAT_EQ(hpAfterFuel, 100) << "one fuel of 40";
    EXPECT_FLOAT_EQ(car->Hp(), 88) << "then one block of 12";
    EXPECT_TRUE(slowSeen);
    EXPECT_FALSE(car->OnSlowZone());
    // The zone is logged by its tag followed by its parent's name, here SlowZone and RoadA.
    EXPECT_EQ(log.texts(engine::LogLevel::Info),
              (std::vector<std::string>{"OnTriggerEnter SlowZoneRoadA _MaxForwardSpeedRate: 0.5",
                                        "OnTriggerExit SlowZoneRoadA _MaxForwardSpeedRate: 1"}));
    EXPECT_TRUE(log.errors().empty());
}
