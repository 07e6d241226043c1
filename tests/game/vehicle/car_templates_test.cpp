/*
 * Checks the three real car templates, first as they are built and then in play under a real
 * director. A helper sets up a bare scene in which DoUpgrade places a car and gates are passed by
 * sending both trigger events by hand. From there the tests follow the change from one model to
 * the next, with its hit points and running equipment, and the drive from the start block to the
 * halt after the win. A level-up can replace the car object, so a test must ask the director for
 * the car again after a gear gate.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/particles.h"
#include "engine/media/render.h"
#include "engine/physics/physics.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

namespace {

using Korvath::Vehicle::Utils::ObjectType;

// The index is the car's level, counted from 0; the tests rely on this order.
const char* const kCars[] = {"Cars/Car1", "Cars/Car2", "Cars/Car3"};

// The bare body has to come first, as the template test treats index 0 differently from the
// equipment slots.
std::vector<CarEquipmentRoot*> slotsOf(const CarBehavior& car) {
    return {car._EquipmentLv0.get(),      car._EquipmentLv1.get(),      car._EquipmentLv1_FrontSaw.get(),
            car._EquipmentLv2Left.get(),  car._EquipmentLv2Right.get(), car._EquipmentLv3.get()};
}

float volume(const engine::Vec3& v) { return v.x * v.y * v.z; }

}  // namespace

TEST(CarTemplates, EachCarIsCompleteAndCarriesItsLevel) {
    testing_support::GameHost g(true);
    engine::LogCapture log;
    // Starts at 0 so that the first car passes the comparison as long as its body has any size.
    float lastBodyVolume = 0;
    std::vector<engine::Colour> paints;
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(kCars[level]);
        engine::SceneObject* proto = g.host.resources().loadTemplate(kCars[level]);
        ASSERT_NE(proto, nullptr);
        engine::SceneObject* o = g.host.clone(*proto, engine::Vec3(0), engine::kIdentityRotation);
        auto* car = o->getComponent<CarBehavior>();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(o->tag(), "Car");
        EXPECT_EQ(car->CurrentLevel(), level);
        EXPECT_EQ(car->_NextLevel, level + 1);
        EXPECT_TRUE(car->_ForceStop) << "waits for the first touch";
        EXPECT_GE(car->_MoveSpeed, 35.f);
        EXPECT_LE(car->_MoveSpeed, 45.f);
        EXPECT_GT(car->_TurnSpeed, 10.f);
        EXPECT_GT(car->_OffsetToCamera.y, 0.f);
        EXPECT_LT(car->_OffsetToCamera.z, 0.f) << "the camera sits behind the car";
        for (engine::Node* n : {car->_Model.get(), car->_ExpPoint.get(), car->_LookPoint.get(), car->DronePosition()}) {
            ASSERT_NE(n, nullptr);
            EXPECT_TRUE(n->isChildOf(o->node()));
        }
        ASSERT_NE(car->_LevelUpFx.get(), nullptr);
        EXPECT_FALSE(car->_LevelUpFx->isPlaying()) << "the effect waits for a gear gate";

        auto* body = o->getComponent<engine::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic());
        // The root carries the trigger that meets gates and zones, while the solid colliders on
        // the slots are what zombies touch. The two kinds must not be swapped.
        auto* sensor = o->getComponent<engine::BoxCollider>();
        ASSERT_NE(sensor, nullptr);
        EXPECT_TRUE(sensor->isTrigger()) << "gates and zones are seen through the root's volume";

        std::vector<CarEquipmentRoot*> slots = slotsOf(*car);
        for (size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            ASSERT_NE(slots[i], nullptr);
            // Compared with the slots before it, so two fields that refer to the same slot are
            // found.
            for (size_t j = 0; j < i; ++j) EXPECT_NE(slots[i], slots[j]);
            auto* collider = slots[i]->object().getComponent<engine::BoxCollider>();
            ASSERT_NE(collider, nullptr);
            EXPECT_FALSE(collider->isTrigger()) << "zombies touch the slots";
            EXPECT_EQ(slots[i]->object().tag(), "Car");
            // A slot without a model does nothing when activated or deactivated, so the body
            // cannot be switched off with the equipment.
            if (i == 0) {
                EXPECT_FALSE(slots[i]->_EquipmentModel) << "nothing may hide the bare body";
            } else {
                ASSERT_TRUE(slots[i]->_EquipmentModel);
                EXPECT_FALSE(slots[i]->_EquipmentModel->activeSelf());
                EXPECT_FALSE(slots[i]->_EquipmentModel->getComponentsInChildren<engine::MeshRenderer>(true).empty());
            }
        }
        const float bodyVolume = volume(slots[0]->object().getComponent<engine::BoxCollider>()->size());
        EXPECT_GT(bodyVolume, lastBodyVolume) << "each level is bigger";
        lastBodyVolume = bodyVolume;
        auto* chassis = slots[0]->object().node().find("Chassis");
        ASSERT_NE(chassis, nullptr);
        const engine::Colour paint = chassis->object().getComponent<engine::MeshRenderer>()->material().colour;
        // Compared with every earlier car and not just the last one, so the first and third may
        // not share a colour either.
        for (const engine::Colour& other : paints) EXPECT_NE(paint, other) << "each level has its own colour";
        paints.push_back(paint);
    }
    // The first error is read only if the check fails, and then the list is not empty.
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

namespace {

// The director of a bare play scene placing the real car templates.
struct ContentDirector {
    ContentDirector() {
        // With _InitCar off the scene starts without a car, so a test decides by its own DoUpgrade
        // call which level is placed.
        g.build(R"([
          {"name": "Guidance"}, {"name": "CameraFollow"},
          {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true,
            "_InitCar": false, "_MovementGuildance": "Guidance", "_CameraGuildance": "CameraFollow",
            "_Car1": "Cars/Car1", "_Car2": "Cars/Car2", "_Car3": "Cars/Car3",
            "_CombatDronePrefab": "Weapons/CombatDrone"}]}])");
        director = GamePlayManager::_Instance.get();
        g.host.runFixedSteps(1);
    }
    void passGear(float value) { pass(ObjectType::Gear, value); }
    void pass(ObjectType type, float value) {
        engine::SceneObject* gate = g.host.createObject("Gate");
        gate->setTag("Gate");
        auto* gc = gate->addComponent<GateController>();
        gc->_ObjectType = type;
        gc->_Value = value;
        engine::TriggerEvent e;
        e.otherObject = gate;
        // Fetched once, so that both events go to the same car even if one of them makes the
        // director put another in its place.
        CarBehavior* car = director->MainCar();
        car->onTriggerEnter(e);
        car->onTriggerExit(e);
        g.host.runFixedSteps(1);  // the replaced car goes at the end of the frame
    }
    testing_support::GameHost g{true};
    GamePlayManager* director = nullptr;
};

}  // namespace

TEST(CarTemplates, FullExperienceBarsClimbThroughTheThreeCars) {
    ContentDirector d;
    d.director->DoUpgrade(0);
    CarBehavior* car = d.director->MainCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->CurrentLevel(), 0);
    EXPECT_FLOAT_EQ(car->Hp(), 125);
    car->_ForceStop = false;
    // Half a second of driving moves the car off the origin; otherwise a replacement placed at the
    // start would go unnoticed.
    d.g.host.runFixedSteps(25);
    const float z = car->node().position().z;
    ASSERT_GT(z, 0.f);

    // 100 fills the bar in one go. The new car takes over 125 hit points and gains 25, and the
    // same 25 become its bonus.
    d.passGear(100);
    car = d.director->MainCar();
    EXPECT_EQ(car->CurrentLevel(), 1);
    EXPECT_FLOAT_EQ(car->Hp(), 150);
    EXPECT_FLOAT_EQ(car->_BonusHp, 25);
    EXPECT_FALSE(car->_ForceStop) << "a replacement drives on";
    EXPECT_NEAR(car->node().position().z, z, 1.f) << "placed where the old car was";
    // The old car must be gone after the step that the helper runs, or two cars would drive side
    // by side.
    EXPECT_EQ(d.g.host.findAll<CarBehavior>().size(), 1u);

    d.passGear(100);
    car = d.director->MainCar();
    EXPECT_EQ(car->CurrentLevel(), 2);

    d.passGear(100);  // the top car stays and grows
    EXPECT_EQ(d.director->MainCar(), car);
    EXPECT_EQ(car->CurrentLevel(), 2);
}

// Each car model reaches the final gate at full speed, runs on for the 2.5 s before the win
// screen, brakes to a halt and stops with its nose still on the end block's road.
TEST(CarTemplates, EveryCarStopsOnTheRoadAfterTheWin) {
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(kCars[level]);
        ContentDirector d;
        engine::SceneObject* end = d.g.host.instantiate("Blocks/EndBlock", engine::Vec3(0), engine::kIdentityRotation);
        ASSERT_NE(end, nullptr);
        engine::Node* roadEnd = end->node().find("EndPoint");
        ASSERT_NE(roadEnd, nullptr);
        d.director->DoUpgrade(level);
        CarBehavior* car = d.director->MainCar();
        ASSERT_NE(car, nullptr);
        const float start = -60.f;
        // Car and guidance are moved back together, so that they start level as they would on the
        // road.
        car->node().setPosition(engine::Vec3(0, 0, start));
        d.g.host.find("Guidance")->node().setPosition(engine::Vec3(0, 0, start));
        car->_FowardSpeedRate = 1.f;  // arriving at full speed, as from the road before
        car->_ForceStop = false;
        int steps = 0;
        // At most 1000 steps, or 20 s, so a car that never wins ends the loop and fails the
        // assertion below.
        while (!car->_ForceStop && steps < 50 * 20) {
            d.g.host.runFixedSteps(1);
            ++steps;
        }
        ASSERT_TRUE(car->_ForceStop) << "the win stops the car";
        const float halfLength = car->_EquipmentLv0->object().getComponent<engine::BoxCollider>()->size().z * 0.5f;
        const float nose = car->node().position().z + halfLength;
        const engine::Node* gate = end->node().find("Gates/FinalGate");
        ASSERT_NE(gate, nullptr);
        // Even at 35 units a second, the lowest speed allowed for these cars, 2.5 s cover 87.5
        // units, so 60 leaves room for differences between the models.
        EXPECT_GT(nose, gate->position().z + 60.f) << "it drove through the gate and on";
        EXPECT_LT(nose, roadEnd->position().z) << "the nose is still on the road";
    }
}

// Equipment running when the car changes model runs on for the time it had left, on the new
// car's slots, and its end clears the new car's flags; hit points stay within the new maximum.
TEST(CarTemplates, AnUpgradeCarriesRunningEquipmentWithItsTimeAndCapsTheHitPoints) {
    ContentDirector d;
    d.director->DoUpgrade(0);
    d.director->MainCar()->_ForceStop = false;
    d.pass(ObjectType::Saw, 0);
    d.pass(ObjectType::HeadAmour, 0);
    d.g.host.runFixedSteps(100);  // 2 s
    // The drone takes its time from the gate's value, here 12 s, while the slots run for 10 s
    // whatever the gate says.
    d.pass(ObjectType::CombatDrone, 12);
    d.pass(ObjectType::FrontSaw, 0);
    d.g.host.runFixedSteps(100);  // 4 s after the saws, 2 s after the front saw
    d.passGear(100);
    CarBehavior* car = d.director->MainCar();
    ASSERT_EQ(car->CurrentLevel(), 1);
    EXPECT_FLOAT_EQ(car->Hp(), 150) << "125 carried over plus 25, the new maximum";
    const EquipmentsInfo& info = car->EquipInfo();
    EXPECT_TRUE(info._Saw && info._HeadAmour && info._HeadFrontSaw && info._CombatDrone);
    EXPECT_TRUE(car->_EquipmentLv2Left->OnApply() && car->_EquipmentLv2Right->OnApply());
    EXPECT_TRUE(car->_EquipmentLv1->OnApply() && car->_EquipmentLv1->_EquipmentModel->activeInHierarchy());
    EXPECT_TRUE(car->_EquipmentLv1_FrontSaw->OnApply());
    // Each gate above took one step of 0.02 s.
    EXPECT_NEAR(car->_EquipmentLv2Left->RemainingTime(), 5.9f, 0.001f);
    EXPECT_NEAR(car->_EquipmentLv1_FrontSaw->RemainingTime(), 7.96f, 0.001f);

    // These 6 s end the saws and the armour. The front saw has 1.96 s left after them and the
    // drone 3.94 s, so the next 3 s end only the front saw and the last 2 s the drone.
    d.g.host.runFixedSteps(6 * 50);  // past the saws' and the armour's 5.9 s
    EXPECT_FALSE(car->EquipInfo()._Saw);
    EXPECT_FALSE(car->EquipInfo()._HeadAmour);
    EXPECT_FALSE(car->_EquipmentLv2Left->OnApply());
    EXPECT_TRUE(car->EquipInfo()._HeadFrontSaw) << "8 s left at the upgrade";
    EXPECT_TRUE(car->EquipInfo()._CombatDrone) << "the drone's 12 s";
    d.g.host.runFixedSteps(3 * 50);
    EXPECT_FALSE(car->EquipInfo()._HeadFrontSaw);
    EXPECT_FALSE(car->_EquipmentLv1_FrontSaw->OnApply());
    d.g.host.runFixedSteps(2 * 50);
    EXPECT_FALSE(car->EquipInfo()._CombatDrone) << "the drone's end reaches the new car";

    // A full second car becomes the third: 150 + 50 would pass the new maximum of 175.
    ASSERT_FLOAT_EQ(car->Hp(), 150);
    d.passGear(100);
    car = d.director->MainCar();
    ASSERT_EQ(car->CurrentLevel(), 2);
    EXPECT_FLOAT_EQ(car->_BonusHp, 50);
    // The maximum is 125 plus the bonus of 50, so the sum of 200 is cut to 175.
    EXPECT_FLOAT_EQ(car->Hp(), 175);
}

// Every kind of equipment that runs when the car changes model goes on, on the new car's own
// slots, for exactly the time it had left, and its end then clears the new car's flag.
TEST(CarTemplates, EveryKindOfEquipmentRunsOnOverAnUpgradeForTheTimeItHadLeft) {
    // The slots are named by pointers to members and not by objects, because they must be looked
    // up on the new car, which does not exist yet when the table is made. The drone has none, so
    // only its flag is followed.
    struct Kind {
        ObjectType type;
        float value;
        bool EquipmentsInfo::*flag;
        std::vector<engine::Ref<CarEquipmentRoot> CarBehavior::*> slots;
    };
    const Kind kinds[] = {
        {ObjectType::HeadAmour, 0, &EquipmentsInfo::_HeadAmour, {&CarBehavior::_EquipmentLv1}},
        {ObjectType::FrontSaw, 0, &EquipmentsInfo::_HeadFrontSaw, {&CarBehavior::_EquipmentLv1_FrontSaw}},
        {ObjectType::Saw, 0, &EquipmentsInfo::_Saw, {&CarBehavior::_EquipmentLv2Left, &CarBehavior::_EquipmentLv2Right}},
        {ObjectType::GrenateLauncher, 0, &EquipmentsInfo::_Grenate, {&CarBehavior::_EquipmentLv3}},
        {ObjectType::CombatDrone, 10, &EquipmentsInfo::_CombatDrone, {}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(Korvath::Vehicle::Utils::ToString(k.type));
        ContentDirector d;
        d.director->DoUpgrade(0);
        d.director->MainCar()->_ForceStop = false;
        // The slots run 10 s by themselves and the drone gets its 10 from the table, so the same
        // timeline fits every kind.
        d.pass(k.type, k.value);     // on for 10 s, one step of it gone
        d.g.host.runFixedSteps(100);  // 2 s more: 7.98 s left
        d.passGear(100);              // the new car's first step: 7.96 s left
        CarBehavior* car = d.director->MainCar();
        ASSERT_EQ(car->CurrentLevel(), 1);
        EXPECT_TRUE(car->EquipInfo().*k.flag) << "carried over";
        for (auto slot : k.slots) {
            CarEquipmentRoot* s = (car->*slot).get();
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->OnApply()) << "running on the new car";
            EXPECT_NEAR(s->RemainingTime(), 7.96f, 0.001f) << "with the time it had left, not a fresh 10 s";
        }
        // 396 steps take 7.92 of the 7.96 s. The three steps after that add 0.06 s and pass the
        // end.
        d.g.host.runFixedSteps(396);  // 0.04 s left
        EXPECT_TRUE(car->EquipInfo().*k.flag) << "still on just before its time is up";
        d.g.host.runFixedSteps(3);
        EXPECT_FALSE(car->EquipInfo().*k.flag) << "its end reaches the new car";
        for (auto slot : k.slots) EXPECT_FALSE((car->*slot)->OnApply());
    }
}

// The engine idles while the car waits, rises with its speed and falls silent after a defeat.
TEST(CarTemplates, TheEnginePitchFollowsTheSpeed) {
    ContentDirector d;
    d.director->DoUpgrade(0);
    CarBehavior* car = d.director->MainCar();
    auto* engineSound = car->object().node().find("EngineSound")->object().getComponent<engine::AudioSource>();
    ASSERT_NE(engineSound, nullptr);
    d.g.host.runFixedSteps(2);
    EXPECT_TRUE(engineSound->isPlaying());
    const float idle = engineSound->pitch();
    car->_ForceStop = false;
    d.g.host.runFixedSteps(10);
    // After 0.2 s the car is still speeding up, so the pitch must lie between idling and cruising.
    const float starting = engineSound->pitch();
    d.g.host.runFixedSteps(100);
    const float cruising = engineSound->pitch();
    EXPECT_LT(idle, starting);
    EXPECT_LT(starting, cruising);
    EXPECT_GT(cruising, 1.2f);
    // With the hit points at 0 the next call is enough to bring on the defeat, and it needs no
    // zombie for that.
    car->_Hp = 0;
    car->ReduceHp(nullptr, false, 0);
    d.g.host.runFixedSteps(1);
    EXPECT_FALSE(engineSound->isPlaying()) << "silent once the car is wrecked";
}

// Each car starts with its whole body, and the camera behind it, over the start block's road.
TEST(CarTemplates, EveryCarStartsOnTheRoad) {
    ContentDirector d;
    engine::SceneObject* start = d.g.host.instantiate("Blocks/StartBlock", engine::Vec3(0), engine::kIdentityRotation);
    ASSERT_NE(start, nullptr);
    engine::Node* surface = start->node().find("Road/Surface");
    ASSERT_NE(surface, nullptr);
    // The near edge is the centre less half the length, which takes the surface to be one unit
    // long before scaling.
    const float roadBegins = surface->position().z - surface->localScale().z * 0.5f;
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(kCars[level]);
        d.director->DoUpgrade(level);
        CarBehavior* car = d.director->MainCar();
        ASSERT_NE(car, nullptr);
        const float halfLength = car->_EquipmentLv0->object().getComponent<engine::BoxCollider>()->size().z * 0.5f;
        EXPECT_LE(roadBegins, car->node().position().z - halfLength);
        // The offset's z is negative, so this is the point behind the car where the camera stands,
        // and it has to be over the road too.
        EXPECT_LE(roadBegins, car->node().position().z + car->_OffsetToCamera.z);
        // Removed before the next round, and the step lets the removal take effect, so that each
        // model is placed at the start and not where the previous one stood.
        d.g.host.destroy(&car->object());
        d.g.host.runFixedSteps(1);
    }
}
