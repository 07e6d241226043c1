#include <gtest/gtest.h>

#include "game/foundation/constant.h"
#include "game/weapons/DroneController.h"
#include "game/weapons/MissileController.h"
#include "weapons_fixture.h"

namespace {

using engine::Vec3;
using weapons_test::WeaponsWorld;

// A drone at (0, 8, 0) with fire points at x = -2 and x = 2, firing the test missile "M".
struct DroneRig {
    WeaponsWorld w;
    engine::SceneObject* self = nullptr;
    DroneController* d = nullptr;
    engine::Ref<engine::SceneObject> ref;
    int calls = 0;
    DroneRig() {
        self = &w.point("Drone", Vec3(0, 8, 0)).object();
        d = self->addComponent<DroneController>();
        for (float x : {-2.f, 2.f})
            d->_ListFirePoint.push_back(engine::Ref<engine::Node>(&w.point("Fire", Vec3(x, 8, 1), &self->node())));
        d->_MissilePrefab = engine::TemplateRef("Weapons/M");
        ref = engine::Ref<engine::SceneObject>(self);
        w.host().runFixedSteps(1);
    }
    void activate(float time) { d->Activated(Callback::of([this] { ++calls; }), time); }
    // Game time in frames of 0.05 s.
    void run(float seconds) {
        for (int i = 0, n = int(seconds / 0.05f + 0.5f); i < n; ++i) w.host().runFrame(0.05f);
    }
    int missiles() const { return w.count("M"); }
    // The x of the fire points the live missiles left from (they keep it on the straight run).
    std::vector<float> launchXs() const {
        std::vector<float> xs;
        for (engine::SceneObject* o : w.all("M")) xs.push_back(o->node().position().x);
        return xs;
    }
};

// The working time is the given time, or the default for 0 or less; the callback runs once at
// its end and the drone removes itself 5 s later.
TEST(Drone, WorksForItsTimeThenCallsBackAndRemovesItself) {
    struct Case {
        float given, works;
    };
    for (const Case c : {Case{0.f, Constant::_DefaultEquipmentFunctionalTime}, Case{-2.f, 10.f}, Case{3.f, 3.f}}) {
        DroneRig r;
        r.activate(c.given);
        EXPECT_TRUE(r.d->_OnActivate && r.d->_AllowAttack && r.d->_AllowFollow);
        r.run(c.works - 0.1f);
        EXPECT_EQ(r.calls, 0) << c.given;
        r.run(0.2f);
        EXPECT_EQ(r.calls, 1) << c.given;
        EXPECT_FALSE(r.d->_OnActivate || r.d->_AllowAttack);
        EXPECT_TRUE(r.d->_AllowFollow) << "it keeps following, to its parking place";
        r.run(4.8f);
        EXPECT_TRUE(r.ref);
        r.run(0.3f);
        EXPECT_FALSE(r.ref);
        EXPECT_EQ(r.calls, 1);
    }
}

// A call during the 5 s of parking cancels the removal, replaces the callback and restarts
// the time; the drone attacks again from the next range entry on.
TEST(Drone, ARecallWhileParkingCancelsTheRemoval) {
    DroneRig r;
    r.activate(1.f);
    r.run(1.1f);
    ASSERT_EQ(r.calls, 1);
    r.run(3.f);
    int second = 0;
    r.d->Activated(Callback::of([&] { ++second; }), 2.f);
    r.run(1.9f);
    ASSERT_TRUE(r.ref) << "past the first removal time";
    ZombieGroupController* group = r.w.group(Vec3(0, 0, 40));
    r.d->onTriggerEnter(WeaponsWorld::from(group));
    EXPECT_EQ(r.missiles(), 1);
    r.run(0.2f);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(r.calls, 1);
    r.run(5.2f);
    EXPECT_FALSE(r.ref);
}

// Groups: one missile each, aimed at the formation's centre, 0.5 s apart, from the fire points
// in turn; a sequence with nothing left keeps waiting and no second one starts.
TEST(Drone, OneMissilePerGroupFromAlternatingFirePoints) {
    DroneRig r;
    r.activate(10.f);
    ZombieGroupController* a = r.w.group(Vec3(0, 0, 40));
    ZombieGroupController* b = r.w.group(Vec3(5, 0, 60));
    ZombieGroupController* c = r.w.group(Vec3(-5, 0, 80));
    r.d->onTriggerEnter(WeaponsWorld::from(a));
    r.d->onTriggerEnter(WeaponsWorld::from(b));
    r.d->onTriggerEnter(WeaponsWorld::from(c));
    EXPECT_EQ(r.missiles(), 1) << "the first at once";
    EXPECT_EQ(r.launchXs(), std::vector<float>{-2.f});
    r.run(0.45f);
    EXPECT_EQ(r.missiles(), 1);
    r.run(0.1f);
    ASSERT_EQ(r.missiles(), 2);
    EXPECT_EQ(r.launchXs()[1], 2.f);
    r.run(0.5f);
    ASSERT_EQ(r.missiles(), 3);
    EXPECT_EQ(r.launchXs()[2], -2.f);
    EXPECT_TRUE(r.d->_TargetQueue.empty());
    EXPECT_TRUE(r.d->_OnAttackSequence);
    // Each lands on its group's formation centre.
    r.run(1.3f);
    for (engine::SceneObject* o : r.w.all("M")) {
        const Vec3 p = o->node().position();
        EXPECT_TRUE(p == a->Group()->position() || p == b->Group()->position() || p == c->Group()->position())
            << p.x << " " << p.z;
    }
    r.run(2.f);
    EXPECT_EQ(r.missiles(), 0) << "no further shots";
}

// A zone comes before queued groups and every shot at it leaves from the same fire point, at
// the next cell in turn; queued groups wait until the zone has left.
TEST(Drone, AZoneComesFirstFromOneFirePoint) {
    DroneRig r;
    r.activate(10.f);
    ZombieZoneController* zone = r.w.group<ZombieZoneController>(Vec3(0, 0, 50), 0, Vec3(20, 1, 10));
    ZombieGroupController* group = r.w.group(Vec3(0, 0, 90));
    r.d->onTriggerEnter(WeaponsWorld::from(zone));
    r.d->onTriggerEnter(WeaponsWorld::from(group));
    for (int shot = 1; shot <= 3; ++shot) {
        ASSERT_EQ(r.missiles(), shot);
        EXPECT_EQ(r.launchXs().back(), -2.f) << shot;
        if (shot < 3) r.run(0.5f);
    }
    r.run(0.2f);
    EXPECT_EQ(r.d->_TargetOnZoneCount, 3);
    EXPECT_EQ(r.d->_SelectPointIndex, 0);
    EXPECT_EQ(r.d->_TargetQueue.size(), 1u);
    r.d->onTriggerExit(WeaponsWorld::from(zone));
    r.run(0.5f);
    EXPECT_TRUE(r.d->_TargetQueue.empty()) << "the running sequence takes the waiting group";
    EXPECT_EQ(r.d->_SelectPointIndex, 1);
}

// A zone cell point within 5 units of the fire point ends the sequence without a shot; the
// next range entry starts a new one. At the end of work a queued group with no sequence
// running gets one last missile at once.
TEST(Drone, ANearZoneEndsTheSequenceAndTheLastMissileLeavesAtDeactivation) {
    DroneRig r;
    r.activate(10.f);
    ZombieZoneController* zone = r.w.group<ZombieZoneController>(Vec3(-2, 8, 2), 0, Vec3(1, 1, 1));
    r.d->onTriggerEnter(WeaponsWorld::from(zone));
    EXPECT_EQ(r.missiles(), 0);
    EXPECT_FALSE(r.d->_OnAttackSequence);
    ZombieGroupController* group = r.w.group(Vec3(0, 0, 60));
    r.d->onTriggerEnter(WeaponsWorld::from(group));
    EXPECT_EQ(r.missiles(), 0) << "the zone still comes first and is still too near";
    EXPECT_FALSE(r.d->_OnAttackSequence);
    r.d->onTriggerExit(WeaponsWorld::from(zone));
    r.run(1.f);
    EXPECT_EQ(r.missiles(), 0) << "leaving starts nothing";
    r.d->DeActivated();
    EXPECT_EQ(r.missiles(), 1);
    EXPECT_EQ(r.calls, 1);
    r.d->onTriggerEnter(WeaponsWorld::from(r.w.group(Vec3(0, 0, 80))));
    r.run(1.f);
    EXPECT_EQ(r.missiles(), 1) << "no attacks while parking";
}

// Without fire points the drone cannot fire: a logged error, no crash, and its time still runs.
TEST(Drone, NoFirePointsIsLoggedNotFatal) {
    DroneRig r;
    r.d->_ListFirePoint.clear();
    engine::LogCapture log;
    r.activate(1.f);
    r.d->onTriggerEnter(WeaponsWorld::from(r.w.group(Vec3(0, 0, 40))));
    r.run(1.1f);
    EXPECT_EQ(r.missiles(), 0);
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(log.contains("has no fire points"));
}

}  // namespace
