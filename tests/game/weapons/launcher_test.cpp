#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "game/weapons/GrenateBulletController.h"
#include "game/weapons/GrenateGuidance.h"
#include "game/weapons/GrenateLauncherController.h"
#include "weapons_fixture.h"

namespace {

using engine::Vec3;
using weapons_test::WeaponsWorld;

// A launcher at the origin facing +z, its turret with two fire points 3 units either side, and
// its start already run (turret set back to straight ahead).
struct LauncherRig {
    WeaponsWorld w;
    engine::SceneObject* self = nullptr;
    engine::Node* guns = nullptr;
    GrenateLauncherController* l = nullptr;
    explicit LauncherRig(int firePoints = 2) {
        self = w.host().createObject("Launcher");
        guns = &w.point("Guns", Vec3(0, 1, 0), &self->node());
        l = self->addComponent<GrenateLauncherController>();
        l->_Guns = engine::Ref<engine::Node>(guns);
        const Vec3 at[] = {{-3, 1.5f, 1}, {3, 1.5f, 1}};
        for (int i = 0; i < firePoints; ++i)
            l->_ListFirePoint.push_back(engine::Ref<engine::Node>(&w.point("Fire" + std::to_string(i), at[i], guns)));
        l->_BulletPrefab = engine::TemplateRef("Weapons/G");
        w.host().runFixedSteps(1);
        guns->setRotation(engine::kIdentityRotation);
    }
    void step(int n = 1) { w.host().runFixedSteps(n); }
    int grenades() const { return w.count("G"); }
};

TEST(Launcher, StartsReadyToFireAndIdlesWithoutATarget) {
    LauncherRig r;
    EXPECT_EQ(r.l->_SelectPointIndex, -1);
    EXPECT_GT(r.l->_TimeCount, r.l->_CountDown);
    EXPECT_FALSE(r.l->_AllowFire);
    // Idle: 10 degrees per second about the turret's own up axis.
    r.step(50);
    EXPECT_NEAR(engine::angleBetween(r.guns->rotation(), engine::kIdentityRotation), 10.f, 0.05f);
    EXPECT_NEAR(r.guns->forward().x, std::sin(glm::radians(10.f)), 1e-3f);
    EXPECT_EQ(r.grenades(), 0);
}

// Range volumes through the real physics: the launcher's own trigger sphere (on a kinematic
// body, as on the car) and a trigger box on the group, so that range events arrive as in play,
// after the fixed step's aiming.
engine::SceneObject* addRangeVolume(LauncherRig& r, float radius = 45.f) {
    r.self->addComponent<engine::RigidBody>()->setKinematic(true);
    auto* sphere = r.self->addComponent<engine::SphereCollider>();
    sphere->setTrigger(true);
    sphere->setRadius(radius);
    return r.self;
}
void addGroupVolume(ZombieGroupController* group) {
    auto* box = group->object().addComponent<engine::BoxCollider>();
    box->setTrigger(true);
    box->setSize(Vec3(12, 4, 8));
}
float degreesToward(const engine::Node& guns, Vec3 target) {
    Vec3 flat = target - guns.position();
    flat.y = 0.f;
    return engine::angleBetween(guns.rotation(), engine::lookRotation(flat));
}

// A volley needs the turret exactly lined up with the target (inside the dead zone of the angle
// measure). The group drives into range while the turret faces elsewhere: no grenade leaves in
// the frame of the range event nor before the turret has turned to the group.
TEST(Launcher, FiresOnlyOnceLinedUp) {
    for (const float offset : {0.f, 60.f, -120.f, 180.f}) {
        SCOPED_TRACE(offset);
        LauncherRig r;
        addRangeVolume(r);
        ZombieGroupController* group = r.w.group(Vec3(0, 0, 200));
        addGroupVolume(group);
        r.step(3);
        ASSERT_FALSE(r.l->_Target);
        r.guns->setRotation(engine::angleAxis(offset, Vec3(0, 1, 0)));
        group->node().setPosition(Vec3(0, 0, 30));
        int steps = 0;
        while (!r.l->_Target && steps < 5) {
            r.step();
            ++steps;
        }
        ASSERT_TRUE(r.l->_Target) << "the range event arrives through the physics";
        EXPECT_EQ(r.grenades(), 0) << "not in the frame of the range event";
        while (r.grenades() == 0 && steps < 100) {
            r.step();
            ++steps;
        }
        ASSERT_EQ(r.grenades(), 1);
        EXPECT_EQ(r.l->_RotateAngle, 0.f);
        EXPECT_EQ(r.l->_FallPoint, Vec3(0, 1, 30)) << "the target's position at the turret's height";
        EXPECT_LT(degreesToward(*r.guns, Vec3(0, 0, 30)), 0.17f) << "inside the 0.16 degree dead zone";
    }
}

// A zone volume of the given area, out of range at first.
ZombieZoneController* addZone(LauncherRig& r, Vec3 area) {
    ZombieZoneController* zone = r.w.group<ZombieZoneController>(Vec3(200, 0, 0), 0, area);
    auto* box = zone->object().addComponent<engine::BoxCollider>();
    box->setTrigger(true);
    box->setSize(Vec3(area.x, 4, area.z));
    return zone;
}

// The same holds when the target changes under a turret lined up with another one: a second
// zone entering the range takes over from the zone straight ahead (and primes the count), or a
// group enters after the volley at a group straight ahead has ended and the turret idles. No
// volley starts (a start resets the count to 0) before the turret has turned to the newcomer.
TEST(Launcher, ANewTargetWaitsForTheTurretToTurn) {
    for (const bool zones : {true, false}) {
        SCOPED_TRACE(zones ? "a zone takes over from a zone" : "a group after a finished group volley");
        LauncherRig r;
        addRangeVolume(r);
        ZombieGroupController* first = nullptr;
        ZombieGroupController* second = nullptr;
        if (zones) {
            first = addZone(r, Vec3(30, 1, 8));
            second = addZone(r, Vec3(30, 1, 8));
        } else {
            first = r.w.group(Vec3(200, 0, 0));
            second = r.w.group(Vec3(-200, 0, 0));
            addGroupVolume(first);
            addGroupVolume(second);
        }
        first->node().setPosition(Vec3(0, 0, 30));
        int steps = 0;
        while (r.grenades() == 0 && steps < 60) {
            r.step();
            ++steps;
        }
        ASSERT_EQ(r.l->_Target.get(), first);
        ASSERT_EQ(r.l->_RotateAngle, 0.f);
        r.step(zones ? 5 : 40);
        if (!zones) {
            ASSERT_FALSE(r.l->_Target) << "the volley has ended and dropped the group";
        }
        second->node().setPosition(Vec3(30, 0, 15));
        while (r.l->_Target.get() != second && steps < 120) {
            r.step();
            ++steps;
        }
        ASSERT_EQ(r.l->_Target.get(), second);
        EXPECT_GT(r.l->_TimeCount, r.l->_CountDown) << "no volley in the frame of the range event";
        while (r.l->_TimeCount != 0.f && steps < 200) {
            r.step();
            ++steps;
            if (r.l->_TimeCount != 0.f) {
                ASSERT_GT(r.l->_RotateAngle, 0.f);
            }
        }
        ASSERT_EQ(r.l->_TimeCount, 0.f) << "a volley at the newcomer";
        EXPECT_LT(degreesToward(*r.guns, Vec3(30, 0, 15)), 0.17f);
    }
}

// The turret closes on the aim by the normalised blend of 20 x the fixed step per step: from
// 60 degrees off, 36.14 degrees are left after one step (turning about the vertical axis, the
// blend of two rotations a degrees apart by t leaves 2 atan((1 - t) sin(a/2) / ((1 - t) cos(a/2) + t))).
TEST(Launcher, TurnsAtTheBlendRateOfTheFixedStep) {
    LauncherRig r;
    ZombieGroupController* group = r.w.group(Vec3(0, 0, 30));
    r.step();
    const float t = 20.f * r.w.host().time().fixedDeltaTime();
    float left = 60.f;
    r.guns->setRotation(engine::angleAxis(left, Vec3(0, 1, 0)));
    r.l->onTriggerEnter(WeaponsWorld::from(group));
    for (int i = 0; i < 4; ++i) {
        const float h = glm::radians(left) / 2.f;
        left = 2.f * glm::degrees(std::atan2((1 - t) * std::sin(h), (1 - t) * std::cos(h) + t));
        r.step();
        EXPECT_NEAR(r.l->_RotateAngle, left, 0.02f) << "step " << i;
        EXPECT_NEAR(degreesToward(*r.guns, Vec3(0, 0, 30)), left, 0.02f) << "step " << i;
    }
    EXPECT_EQ(r.grenades(), 0);
}

// A group volley: three grenades 0.2 s apart from the fire points in turn (0, 1, 0), landing one
// unit from the formation's centre, 120 degrees apart; then the group is dropped and, with
// nothing queued, the turret idles.
TEST(Launcher, GroupVolleyTimingFirePointsAndFallPoints) {
    LauncherRig r;
    ZombieGroupController* group = r.w.group(Vec3(0, 0, 30));
    r.l->onTriggerEnter(WeaponsWorld::from(group));
    std::vector<int> used;
    std::vector<int> counts;
    for (int i = 0; i < 45; ++i) {
        r.step();
        if (int(used.size()) < r.grenades()) used.push_back(r.l->_SelectPointIndex);
        counts.push_back(r.grenades());
    }
    EXPECT_EQ(used, (std::vector<int>{0, 1, 0}));
    // Steps of 0.02 s: shots in the first step, after 0.2 s and after 0.4 s (a step late at
    // most, as the waits add up in floats).
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[9], 1);
    EXPECT_EQ(counts[11], 2);
    EXPECT_EQ(counts[19], 2);
    EXPECT_EQ(counts[22], 3);
    // After the third wait the volley ends: the group is dropped, nothing is queued.
    EXPECT_EQ(counts.back(), 3);
    EXPECT_FALSE(r.l->_Target);
    EXPECT_FALSE(r.l->_AllowFire);
    r.step(40);  // all landed (1 s flights), none removed yet
    std::vector<Vec3> landed;
    for (engine::SceneObject* o : r.w.all("G")) landed.push_back(o->node().position());
    const Vec3 expected[] = {{0, 0, 31}, {0.8660254f, 0, 29.5f}, {-0.8660254f, 0, 29.5f}};
    ASSERT_EQ(landed.size(), 3u);
    for (const Vec3& e : expected)
        EXPECT_TRUE(std::any_of(landed.begin(), landed.end(), [&](const Vec3& p) { return glm::length(p - e) < 1e-3f; }))
            << e.x << " " << e.z;
}

// A group the car has already passed gets no grenades; its volley still takes 3 x 0.2 s.
TEST(Launcher, APassedGroupOnlyWaits) {
    LauncherRig r;
    ZombieGroupController* group = r.w.group(Vec3(0, 0, 30));
    r.step();
    r.guns->setRotation(engine::kIdentityRotation);
    group->_CompleteZone = true;
    r.l->onTriggerEnter(WeaponsWorld::from(group));
    r.step(29);
    EXPECT_EQ(r.grenades(), 0);
    EXPECT_TRUE(r.l->_Target) << "held until the volley's last wait ends";
    EXPECT_EQ(r.l->_SelectPointIndex, 0) << "the fire points advance anyway";
    r.step(6);  // three waits of 0.2 s, each ending at most a step late
    EXPECT_FALSE(r.l->_Target);
}

// A zone volley: four shots at cells 0 to 3, skipping points 10 units from the launcher or
// closer, with the fire point advancing for every shot; the zone stays the target.
TEST(Launcher, ZoneVolleySkipsNearCellPoints) {
    for (uint64_t seed : {4u, 5u, 6u}) {
        LauncherRig r;
        ZombieZoneController* zone = r.w.group<ZombieZoneController>(Vec3(0, 0, 2), 0, Vec3(36, 1, 8));
        r.step();
        engine::random::seed(seed);
        std::vector<Vec3> points;
        for (int i = 0; i < 4; ++i) points.push_back(zone->GetRandomPoint(i));
        const long far = std::count_if(points.begin(), points.end(), [](const Vec3& p) { return glm::length(p) > 10.f; });
        ASSERT_LT(far, 4) << "cell 1 lies within 10 units";
        engine::random::seed(seed);
        r.l->onTriggerEnter(WeaponsWorld::from(zone));
        EXPECT_EQ(r.l->_TimeCount, r.l->_CountDown);
        r.guns->setRotation(engine::lookRotation(Vec3(0, 0, 2)));
        r.step(41);  // the first frame fires, then four waits of 0.2 s end the volley
        EXPECT_EQ(r.grenades(), far);
        EXPECT_EQ(r.l->_SelectPointIndex, 1) << "four shots over two fire points";
        EXPECT_EQ(r.l->_Target.get(), zone);
        EXPECT_TRUE(r.l->_AllowFire);
    }
}

// Range bookkeeping: the first group becomes the target, later ones wait; a zone takes over
// and primes the count; the zone leaving drops the target but keeps the queue; other tags and
// other zones leaving change nothing.
TEST(Launcher, RangeEntriesAndLeaves) {
    LauncherRig r;
    ZombieGroupController* a = r.w.group(Vec3(0, 0, 30));
    ZombieGroupController* b = r.w.group(Vec3(0, 0, 60));
    ZombieZoneController* zone = r.w.group<ZombieZoneController>(Vec3(0, 0, 90));
    ZombieZoneController* otherZone = r.w.group<ZombieZoneController>(Vec3(0, 0, 120));
    engine::SceneObject* gate = r.w.host().createObject("Gate");
    gate->setTag("Gate");
    r.l->onTriggerEnter({nullptr, nullptr, gate});
    EXPECT_FALSE(r.l->_Target);
    EXPECT_FALSE(r.l->_AllowFire);
    r.l->onTriggerEnter(WeaponsWorld::from(a));
    r.l->onTriggerEnter(WeaponsWorld::from(b));
    EXPECT_EQ(r.l->_Target.get(), a);
    ASSERT_EQ(r.l->_ListOnRange.size(), 1u);
    EXPECT_EQ(r.l->_ListOnRange.front().get(), b);
    EXPECT_TRUE(r.l->_AllowFire);
    r.l->_TimeCount = 0.f;
    r.l->onTriggerEnter(WeaponsWorld::from(zone));
    EXPECT_EQ(r.l->_Target.get(), zone);
    EXPECT_EQ(r.l->_ListOnRange.size(), 1u) << "the replaced group is not queued";
    EXPECT_EQ(r.l->_TimeCount, r.l->_CountDown);
    r.l->onTriggerExit(WeaponsWorld::from(otherZone));
    EXPECT_EQ(r.l->_Target.get(), zone);
    r.l->onTriggerExit(WeaponsWorld::from(zone));
    EXPECT_FALSE(r.l->_Target);
    EXPECT_FALSE(r.l->_ZoneOnRange);
    EXPECT_EQ(r.l->_ListOnRange.size(), 1u);
    // A group entering now becomes the target at once.
    r.l->onTriggerEnter(WeaponsWorld::from(a));
    EXPECT_EQ(r.l->_Target.get(), a);
}

// ClearTarget over the queue: groups are taken from the front until one the car has passed, or
// the last one; a zone in range comes first; a chosen group behind the launcher or without
// zombies is held one frame, then dropped for the next.
TEST(Launcher, ClearTargetChoosesFromTheQueue) {
    struct Case {
        std::vector<bool> passed;
        int target;
        size_t left;
    };
    const Case cases[] = {{{false, false, true}, 2, 0}, {{false, false}, 1, 0}, {{true, false}, 0, 1}, {{false}, 0, 0}};
    for (const Case& c : cases) {
        LauncherRig r;
        std::vector<ZombieGroupController*> groups;
        for (size_t i = 0; i < c.passed.size(); ++i) groups.push_back(r.w.group(Vec3(0, 0, 30.f + 10.f * float(i))));
        r.step();
        for (size_t i = 0; i < groups.size(); ++i) {
            groups[i]->_CompleteZone = c.passed[i];
            r.l->_ListOnRange.push_back(engine::Ref<ZombieGroupController>(groups[i]));
        }
        r.l->ClearTarget();
        EXPECT_EQ(r.l->_Target.get(), groups[size_t(c.target)]);
        EXPECT_EQ(r.l->_ListOnRange.size(), c.left);
        EXPECT_TRUE(r.l->_AllowFire);
        EXPECT_FALSE(r.l->isScheduled("ClearTarget"));
    }
    {
        LauncherRig r;
        ZombieGroupController* behind = r.w.group(Vec3(0, 0, -20));
        ZombieGroupController* empty = r.w.group(Vec3(0, 0, 20), 0);
        ZombieGroupController* good = r.w.group(Vec3(0, 0, 40));
        ZombieZoneController* zone = r.w.group<ZombieZoneController>(Vec3(0, 0, 90));
        for (auto* g : {behind, empty, good}) r.l->_ListOnRange.push_back(engine::Ref<ZombieGroupController>(g));
        r.l->ClearTarget();
        EXPECT_EQ(r.l->_Target.get(), good) << "none of them passed: the last one";
        r.l->_ListOnRange = {engine::Ref<ZombieGroupController>(behind), engine::Ref<ZombieGroupController>(empty)};
        r.l->_Target = {};
        r.l->ClearTarget();
        EXPECT_EQ(r.l->_Target.get(), empty);
        r.l->_ListOnRange = {engine::Ref<ZombieGroupController>(behind)};
        r.l->_ZoneOnRange = engine::Ref<ZombieZoneController>(zone);
        r.w.host().runFrame(0.02f);  // the rescheduled call drops the empty group for the zone
        EXPECT_EQ(r.l->_Target.get(), zone);
        EXPECT_EQ(r.l->_ListOnRange.size(), 1u);
    }
}

// The other half of the hold: a chosen group with zombies is kept only while it lies ahead of
// the launcher along the launcher's own forward axis; one behind is held a frame, then dropped.
TEST(Launcher, ClearTargetDropsAGroupBehindTheLauncher) {
    struct Case {
        float groupZ, launcherYaw;
        bool kept;
    };
    for (const Case c : {Case{40.f, 0.f, true}, Case{-20.f, 0.f, false}, Case{40.f, 180.f, false}, Case{-20.f, 180.f, true},
                         Case{1.f, 0.f, true}, Case{-1.f, 0.f, false}}) {
        SCOPED_TRACE(testing::Message() << "group z " << c.groupZ << ", launcher yaw " << c.launcherYaw);
        LauncherRig r;
        r.self->node().setRotation(engine::angleAxis(c.launcherYaw, Vec3(0, 1, 0)));
        ZombieGroupController* group = r.w.group(Vec3(0, 0, c.groupZ));
        r.l->_ListOnRange.push_back(engine::Ref<ZombieGroupController>(group));
        r.l->ClearTarget();
        ASSERT_EQ(r.l->_Target.get(), group);
        EXPECT_EQ(r.l->isScheduled("ClearTarget"), !c.kept);
        r.w.host().runFrame(0.02f);
        EXPECT_EQ(r.l->_Target.get() == group, c.kept);
    }
}

// A grenade template that is missing or is no grenade costs the shot and a logged error, not
// the game; the volley and its fire points go on.
TEST(Launcher, ABadGrenadeTemplateIsLoggedAndSkipped) {
    struct Case {
        const char* path;
        const char* error;
        int clones;  // objects of the bad template left in the scene
    };
    for (const Case c : {Case{"Weapons/Nothing", "is missing", 0}, Case{"Weapons/Plain", "has no GrenateBulletController", 0}}) {
        LauncherRig r;
        r.w.g.writeContent("Weapons/Plain.json", R"({"name": "Plain"})");
        r.l->_BulletPrefab = engine::TemplateRef(c.path);
        engine::LogCapture log;
        r.l->onTriggerEnter(WeaponsWorld::from(r.w.group(Vec3(0, 0, 30))));
        r.step(40);
        EXPECT_TRUE(log.contains(c.error)) << c.path;
        EXPECT_EQ(r.w.count("Plain"), c.clones);
        EXPECT_EQ(r.l->_SelectPointIndex, 0);
        EXPECT_FALSE(r.l->_Target);
    }
}

// The follower beside the launcher jumps to its target every half second while it exists.
TEST(Launcher, GuidanceJumpsToItsTargetEveryHalfSecond) {
    WeaponsWorld w;
    engine::Node& target = w.point("Target", Vec3(5, 0, 0));
    auto* guide = w.host().createObject("Guide")->addComponent<GrenateGuidance>();
    guide->SetTarget(&target);
    w.host().runFixedSteps(1);
    EXPECT_EQ(guide->node().position(), Vec3(5, 0, 0));
    target.setPosition(Vec3(9, 0, 0));
    w.host().runFixedSteps(20);
    EXPECT_EQ(guide->node().position(), Vec3(5, 0, 0));
    w.host().runFixedSteps(10);
    EXPECT_EQ(guide->node().position(), Vec3(9, 0, 0));
    w.host().destroyImmediate(&target.object());
    w.host().runFixedSteps(60);
    EXPECT_FALSE(guide->isScheduled("SetFollow"));
    EXPECT_EQ(guide->node().position(), Vec3(9, 0, 0));
}

}  // namespace
