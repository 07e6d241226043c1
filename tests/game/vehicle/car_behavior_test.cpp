/*
 * Checks the car's rules on a small rig, with no trigger volumes in play: a test builds gates,
 * zones or zombies, hands the contact to the car by itself and reads the car's fields, the event
 * sound, the effect and the log. Time passes only when the test asks for it, mostly in fixed steps
 * of 0.02 s, so timers and easing can be checked to the step. Tests often write fields such as
 * _Hp, _Exp or _ForceStop first to start from a known state. The rig's car starts with 125 hit
 * points and no bonus, and as there is no level above it, a level-up makes it grow instead of
 * replacing it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "game/foundation/constant.h"
#include "game/ui/UIFullScreenEffect.h"
#include "game/vehicle/vehicle_rig.h"

using namespace vehicle_test;

namespace {

// The angle has no sign: a nose turned left reads as positive too, so a test that cares about the
// side must look at the forward vector as well. It equals the yaw only as long as the node turns
// about the vertical axis alone.
float yawDegrees(const engine::Node& n) { return engine::angleBetween(n.rotation(), engine::kIdentityRotation); }

}  // namespace

// ---------------- gates: experience, fuel, damage ----------------

TEST(CarGates, GearAddsItsValueOrTwentyDropsTheExcessAndAlwaysPlaysTheEffect) {
    // Experience has its threshold at 100. With 90 + 20 = 110 the bar is full, the 10 above is
    // lost, and the level-up adds 25 to both the hit points and the bonus.
    struct Case {
        float startExp, value, expectExp, expectHpGain;
    } cases[] = {
        {0, 0, 20, 0},     // the default gear
        {0, 35, 35, 0},    // the gate's own value
        {90, 20, 0, 25},   // past 100: back to 0, not to 10, and a level-up at the top level
        {80, 20, 0, 25},   // exactly 100 levels up too
        {10, -5, 5, 0},    // a negative value is taken as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.startExp) + " value " + std::to_string(c.value));
        // A fresh rig for each case, since a level-up leaves a larger bonus and more hit points
        // behind.
        CarRig r;
        r.car->_Exp = c.startExp;
        const float hp = r.car->Hp(), bonus = r.car->_BonusHp;
        // Stopped first, so that an effect seen emitting afterwards can only have been started by
        // this gate.
        r.fx->stop();
        r.pass(r.gate(ObjectType::Gear, c.value));
        EXPECT_FLOAT_EQ(r.car->_Exp, c.expectExp);
        EXPECT_FLOAT_EQ(r.car->Hp(), hp + c.expectHpGain);
        EXPECT_FLOAT_EQ(r.car->_BonusHp, bonus + c.expectHpGain);
        EXPECT_TRUE(r.fx->isEmitting()) << "every gear gate plays the level-up effect";
        EXPECT_EQ(r.eventClip(), "Sounds/GetGear");
    }
}

TEST(CarGates, EveryGearGateOfARowPlaysTheEffectAgain) {
    CarRig r;
    for (int i = 0; i < 3; ++i) {
        // Stopping ends the emission only; isPlaying() stays true while old particles live. The 60
        // steps give them 1.2 s, and the assertion below makes sure that the next burst starts
        // from nothing.
        r.fx->stop();
        r.host.runFixedSteps(60);  // the particles of the last burst die out
        ASSERT_FALSE(r.fx->isPlaying());
        r.pass(r.gate(ObjectType::Gear, 10));
        EXPECT_TRUE(r.fx->isEmitting()) << "gate " << i;
    }
    // Three times 10 stays far below 100, so no level-up takes part in this test.
    EXPECT_FLOAT_EQ(r.car->_Exp, 30);
}

TEST(CarGates, FuelAddsBonusOnTopAndNeverPassesTheMaximum) {
    // The result is the smaller of hp + amount + bonus and 125 + bonus, with an amount of 40 when
    // the gate's value is 0. For 100 hit points and a bonus of 25 that is 165 against 150, so 150.
    struct Case {
        float hp, bonus, value, expect;
    } cases[] = {
        {60, 0, 0, 100},    // 60 + 40
        {60, 25, 0, 125},   // 60 + 40 + 25, under the maximum of 150
        {100, 25, 0, 150},  // capped at 125 + 25
        {100, 0, 50, 125},  // capped at 125
        {10, 0, 15, 25},    // the gate's own value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hp " + std::to_string(c.hp) + " bonus " + std::to_string(c.bonus));
        CarRig r;
        r.car->_Hp = c.hp;
        r.car->_BonusHp = c.bonus;
        auto* g = r.gate(ObjectType::Fuel, c.value);
        // Entering only makes the gate the current one. The refill, the hidden item and the sound
        // are expected from the exit, which is why the two events are sent separately here.
        r.enter(g);
        EXPECT_FLOAT_EQ(r.car->Hp(), c.hp) << "fuel counts on leaving the gate";
        EXPECT_TRUE(CarRig::itemShown(g));
        r.exit(g);
        EXPECT_FLOAT_EQ(r.car->Hp(), c.expect);
        EXPECT_FALSE(CarRig::itemShown(g));
        EXPECT_EQ(r.eventClip(), "Sounds/GetFuel");
    }
}

TEST(CarGates, BlocksAndTanksHitOnEnteringAndSoundOnLeaving) {
    // A value of 0 stands for 30 points of damage with both types, hence 125 - 30 = 95. The last
    // case would give 20 - 30 = -10 and has to stop at 0, which is also a defeat.
    struct Case {
        ObjectType type;
        float hp, value, expect;
    } cases[] = {
        {ObjectType::Block, 125, -12, 113},    // the magnitude of the value
        {ObjectType::Block, 125, 0, 95},       // the default obstacle
        {ObjectType::HugeFuel, 125, 0, 95},
        {ObjectType::HugeFuel, 125, 50, 75},
        {ObjectType::Block, 20, 30, 0},        // never below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Korvath::Vehicle::Utils::ToString(c.type) + " " + std::to_string(c.value));
        CarRig r;
        r.car->_Hp = c.hp;
        auto* g = r.gate(c.type, c.value);
        r.enter(g);
        EXPECT_FLOAT_EQ(r.car->Hp(), c.expect);
        EXPECT_FALSE(CarRig::itemShown(g)) << "the item breaks as the car enters";
        // The clip is still empty on a fresh rig, so an item sound played too early would show up
        // here. Only the case that ends at 0 has a sound by now, that of the defeat.
        EXPECT_EQ(r.eventClip(), c.expect > 0 ? "" : "Sounds/Defeat") << "no item sound before leaving";
        r.exit(g);
        EXPECT_FLOAT_EQ(r.car->Hp(), c.expect) << "no second hit on leaving";
        // The block's sound is due even in the case that ended in defeat, where it takes the place
        // of the defeat sound as the last event clip. For HugeFuel no clip is checked.
        if (c.type == ObjectType::Block) {
            EXPECT_EQ(r.eventClip(), "Sounds/HitBlock");
        }
    }
}

TEST(CarGates, EquipmentGatesSetTheirFlagSwitchTheSlotOnAndPlayTheEffect) {
    // The flag is a pointer to member, so one loop can read a different field of the record for
    // each type. A null slot name means there is no slot to look at: the side saws fill two, the
    // drone none.
    struct Case {
        ObjectType type;
        bool EquipmentsInfo::*flag;
        const char* slot;
        const char* secondSlot;
    } cases[] = {
        {ObjectType::HeadAmour, &EquipmentsInfo::_HeadAmour, "Armour", nullptr},
        {ObjectType::FrontSaw, &EquipmentsInfo::_HeadFrontSaw, "FrontSaw", nullptr},
        {ObjectType::Saw, &EquipmentsInfo::_Saw, "SawLeft", "SawRight"},
        {ObjectType::GrenateLauncher, &EquipmentsInfo::_Grenate, "Launcher", nullptr},
        {ObjectType::CombatDrone, &EquipmentsInfo::_CombatDrone, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Korvath::Vehicle::Utils::ToString(c.type));
        CarRig r;
        // The director has no drone template here, so it ends the call at once; take it away.
        if (c.type == ObjectType::CombatDrone) r.host.destroyImmediate(&r.director->object());
        r.fx->stop();
        r.pass(r.gate(c.type, 3));
        EXPECT_TRUE(r.car->EquipInfo().*c.flag);
        EXPECT_TRUE(r.fx->isEmitting());
        EXPECT_EQ(r.eventClip(), "Sounds/GetItem");
        for (const char* name : {c.slot, c.secondSlot}) {
            if (!name) continue;
            CarEquipmentRoot* s = r.slot(name);
            EXPECT_TRUE(s->object().activeSelf()) << name;
            EXPECT_TRUE(s->OnApply()) << name;
            // activeInHierarchy() also requires the slot and its parents to be on, so a model
            // switched on under a slot that is still off would fail here.
            EXPECT_TRUE(s->_EquipmentModel->activeInHierarchy()) << name;
        }
    }
}

// The gate test above removes the director and finds the drone's flag set. Here the director is
// present and the flag ends up false, so it is the director's answer that clears it, with a line
// in the log.
TEST(CarGates, ADroneTheDirectorCannotSendIsClearedAgain) {
    CarRig r;
    engine::LogCapture log;
    r.pass(r.gate(ObjectType::CombatDrone, 8));
    EXPECT_FALSE(r.car->EquipInfo()._CombatDrone);
    EXPECT_TRUE(log.contains("drone"));
}

TEST(CarGates, OverlappingGatesCompleteOnlyTheFirst) {
    CarRig r;
    // Low enough that the refill of 40 is not cut by the maximum: 50 + 40 = 90. Had the block
    // counted instead, the car would be at 50 - 30 = 20.
    r.car->_Hp = 50;
    auto* fuel = r.gate(ObjectType::Fuel, 0, "FuelGate");
    auto* block = r.gate(ObjectType::Block, 0, "BlockGate");
    r.enter(fuel);
    r.enter(block);  // ignored while the fuel gate is current
    EXPECT_FLOAT_EQ(r.car->Hp(), 50);
    EXPECT_TRUE(CarRig::itemShown(block));
    // The car does not compare the gate it leaves with the one it entered. The exit from the block
    // therefore pays out the fuel, and the block is left unused with its item still showing.
    r.exit(block);  // leaving any gate completes the current one
    EXPECT_FLOAT_EQ(r.car->Hp(), 90);
    EXPECT_FALSE(CarRig::itemShown(fuel));
    EXPECT_TRUE(CarRig::itemShown(block));
    EXPECT_FALSE(r.car->_CurrentGate);
    // A second payout would lift the car from 90 to the maximum of 125, so an unchanged 90 proves
    // that the exit did nothing.
    r.exit(fuel);  // nothing is current any more
    EXPECT_FLOAT_EQ(r.car->Hp(), 90);
}

TEST(CarGates, AGateVolumeWithoutAGateIsLoggedAndIgnored) {
    CarRig r;
    engine::LogCapture log;
    engine::SceneObject* bare = r.host.createObject("BrokenGate");
    // The tag makes the car treat the object as a gate, but there is no GateController on it to
    // read a type or value from.
    bare->setTag("Gate");
    r.enter(bare);
    r.exit(bare);
    EXPECT_FALSE(r.car->_CurrentGate);
    EXPECT_FLOAT_EQ(r.car->Hp(), 125);
    // One error for the pair of events: the enter and the exit together must not report the same
    // object twice. The message has to name it, so that the broken object can be found in a scene.
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("BrokenGate"), std::string::npos);
}

// ---------------- zones ----------------

TEST(CarZones, AnOlderSlowZoneLeftInsideANewerOneKeepsTheCarSlow) {
    CarRig r;
    engine::LogCapture log;
    auto* first = r.zone("SlowZone", "Road1");
    auto* second = r.zone("SlowZone", "Road2");
    r.enter(first);
    r.enter(second);
    // The car holds on to the zone entered last, so leaving the older one has no effect. If any
    // exit ended the slowdown, the car would speed up while still inside the second zone.
    r.exit(first);
    EXPECT_TRUE(r.car->OnSlowZone());
    EXPECT_FLOAT_EQ(r.car->_MaxForwardSpeedRate, 0.5f);
    r.exit(second);
    EXPECT_FALSE(r.car->OnSlowZone());
    EXPECT_FLOAT_EQ(r.car->_MaxForwardSpeedRate, 1.f);
    // Two entries but a single exit: leaving the older zone is not even logged. The exact list
    // also fixes the wording and the order.
    EXPECT_EQ(log.texts(engine::LogLevel::Info),
              (std::vector<std::string>{"OnTriggerEnter SlowZoneRoad1 _MaxForwardSpeedRate: 0.5",
                                        "OnTriggerEnter SlowZoneRoad2 _MaxForwardSpeedRate: 0.5",
                                        "OnTriggerExit SlowZoneRoad2 _MaxForwardSpeedRate: 1"}));
}

TEST(CarZones, ASlowZoneHalvesTheCruisingSpeed) {
    CarRig r;
    r.car->_ForceStop = false;
    // The speed rate closes a tenth of its gap in each step, so after 100 steps the car is
    // practically at full speed. The 100 steps inside the zone let it settle again at half.
    r.host.runFixedSteps(100);
    auto* zone = r.zone("SlowZone", "Road");
    r.enter(zone);
    r.host.runFixedSteps(100);
    float z = r.car->node().position().z;
    // One step is measured on its own: 40 units a second, halved, over 0.02 s make 0.4 units.
    r.host.runFixedSteps(1);
    EXPECT_NEAR(r.car->node().position().z - z, 40 * 0.5f * 0.02f, 1e-3f);
}

TEST(CarZones, AWarningZoneCapsTheFrameTimeSoundsAndOpensTheWarning) {
    CarRig r;
    r.host.runFixedSteps(1);  // the warning folds itself away when it starts
    engine::Node& warning = r.host.find("Warning")->node();
    ASSERT_FLOAT_EQ(warning.localScale().y, 0.f);
    auto* zone = r.zone("WarningZone", "Zone");
    r.enter(zone);
    EXPECT_FLOAT_EQ(r.host.time().maximumDeltaTime(), 0.04f);
    EXPECT_EQ(r.eventClip(), "Sounds/ZombieZone");
    // The warning unfolds over time, not at once; 12 steps give it 0.24 s to reach its full
    // height.
    r.host.runFixedSteps(12);
    EXPECT_FLOAT_EQ(warning.localScale().y, 1.f);
    r.exit(zone);
    EXPECT_FLOAT_EQ(r.host.time().maximumDeltaTime(), 0.3333333f) << "the cap from before the zone";
}

// Leaving a warning zone puts back the cap that was in force on entering (a fixed 0.016 s ran
// every frame under 62 fps in slow motion); with overlapping zones, the cap from before the first.
TEST(CarZones, LeavingAWarningZoneRestoresTheFrameCapOfBefore) {
    CarRig r;
    // A cap that differs from the host's usual 0.3333333, so that putting back a fixed number
    // instead of the remembered one would be noticed.
    r.host.time().setMaximumDeltaTime(0.1f);
    auto* first = r.zone("WarningZone", "First");
    auto* second = r.zone("WarningZone", "Second");
    r.enter(first);
    // The cap is already 0.04 at this point. If the second zone remembered it as the one to
    // restore, the car would leave both zones with 0.04 instead of 0.1.
    r.enter(second);
    EXPECT_FLOAT_EQ(r.host.time().maximumDeltaTime(), 0.04f);
    r.exit(first);
    r.exit(second);
    EXPECT_FLOAT_EQ(r.host.time().maximumDeltaTime(), 0.1f);
    // One game second at 30 fps takes one real second again.
    const double t = r.host.time().time();
    // A frame of 1/30 s is shorter than the cap of 0.1 s, so nothing is cut and 30 frames add up
    // to 1 s. Under a cap of 0.016 s they would give only 0.48 s.
    for (int i = 0; i < 30; ++i) r.host.runFrame(1.f / 30.f);
    EXPECT_NEAR(r.host.time().time() - t, 1.0, 1e-3);
}

TEST(CarZones, OtherTagsAreIgnored) {
    CarRig r;
    // Some of these tags resemble those the car reacts to, and one is the tag of the car itself.
    // Entering and leaving must change neither hit points, speed nor the current gate.
    for (const char* tag : {"ZombieZone", "ZombieGroup", "Untagged", "Car"}) {
        auto* o = r.zone(tag, "Somewhere");
        r.pass(o);
    }
    EXPECT_FLOAT_EQ(r.car->Hp(), 125);
    EXPECT_FLOAT_EQ(r.car->_MaxForwardSpeedRate, 1);
    EXPECT_FALSE(r.car->_CurrentGate);
}

// ---------------- zombies ----------------

namespace {
// Only the damage is set, because that is all these tests need from a zombie; each test picks a
// number whose half and shares are easy to read.
ZombieController* makeZombie(CarRig& r, float dmg) {
    auto* zombie = r.host.createObject("Zombie")->addComponent<ZombieController>();
    zombie->_Dmg = dmg;
    return zombie;
}
}  // namespace

// GetCollider does two things in one call: it takes the damage off the car, and it returns the
// car's node if the zombie is to be thrown, or null if not. Both results depend on the part
// touched.
TEST(CarDamage, TheTouchedColliderDecidesDamageAndThrow) {
    struct Case {
        const char* collider;  // a slot, or "LookPoint" for any other part of the car
        bool sawsApplied;
        float expectLoss;
        bool thrown;
    } cases[] = {
        {"Body", false, 10, true},       // full, thrown
        {"Armour", false, 5, true},      // armour halves
        {"FrontSaw", false, 0, true},    // the front saw cancels
        {"SawLeft", true, 5, true},      // an applied side saw halves
        {"SawRight", true, 5, true},
        {"SawLeft", false, 10, false},   // a bare saw mount is like any other part
        {"SawRight", false, 10, false},
        {"LookPoint", false, 10, false},
        {"LookPoint", true, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.collider) + (c.sawsApplied ? " with saws" : ""));
        CarRig r;
        // The saws are picked up through a gate, as in play. The last case has them running while
        // another part is touched, which shows that saws protect their own side only and not the
        // whole car.
        if (c.sawsApplied) r.pass(r.gate(ObjectType::Saw, 0));
        ZombieController* zombie = makeZombie(r, 10);
        // LookPoint is a plain node of the car and not a slot, so it has to be looked up by name
        // in the car's tree.
        engine::SceneObject* touched = std::string(c.collider) == "LookPoint"
                                           ? &r.host.find("Car")->node().find("LookPoint")->object()
                                           : &r.slot(c.collider)->object();
        engine::Node* node = r.car->GetCollider(touched, zombie);
        EXPECT_FLOAT_EQ(r.car->Hp(), 125 - c.expectLoss);
        EXPECT_EQ(node, c.thrown ? &r.car->node() : nullptr);
    }
}

TEST(CarDamage, ASideSawSoftensHitsOnlyWhileApplied) {
    CarRig r;
    ZombieController* zombie = makeZombie(r, 10);
    engine::SceneObject* left = &r.slot("SawLeft")->object();
    r.pass(r.gate(ObjectType::Saw, 0));
    EXPECT_EQ(r.car->GetCollider(left, zombie), &r.car->node());
    EXPECT_FLOAT_EQ(r.car->Hp(), 120);
    // 505 steps are 10.1 s, just past the end of the saws. The same contact that cost 5 before now
    // costs the full 10, from 120 to 110, and throws nobody.
    r.host.runFixedSteps(505);  // the saws run out after 10 s
    EXPECT_FALSE(r.slot("SawLeft")->OnApply());
    EXPECT_EQ(r.car->GetCollider(left, zombie), nullptr);
    EXPECT_FLOAT_EQ(r.car->Hp(), 110);
}

TEST(CarDamage, DefeatShowsTheLoseScreenOnceAndStopsTheCar) {
    CarRig r;
    r.car->_ForceStop = false;
    r.host.runFixedSteps(5);
    UIFullScreenEffect* lose = GamePlayUIManager::_Instance->_LoseScreen.get();
    ZombieController* zombie = makeZombie(r, 10);
    // Less than the zombie's 10, so the hit has to stop at 0 and not at -2. This last hit still
    // throws the zombie.
    r.car->_Hp = 8;
    EXPECT_EQ(r.car->GetCollider(&r.slot("Body")->object(), zombie), &r.car->node());
    EXPECT_FLOAT_EQ(r.car->Hp(), 0);
    EXPECT_TRUE(r.car->_OnDead);
    EXPECT_TRUE(lose->_OnShow);
    EXPECT_EQ(r.eventClip(), "Sounds/Defeat") << "a defeat is heard";
    EXPECT_TRUE(r.car->_ReleaseCamera);
    EXPECT_FLOAT_EQ(r.car->_MaxForwardSpeedRate, 0);

    // More damage after defeat: no damage, no throw, no second lose screen.
    lose->_OnShow = false;
    EXPECT_EQ(r.car->GetCollider(&r.slot("Body")->object(), zombie), nullptr);
    r.pass(r.gate(ObjectType::Block, 0));
    r.car->ReduceHp(zombie, false, 0);
    EXPECT_FALSE(lose->_OnShow);

    const engine::Vec3 at = r.car->node().position();
    // The car must already stand here although _ForceStop is not set yet: the defeat itself halts
    // it, and the flag follows later.
    r.host.runFixedSteps(10);
    EXPECT_EQ(r.car->node().position(), at) << "a dead car stops at once";
    EXPECT_FALSE(r.car->_ForceStop);
    // With the 10 steps before, this makes 105 steps or 2.1 s since the defeat, just past the
    // delay of 2 s.
    r.host.runFixedSteps(95);  // DoForceStop 2 s after the defeat
    EXPECT_TRUE(r.car->_ForceStop);
}

TEST(CarDamage, ReduceHpHalvesOrTakesAShare) {
    // The share counts only when reduce is true, so the second case loses the full 8 in spite of
    // its 0.75. A share of 0 means half, and any other is the part taken off: 8 x (1 - 0.25) = 6,
    // and a share of 1 leaves no damage.
    struct Case {
        bool reduce;
        float decrease, expectLoss;
    } cases[] = {{false, 0, 8}, {false, 0.75f, 8}, {true, 0, 4}, {true, 0.25f, 6}, {true, 1, 0}};
    for (const Case& c : cases) {
        CarRig r;
        r.car->ReduceHp(makeZombie(r, 8), c.reduce, c.decrease);
        EXPECT_FLOAT_EQ(r.car->Hp(), 125 - c.expectLoss) << c.reduce << " " << c.decrease;
    }
}

// ---------------- movement ----------------

TEST(CarMovement, FullRightStopsAt10Point1AndTheNoseEasesBackWhileHeld) {
    CarRig r;
    r.car->_ForceStop = false;
    // The car slides only while the guidance is at a different x, so it is put to the side to let
    // the steering take effect.
    r.guidance->setPosition(engine::Vec3(10, 0, 0));
    r.input->_Rate = 1;  // finger held at the right edge
    float maxX = 0, peakYaw = 0;
    int steps = 0;
    // The count keeps a car that never reaches the edge from hanging the test; the assertion after
    // the loop then reports it. Position and yaw are sampled on each step, so an overshoot that is
    // corrected later would still be seen.
    while (r.car->node().position().x < 10.1f && steps < 200) {
        r.host.runFixedSteps(1);
        ++steps;
        maxX = std::max(maxX, r.car->node().position().x);
        peakYaw = std::max(peakYaw, yawDegrees(*r.car->_Model));
    }
    ASSERT_LT(steps, 200);
    EXPECT_FLOAT_EQ(r.car->node().position().x, 10.1f);
    EXPECT_LE(maxX, 10.1f);
    EXPECT_GT(peakYaw, 20.f);
    EXPECT_GT((r.car->_Model->rotation() * engine::Vec3(0, 0, 1)).x, 0.f) << "the nose turned toward +x";

    // Clamped from now on: each step takes a quarter of the remaining yaw away.
    float yaw = yawDegrees(*r.car->_Model);
    for (int i = 0; i < 5; ++i) {
        r.host.runFixedSteps(1);
        const float next = yawDegrees(*r.car->_Model);
        EXPECT_NEAR(next / yaw, 0.75f, 0.03f) << "step " << i;
        yaw = next;
        EXPECT_FLOAT_EQ(r.car->node().position().x, 10.1f);
    }
    // Another 40 steps at three quarters each leave about a hundred-thousandth of the yaw, far
    // under the limit of 0.01 degrees.
    r.host.runFixedSteps(40);
    EXPECT_LT(yawDegrees(*r.car->_Model), 0.01f);
    EXPECT_FLOAT_EQ(r.car->_TurnSpeedRate, 1.f) << "the steering rate itself stays with the finger";
}

TEST(CarMovement, ReleasingBringsTheRateAndTheNoseBack) {
    CarRig r;
    r.car->_ForceStop = false;
    r.guidance->setPosition(engine::Vec3(-10, 0, 0));
    r.input->_Rate = -0.6f;
    r.host.runFixedSteps(15);
    ASSERT_LT(r.car->_TurnSpeedRate, -0.5f);
    ASSERT_GT(yawDegrees(*r.car->_Model), 10.f);
    r.input->_Rate = 0;
    r.host.runFixedSteps(1);
    // The first step without input: 30 % of the rate and a quarter of the yaw go at once.
    EXPECT_NEAR(r.car->_TurnSpeedRate, -0.6f * 0.7f, 0.02f);
    r.host.runFixedSteps(40);
    EXPECT_NEAR(r.car->_TurnSpeedRate, 0, 1e-3f);
    EXPECT_LT(yawDegrees(*r.car->_Model), 0.01f);
}

TEST(CarMovement, TheGuidanceOnlyDecidesWhetherToSlide) {
    CarRig r;
    r.car->_ForceStop = false;
    r.input->_Rate = 1;
    r.host.runFixedSteps(10);  // guidance and car share x = 0: no slide, and the rate stays 0
    EXPECT_FLOAT_EQ(r.car->node().position().x, 0);
    EXPECT_FLOAT_EQ(r.car->_TurnSpeedRate, 0);
    // Only x is changed. The guidance has travelled forward with the car, and its z is kept as it
    // is.
    r.guidance->setPosition(engine::Vec3(-5, 0, r.guidance->position().z));
    r.host.runFixedSteps(10);  // the guidance is to the left, the finger to the right: right wins
    EXPECT_GT(r.car->node().position().x, 0);
}

TEST(CarMovement, ForwardSpeedEasesUpAndCarriesGuidanceAndCamera) {
    CarRig r;
    r.car->_ForceStop = false;
    r.host.runFixedSteps(1);
    EXPECT_FLOAT_EQ(r.car->_FowardSpeedRate, 0.1f);  // 5 x 0.02 of the way from 0 to 1
    // The new rate of 0.1 already counts in the step that sets it: the car moves 0.08 units, where
    // using the old rate would leave it at 0.
    EXPECT_FLOAT_EQ(r.car->node().position().z, 40 * 0.1f * 0.02f);
    EXPECT_FLOAT_EQ(r.guidance->position().z, r.car->node().position().z);
    r.host.runFixedSteps(200);
    EXPECT_NEAR(r.car->_FowardSpeedRate, 1, 1e-4f);
    EXPECT_FLOAT_EQ(r.guidance->position().z, r.car->node().position().z);
    EXPECT_EQ(r.follow->position(), r.car->_Model->position() + r.car->_OffsetToCamera);
    // Pulled a fifth of the way each step, the look point trails four steps of travel behind.
    const engine::Vec3 lag = r.car->_LookPoint->position() - r.look->position();
    // At full speed the car moves 0.8 units a step. The gap settles where the pull makes up for
    // that: (3.2 + 0.8) x 4/5 = 3.2, which is four steps of travel.
    EXPECT_NEAR(lag.z, 40 * 0.02f * 4, 1e-3f);
    EXPECT_NEAR(lag.x, 0, 1e-4f);
    EXPECT_NEAR(lag.y, 0, 1e-4f);
}

TEST(CarMovement, NothingMovesWhileStoppedOrUnbound) {
    for (int variant = 0; variant < 2; ++variant) {
        CarRig r;
        r.car->_ForceStop = variant == 0;
        // The car is free to drive here, but one of its references is empty. It has to stay where
        // it is and leave the guidance alone, not move with half of its parts.
        if (variant == 1) r.car->_CameraPoint.reset();
        r.host.runFixedSteps(20);
        EXPECT_EQ(r.car->node().position(), engine::Vec3(0)) << variant;
        EXPECT_FLOAT_EQ(r.guidance->position().z, 0) << variant;
    }
}

// After a win the camera anchors stay where they are and the car brakes to a halt in front of
// them, as after a defeat, so that it stays in the picture under the win screen; it is held
// standing 2 s after the win.
TEST(CarMovement, AfterAWinTheCarBrakesToAHaltInThePictureWithTheCameraLeftWhereItWas) {
    CarRig r;
    r.car->_ForceStop = false;
    // One second is enough to come close to full speed, so there is something to brake from.
    r.host.runFixedSteps(50);
    r.car->DoWin();
    const engine::Vec3 follow = r.follow->position();
    const float z = r.car->node().position().z;
    r.host.runFixedSteps(50);
    const float braked = r.car->node().position().z;
    EXPECT_GT(braked, z + 2) << "it brakes, it does not stop dead";
    EXPECT_LT(braked, z + 10) << "it stays in front of the camera (the full speed would run on 36 units)";
    // 99 steps since the win, or 1.98 s: the car has come to rest by braking alone, as the flag is
    // still off. The two steps further down pass the 2 s mark.
    r.host.runFixedSteps(49);
    EXPECT_FALSE(r.car->_ForceStop);
    EXPECT_NEAR(r.car->node().position().z, braked, 0.05f) << "standing";
    EXPECT_EQ(r.follow->position(), follow);
    r.host.runFixedSteps(2);
    EXPECT_TRUE(r.car->_ForceStop);
    const float stopped = r.car->node().position().z;
    r.host.runFixedSteps(5);
    // Once _ForceStop is set the position must not change at all, hence the exact comparison in
    // place of the tolerance used while braking.
    EXPECT_FLOAT_EQ(r.car->node().position().z, stopped);
}

// ---------------- set-up, levels, equipment switching ----------------

TEST(CarSetUp, SetGuildanceCopiesTheRecordSwitchesSlotsOffAndPlacesTheAnchors) {
    for (bool firstPlacement : {true, false}) {
        SCOPED_TRACE(firstPlacement ? "first placement" : "replacement");
        CarRig r;
        // The armour, the defeat and the zero rates are all leftovers that placing the car must
        // clear; without them the checks below would pass on an untouched car.
        r.pass(r.gate(ObjectType::HeadAmour, 0));
        r.car->node().setPosition(engine::Vec3(3, 0, 50));
        r.car->_OnDead = true;
        r.car->_MaxForwardSpeedRate = 0;
        r.car->_FowardSpeedRate = 0;
        r.look->setPosition(engine::Vec3(0));
        EquipmentsInfo carried;
        carried._Saw = true;
        carried._CombatDrone = true;
        r.car->SetGuildance(r.guidance, r.follow, &carried, firstPlacement);
        carried._Grenate = true;  // the car keeps its own copy
        // The flag is taken over from the record, yet the slots stay off: a copied flag does not
        // start the saw, as the check on SawLeft shows.
        EXPECT_TRUE(r.car->EquipInfo()._Saw);
        EXPECT_FALSE(r.car->EquipInfo()._Grenate);
        EXPECT_FALSE(r.car->EquipInfo()._CombatDrone) << "switching every slot off clears the drone";
        EXPECT_FALSE(r.slot("Armour")->object().activeSelf());
        EXPECT_FALSE(r.slot("SawLeft")->OnApply());
        EXPECT_FALSE(r.car->_OnDead);
        EXPECT_FLOAT_EQ(r.car->_MaxForwardSpeedRate, 1);
        // The camera anchor sits 18 above and 22 behind the car at (3, 0, 50).
        EXPECT_EQ(r.follow->position(), engine::Vec3(3, 18, 28));
        // A first placement starts from rest with the look anchor set right on its point. A
        // replacement goes on at full rate and leaves the look anchor where it was, so the view
        // does not jump.
        if (firstPlacement) {
            EXPECT_FLOAT_EQ(r.car->_FowardSpeedRate, 0);
            EXPECT_EQ(r.look->position(), r.car->_LookPoint->position());
        } else {
            EXPECT_FLOAT_EQ(r.car->_FowardSpeedRate, 1);
            EXPECT_EQ(r.look->position(), engine::Vec3(0));
        }
        // Without a record the car falls back to one with no flags set, and drops the saw flag it
        // held until now.
        r.car->SetGuildance(r.guidance, r.follow, nullptr, true);
        EXPECT_EQ(r.car->EquipInfo(), EquipmentsInfo());
    }
}

TEST(CarSetUp, SetHpAddsTheBonusToBothAndTopLevelUpgradesRaiseTheMaximum) {
    CarRig r;
    r.car->_BonusHp = 0;
    // 40 + 25 = 65, with the 25 kept as the bonus. The upgrade then adds 25 to both, giving 90 and
    // 50.
    r.car->SetHp(40, 25);
    EXPECT_FLOAT_EQ(r.car->Hp(), 65);
    EXPECT_FLOAT_EQ(r.car->_BonusHp, 25);
    r.car->MakeUpgade();  // level 3 does not exist: this car stays and grows
    EXPECT_EQ(r.director->MainCar(), r.car);
    EXPECT_FLOAT_EQ(r.car->Hp(), 90);
    EXPECT_FLOAT_EQ(r.car->_BonusHp, 50);
}

TEST(CarSetUp, SwitchingAllOffCallsEveryStoredCallbackAndTheTimersCallAgain) {
    CarRig r;
    r.pass(r.gate(ObjectType::HeadAmour, 0));
    r.pass(r.gate(ObjectType::Saw, 0));
    r.host.runFixedSteps(200);  // 4 s
    // The type None stands for switching everything off, and the flags of the running equipment go
    // with it.
    r.car->UnlockEquipment(ObjectType::None, 10);
    EXPECT_FALSE(r.car->EquipInfo()._HeadAmour);
    EXPECT_FALSE(r.car->EquipInfo()._Saw);
    EXPECT_FALSE(r.slot("Armour")->object().activeSelf());
    EXPECT_TRUE(r.slot("SawLeft")->object().activeSelf()) << "side-saw mounts stay on";
    // The timers of the pick-ups are still pending and call the callbacks once more.
    r.car->_EquipmentsInfo._Saw = true;
    r.car->_EquipmentsInfo._HeadAmour = true;
    r.host.runFixedSteps(295);  // 9.9 s
    EXPECT_TRUE(r.car->EquipInfo()._Saw);
    r.host.runFixedSteps(10);  // 10.1 s
    EXPECT_FALSE(r.car->EquipInfo()._Saw);
    EXPECT_FALSE(r.car->EquipInfo()._HeadAmour);
}

TEST(CarSetUp, ASawPickedUpFourSecondsAfterAnotherLastsFourteenInAll) {
    CarRig r;
    r.pass(r.gate(ObjectType::Saw, 0));
    r.host.runFixedSteps(200);  // 4 s
    r.pass(r.gate(ObjectType::Saw, 0));
    // The first saw's timer would have ended at 10 s. That everything still runs at 13.9 s shows
    // that the second pick-up replaced that timer and did not add another.
    r.host.runFixedSteps(495);  // 13.9 s
    EXPECT_TRUE(r.slot("SawLeft")->OnApply());
    EXPECT_TRUE(r.slot("SawRight")->OnApply());
    EXPECT_TRUE(r.car->EquipInfo()._Saw);
    r.host.runFixedSteps(10);  // 14.1 s
    EXPECT_FALSE(r.slot("SawLeft")->OnApply());
    EXPECT_FALSE(r.slot("SawRight")->OnApply());
    EXPECT_FALSE(r.car->EquipInfo()._Saw);
}

TEST(CarSetUp, LockEquipmentLeavesTheBareBody) {
    CarRig r;
    r.pass(r.gate(ObjectType::FrontSaw, 0));
    r.pass(r.gate(ObjectType::GrenateLauncher, 0));
    r.car->LockEquipment();
    EXPECT_FALSE(r.slot("FrontSaw")->object().activeSelf());
    EXPECT_FALSE(r.slot("Launcher")->OnApply());
    EXPECT_FALSE(r.car->EquipInfo()._HeadFrontSaw);
    EXPECT_FALSE(r.car->EquipInfo()._Grenate);
    // The body is a slot as well, but it is the car itself, so switching equipment off must not
    // take it away.
    EXPECT_TRUE(r.slot("Body")->object().activeSelf());
}
