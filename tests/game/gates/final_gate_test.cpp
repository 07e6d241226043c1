#include <gtest/gtest.h>

#include "engine/core/host.h"
#include "engine/log/log.h"
#include "engine/media/animation.h"
#include "game/gates/FinalGateController.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

// The project's final gate met by the project's car through the real physics: it opens once per
// car-tagged collider that enters and schedules the win.
TEST(FinalGatePhysics, TheCarDrivingInOpensTheGate) {
    testing_support::GameHost g(true);
    g.build(R"([{"name": "Guidance"}, {"name": "CameraFollow"}])");
    engine::SceneObject* gateObject = g.host.instantiate("Gates/FinalGate", engine::Vec3(0, 0, 30), engine::kIdentityRotation);
    ASSERT_NE(gateObject, nullptr);
    auto* gate = gateObject->getComponent<FinalGateController>();
    ASSERT_NE(gate, nullptr);
    engine::SceneObject* o = g.host.instantiate("Cars/Car1", engine::Vec3(0), engine::kIdentityRotation);
    auto* car = o->getComponent<CarBehavior>();
    car->SetGuildance(&g.host.find("Guidance")->node(), &g.host.find("CameraFollow")->node(), nullptr, false);
    car->_ForceStop = false;
    engine::LogCapture log;
    for (int step = 0; step < 200 && !gate->isScheduled("ShowWin"); ++step) g.host.runFixedSteps(1);
    EXPECT_TRUE(gate->isScheduled("ShowWin"));
    EXPECT_LT(car->node().position().z, 30.f);
    g.host.runFixedSteps(3);
    EXPECT_GT(gate->_Controller->normalizedTime(), 0.f) << "the opening animation runs";
    EXPECT_TRUE(log.errors().empty());
}
