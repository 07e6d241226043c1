#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/foundation/utils.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/weapons/DroneController.h"
#include "game/weapons/GrenateLauncherController.h"
#include "game/zombies/ZombieGroupController.h"
#include "support/game_host.h"

namespace {

using engine::Vec3;
using Korvath::Vehicle::Utils::ObjectType;

// The project's first car parked at the origin with a director, and range volumes placed by
// hand, everything through the real physics.
struct PlayWorld {
    PlayWorld() {
        g.build(R"([
          {"name": "Guidance"}, {"name": "CameraFollow"},
          {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true,
             "_InitCar": false, "_CombatDronePrefab": "Weapons/CombatDrone"}]}
        ])");
        director = GamePlayManager::_Instance.get();
        car = g.host.instantiate("Cars/Car1", Vec3(0), engine::kIdentityRotation)->getComponent<CarBehavior>();
        car->SetGuildance(&g.host.find("Guidance")->node(), &g.host.find("CameraFollow")->node(), nullptr, false);
        car->SetHp(100, 0);
        car->_ForceStop = true;
        director->_MainCar = engine::Ref<CarBehavior>(car);
        g.host.runFixedSteps(1);
    }
    // A trigger volume tagged `tag` (a group carries a ZombieGroupController without zombies).
    engine::SceneObject* volume(const std::string& tag, Vec3 at, Vec3 size) {
        engine::SceneObject* o = g.host.createObject(tag);
        o->setTag(tag);
        o->node().setPosition(at);
        auto* box = o->addComponent<engine::BoxCollider>();
        box->setTrigger(true);
        box->setSize(size);
        if (tag == "ZombieGroup") o->addComponent<ZombieGroupController>();
        return o;
    }
    int count(const std::string& name) const {
        int n = 0;
        g.host.forEachActiveObject([&](engine::SceneObject& o) { n += o.name() == name; });
        return n;
    }
    void run(float seconds) {
        for (int i = 0, n = int(seconds / 0.05f + 0.5f); i < n; ++i) g.host.runFrame(0.05f);
    }

    testing_support::GameHost g{true};
    GamePlayManager* director = nullptr;
    CarBehavior* car = nullptr;
};

// The launcher slot: switched on by the car, the turret sees a group through its own range
// volume and shoots; the car does not take the range volume's overlaps for its own; once the
// slot's time is up the turret is hidden and silent.
TEST(WeaponsInPlay, TheCarsLauncherShootsAGroupInRange) {
    PlayWorld w;
    w.volume("ZombieGroup", Vec3(0, 3, 30), Vec3(26, 6, 10));
    w.volume("SlowZone", Vec3(0, 3, 20), Vec3(26, 6, 4));
    auto* launcher = w.car->object().getComponentInChildren<GrenateLauncherController>(true);
    ASSERT_NE(launcher, nullptr);
    w.car->_EquipmentsInfo._Grenate = true;
    w.car->UnlockEquipment(ObjectType::GrenateLauncher, 10.f);
    w.run(0.3f);
    EXPECT_TRUE(launcher->_Target);
    EXPECT_GE(w.count("Grenade"), 1);
    w.run(0.7f);
    EXPECT_FALSE(w.car->OnSlowZone()) << "the launcher's range is not the car's volume";
    w.run(9.5f);
    EXPECT_FALSE(w.car->EquipInfo()._Grenate);
    EXPECT_FALSE(launcher->object().activeInHierarchy());
    w.run(2.f);
    EXPECT_EQ(w.count("Grenade"), 0);
}

// In a slow zone each volley ends at once without a shot; the launcher stays ready, so the
// next attempt comes a count down later.
TEST(WeaponsInPlay, NoVolleysWhileTheCarIsSlowed) {
    PlayWorld w;
    auto* launcher = w.car->object().getComponentInChildren<GrenateLauncherController>(true);
    w.car->_EquipmentsInfo._Grenate = true;
    w.car->UnlockEquipment(ObjectType::GrenateLauncher, 10.f);
    w.run(0.1f);
    w.car->_OnSlowZone = true;
    w.volume("ZombieGroup", Vec3(0, 3, 30), Vec3(26, 6, 10));
    w.run(2.f);
    EXPECT_EQ(w.count("Grenade"), 0);
    EXPECT_TRUE(launcher->_Target);
    EXPECT_TRUE(launcher->_AllowFire);
    EXPECT_LE(launcher->_TimeCount, launcher->_CountDown + 0.05f) << "attempts keep resetting the count";
    w.car->_OnSlowZone = false;
    w.run(0.8f);
    EXPECT_GE(w.count("Grenade"), 1);
}

// The drone gate's drone: spawned at its parking place beside the car, it closes on the car's
// drone mount, fires a missile at a group its range volume meets, then parks, clears the car's
// flag and is gone 5 s later.
TEST(WeaponsInPlay, TheDroneFollowsFiresParksAndLeaves) {
    PlayWorld w;
    w.car->_EquipmentsInfo._CombatDrone = true;
    w.car->UnlockEquipment(ObjectType::CombatDrone, 4.f);
    DroneController* drone = w.director->_CurrentDrone.get();
    ASSERT_NE(drone, nullptr);
    const Vec3 mount = w.car->DronePosition()->position();
    EXPECT_EQ(drone->node().position(), mount + w.director->DroneInitPosition());
    w.run(2.f);
    EXPECT_LT(glm::length(drone->node().position() - mount), 0.01f);
    w.volume("ZombieGroup", Vec3(0, 3, 45), Vec3(26, 6, 10));
    w.run(0.2f);
    EXPECT_EQ(w.count("Missile"), 1);
    w.run(2.f);
    EXPECT_FALSE(w.car->EquipInfo()._CombatDrone);
    w.run(2.f);
    EXPECT_LT(glm::length(drone->node().position() - (mount + w.director->DroneInitPosition())), 0.01f);
    EXPECT_TRUE(w.director->_CurrentDrone);
    w.run(2.7f);
    EXPECT_TRUE(w.director->_CurrentDrone) << "4.9 s after the end of work";
    w.run(0.3f);
    EXPECT_FALSE(w.director->_CurrentDrone);
}

}  // namespace
