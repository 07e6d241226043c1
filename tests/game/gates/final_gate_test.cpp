#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/animation.h"
#include "game/gates/FinalGateController.h"
#include "game/vehicle/CarBehavior.h"
#include "game/ui/screens_fixture.h"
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

namespace {
// A final gate with an animator, placed on the director's tiny road beside the screens.
struct FinalGateTest : director_test::ScreensTest {
    FinalGateController* gate = nullptr;
    void buildWithGate() {
        buildWithScreens();
        engine::SceneObject* o = g.host.createObject("FinalGate");
        o->node().setPosition(engine::Vec3(0, 0, 300));
        gate = o->addComponent<FinalGateController>();
        gate->_Controller = engine::Ref<engine::Animator>(o->addComponent<engine::Animator>());
    }
    void enter(engine::SceneObject* other) { gate->onTriggerEnter(engine::TriggerEvent{nullptr, nullptr, other}); }
};
}  // namespace

// Only the car opens the gate. The win screen comes 2.5 s after the car touches it, and the car
// drives on for 2 s more before it stops: 4.5 s from the touch to the stop.
TEST_F(FinalGateTest, TheWinScreenComesAfter25sAndTheCarStops2sLater) {
    buildWithGate();
    CarBehavior* car = gm->MainCar();
    ASSERT_NE(car, nullptr);
    car->StartMoving();
    for (const char* tag : {"Zombie", "Gate", "ZombieGroup"}) {
        engine::SceneObject* other = g.host.createObject(tag);
        other->setTag(tag);
        enter(other);
    }
    EXPECT_FALSE(gate->isScheduled("ShowWin")) << "only the car opens the gate";
    EXPECT_FALSE(gate->_Controller->isTriggerSet("OpenGate"));
    enter(&car->object());
    EXPECT_TRUE(gate->_Controller->isTriggerSet("OpenGate"));
    run(2.46f);
    EXPECT_EQ(alpha("Win"), 0.f) << "not before 2.5 s";
    EXPECT_FALSE(car->_ReleaseCamera);
    run(0.08f);
    EXPECT_GT(alpha("Win"), 0.f) << "fading in at 2.5 s";
    EXPECT_TRUE(car->_ReleaseCamera) << "the car has been told it won";
    EXPECT_EQ(icon("Win"), "Icons/Car1");
    run(1.9f);  // 4.44 s
    EXPECT_FALSE(car->_ForceStop) << "still driving";
    EXPECT_EQ(alpha("Win"), 1.f);
    run(0.1f);  // 4.54 s
    EXPECT_TRUE(car->_ForceStop);
}
