#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/media/particles.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/weapons/GrenateBulletController.h"
#include "game/weapons/MissileController.h"
#include "weapons_fixture.h"

namespace {

using engine::Vec3;
using weapons_test::WeaponsWorld;

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// With the up axis tilted toward the aim by exactly the elevation, the control point stands
// over the midpoint at half-distance x tan(angle): a symmetric arc. Other tilts skew it.
TEST(GrenadeArc, ControlPointAndCurve) {
    struct Case {
        Vec3 p0, aim;
        float angle;
    };
    const Case cases[] = {{{0, 0, 0}, {0, 0, 20}, 25.28f}, {{3, 1, -4}, {-9, 1, 12}, 45.f}, {{0, 2, 0}, {5, 2, 0}, 10.f}};
    for (const Case& c : cases) {
        const Vec3 flat = glm::normalize(c.aim - c.p0);
        const float a = glm::radians(c.angle);
        const Vec3 upElevated = glm::normalize(flat * std::cos(a) + Vec3(0, 1, 0) * std::sin(a));
        const Vec3 mid = (c.p0 + c.aim) * 0.5f;
        const float half = glm::length(c.aim - c.p0) * 0.5f;
        const Vec3 control = GrenateBulletController::ControlPoint(c.p0, c.aim, upElevated, c.angle);
        expectNear(control, mid + Vec3(0, half * std::tan(a), 0));
        // A straight-up axis puts the control point at half / cos(angle) above the launch.
        expectNear(GrenateBulletController::ControlPoint(c.p0, c.aim, Vec3(0, 1, 0), c.angle),
                   c.p0 + Vec3(0, half / std::cos(a), 0));
        // The curve starts at p0, ends at the aim, and looks ahead along the far leg.
        const auto start = GrenateBulletController::Bezier(c.p0, control, c.aim, 0.f);
        const auto end = GrenateBulletController::Bezier(c.p0, control, c.aim, 1.f);
        const auto halfway = GrenateBulletController::Bezier(c.p0, control, c.aim, 0.5f);
        expectNear(start.position, c.p0);
        expectNear(start.ahead, control);
        expectNear(end.position, c.aim);
        expectNear(halfway.position, (c.p0 + control * 2.f + c.aim) * 0.25f);
        expectNear(halfway.ahead, (control + c.aim) * 0.5f);
    }
}

TEST(GrenadeArc, MissileControlPointIsAlwaysAtHeightTen) {
    const Vec3 falls[] = {{0, 0, 40}, {-8, 3, 25}, {6, 30, 50}};
    for (const Vec3& f : falls) {
        const Vec3 p0(2, 5, 10);
        expectNear(MissileController::ControlPoint(p0, f), Vec3((p0.x + f.x) / 2, 10, (p0.z + f.z) / 2));
    }
}

struct Flight {
    WeaponsWorld w;
    engine::Node* fire = nullptr;
    engine::SceneObject* shot = nullptr;
    GrenateBulletController* bullet = nullptr;
    engine::Collider* blast = nullptr;
    Flight(const std::string& templ, Vec3 firePos, Vec3 fireEuler = Vec3(0)) {
        fire = &w.point("Fire", firePos);
        fire->setRotation(engine::fromEuler(fireEuler));
        shot = w.host().instantiate(templ, firePos, engine::kIdentityRotation);
        bullet = shot->getComponent<GrenateBulletController>();
        blast = shot->node().find("Blast")->object().getComponent<engine::Collider>();
    }
    bool exploded() const { return blast->enabled(); }
};

// Each fixed step moves the grenade to the curve at u = t / T; the step that reaches T does not
// draw the curve but jumps to the fall point, opens the blast, turns the effect upright and
// removes the grenade 1.25 s later.
TEST(GrenadeFlight, FollowsTheArcThenExplodesAtTheFallPoint) {
    Flight f("Weapons/G", Vec3(0, 2, 0), Vec3(64.72f, 0, 0));
    const Vec3 fall(0, 0, 24);
    const float T = 0.5f, dt = f.w.host().time().fixedDeltaTime();
    f.bullet->SetPoints(f.fire, fall, 25.28f, T);
    const Vec3 control = GrenateBulletController::ControlPoint(Vec3(0, 2, 0), fall, f.fire->up(), 25.28f);
    float t = 0.f;
    int steps = 0;
    for (;;) {
        t += dt;
        if (t >= T) break;
        // The first step ran inside SetPoints; later ones after each fixed step.
        ASSERT_FALSE(f.exploded()) << "step " << steps;
        expectNear(f.shot->node().position(), GrenateBulletController::Bezier(Vec3(0, 2, 0), control, fall, t / T).position);
        EXPECT_GT(glm::length(f.shot->node().position() - fall), 0.1f);
        f.w.host().runFixedSteps(1);
        ++steps;
    }
    EXPECT_TRUE(f.exploded());
    expectNear(f.shot->node().position(), fall);
    EXPECT_FLOAT_EQ(engine::angleBetween(f.shot->node().find("Fx")->rotation(), engine::kIdentityRotation), 0.f);
    EXPECT_TRUE(f.shot->node().find("Fx")->object().getComponent<engine::ParticleEffect>()->isPlaying());
    const engine::Ref<engine::SceneObject> ref(f.shot);
    for (int i = 0; i < 6; ++i) f.w.host().runFrame(0.2f);
    EXPECT_TRUE(ref) << "the blast stays live until 1.25 s after impact";
    f.w.host().runFrame(0.1f);
    EXPECT_FALSE(ref);
}

// The control point rides on the fire point's up axis as it is at each step: a fire point that
// turns in flight (its mount turning) bends the rest of the arc at the next step.
TEST(GrenadeFlight, TheFirePointsUpAxisIsReadAtEveryStep) {
    Flight f("Weapons/G", Vec3(0, 2, 0), Vec3(64.72f, 0, 0));
    const Vec3 p0(0, 2, 0), fall(0, 0, 24);
    const float T = 1.f, dt = f.w.host().time().fixedDeltaTime();
    f.bullet->SetPoints(f.fire, fall, 25.28f, T);
    f.w.host().runFixedSteps(10);  // t = 11 dt
    const Vec3 oldUp = f.fire->up();
    f.fire->setRotation(engine::fromEuler(Vec3(30, 40, 0)));
    f.w.host().runFixedSteps(1);  // t = 12 dt
    const float u = 12.f * dt / T;
    const Vec3 turned = GrenateBulletController::Bezier(p0, GrenateBulletController::ControlPoint(p0, fall, f.fire->up(), 25.28f), fall, u).position;
    const Vec3 kept = GrenateBulletController::Bezier(p0, GrenateBulletController::ControlPoint(p0, fall, oldUp, 25.28f), fall, u).position;
    ASSERT_GT(glm::length(turned - kept), 0.5f) << "the turn must show in the arc";
    expectNear(f.shot->node().position(), turned);
}

// A flight time of 0 or less flies nothing: no arc, no blast, and the grenade stays.
TEST(GrenadeFlight, NoFlightTimeMeansNoFlight) {
    for (float T : {0.f, -1.f}) {
        Flight f("Weapons/G", Vec3(1, 2, 3));
        f.bullet->SetPoints(f.fire, Vec3(0, 0, 30), 25.28f, T);
        for (int i = 0; i < 15; ++i) f.w.host().runFrame(0.2f);
        EXPECT_FALSE(f.exploded());
        ASSERT_FALSE(f.shot->destroyed());
        expectNear(f.shot->node().position(), Vec3(1, 2, 3));
    }
}

// The zombie form: a thrown zombie calls back at once and starts nothing; a live one calls back
// at launch, is followed as it moves, and the grenade lands on it; a zombie thrown in flight
// makes the grenade vanish without a blast.
TEST(GrenadeFlight, AtAZombie) {
    {
        Flight f("Weapons/G", Vec3(0, 2, 0));
        ZombieController* z = f.w.zombie(Vec3(0, 0, 20));
        z->_OnDead = true;
        int calls = 0;
        f.bullet->SetPoints(f.fire, z, 25.f, 1.f, Callback::of([&] { ++calls; }));
        EXPECT_EQ(calls, 1);
        for (int i = 0; i < 10; ++i) f.w.host().runFrame(0.2f);
        EXPECT_FALSE(f.exploded());
        expectNear(f.shot->node().position(), Vec3(0, 2, 0));
    }
    {
        Flight f("Weapons/G", Vec3(0, 2, 0));
        ZombieController* z = f.w.zombie(Vec3(0, 0, 20));
        int calls = 0;
        f.bullet->SetPoints(f.fire, z, 25.f, 0.5f, Callback::of([&] { ++calls; }));
        EXPECT_EQ(calls, 1);
        z->node().setPosition(Vec3(6, 0, 18));
        f.w.host().runFixedSteps(30);
        EXPECT_TRUE(f.exploded());
        expectNear(f.shot->node().position(), Vec3(6, 0, 18));
    }
    {
        Flight f("Weapons/G", Vec3(0, 2, 0));
        ZombieController* z = f.w.zombie(Vec3(0, 0, 20));
        const engine::Ref<engine::SceneObject> ref(f.shot);
        f.bullet->SetPoints(f.fire, z, 25.f, 1.f, Callback());
        f.w.host().runFixedSteps(5);
        z->_OnDead = true;
        f.w.host().runFixedSteps(1);
        EXPECT_FALSE(ref);
    }
}

// The group form: an empty group only calls back; a group whose tracked zombie is thrown picks
// another one, and the grenade vanishes when that one is more than 5 units away, or flies on
// to the group's position and explodes in place.
TEST(GrenadeFlight, AtAZombieGroup) {
    {
        Flight f("Weapons/G", Vec3(0, 2, 0));
        ZombieGroupController* empty = f.w.group(Vec3(0, 0, 20), 0);
        int calls = 0;
        f.bullet->SetPoints(f.fire, empty, 25.f, 1.f, Callback::of([&] { ++calls; }));
        EXPECT_EQ(calls, 1);
        for (int i = 0; i < 10; ++i) f.w.host().runFrame(0.2f);
        EXPECT_FALSE(f.exploded());
    }
    // A replacement up to 5 units from the grenade keeps it flying; a farther one loses it.
    for (const float distance : {4.f, 4.95f, 5.05f, 37.f}) {
        SCOPED_TRACE(distance);
        const bool nearby = distance <= 5.f;
        Flight f("Weapons/G", Vec3(0, 2, 0));
        ZombieGroupController* group = f.w.group(Vec3(0, 0, 20), 1);
        ZombieController* first = group->_ListZombieController[0].get();
        int calls = 0;
        const engine::Ref<engine::SceneObject> ref(f.shot);
        f.bullet->SetPoints(f.fire, group, 25.f, 0.5f, Callback::of([&] { ++calls; }));
        EXPECT_EQ(calls, 1);
        f.w.host().runFixedSteps(3);
        // Only one member left, near the grenade or far from it.
        ZombieController* other = f.w.zombie(f.shot->node().position() + Vec3(0, 0, distance));
        group->_ListZombieController = {engine::Ref<ZombieController>(other)};
        first->_OnDead = true;
        f.w.host().runFixedSteps(1);
        EXPECT_EQ(bool(ref), nearby);
        if (!nearby) continue;
        f.w.host().runFixedSteps(30);
        EXPECT_TRUE(f.exploded());
        // Exploded where the last drawn step left it: short of the group's position.
        EXPECT_GT(glm::length(f.shot->node().position() - Vec3(0, 0, 20)), 0.01f);
        EXPECT_LT(glm::length(f.shot->node().position() - Vec3(0, 0, 20)), 2.f);
    }
}

// The missile: a straight run along +z at 80 units per second for 0.2 to 0.35 s (one move per
// frame), then the arc over a control point at height 10, and the blast at the fall point.
TEST(MissileFlight, StraightRunThenArcToTheFallPoint) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        engine::random::seed(seed);
        Flight f("Weapons/M", Vec3(-4, 8, 0));
        const Vec3 fall(2, 0, 60);
        f.bullet->SetPoints(f.fire, fall, 25.f, 0.5f);
        const float dt = f.w.host().time().fixedDeltaTime();
        int straight = 0;
        Vec3 last = f.shot->node().position();
        for (int i = 0; i < 80 && !f.exploded(); ++i) {
            f.w.host().runFixedSteps(1);
            const Vec3 now = f.shot->node().position();
            if (now.x == -4.f && now.y == 8.f) {
                EXPECT_NEAR(now.z - last.z, 80.f * dt, 1e-3f) << "80 units per second";
                ++straight;
            }
            last = now;
        }
        // The first move ran inside SetPoints, with the frame time of the frame before.
        EXPECT_GE(straight + 1, int(std::floor(0.2f / dt)) - 1);
        EXPECT_LE(straight, int(std::ceil(0.35f / dt)) + 1);
        EXPECT_TRUE(f.exploded());
        expectNear(f.shot->node().position(), fall);
    }
}

// A component that records the tags of trigger volumes reaching it.
class BlastListener : public engine::Component {
    ENGINE_COMPONENT(BlastListener, engine::Component)
public:
    static void describe(engine::TypeBuilder<Self>&) {}
    std::vector<std::string> tags;
    void onTriggerEnter(const engine::TriggerEvent& e) override { tags.push_back(e.otherObject->tag()); }
};

// Through the real physics: the project's grenade and missile open a blast tagged "Grenate"
// that reaches a body standing near the fall point, and not one standing far from it.
TEST(ProjectileBlast, ReachesABodyNearTheFallPointThroughThePhysics) {
    static const bool registered = (engine::registerComponent<BlastListener>(), true);
    (void)registered;
    for (const char* templ : {"Weapons/Grenade", "Weapons/Missile"}) {
        testing_support::GameHost g(true);
        auto listener = [&](Vec3 at) {
            engine::SceneObject* o = g.host.createObject("Listener");
            o->node().setPosition(at);
            o->addComponent<engine::RigidBody>()->setKinematic(true);
            o->addComponent<engine::CapsuleCollider>();
            return o->addComponent<BlastListener>();
        };
        BlastListener* near = listener(Vec3(1.5f, 1, 30));
        BlastListener* far = listener(Vec3(20, 1, 30));
        engine::SceneObject* fire = g.host.createObject("Fire");
        fire->node().setPosition(Vec3(0, 3, 0));
        engine::SceneObject* shot = g.host.instantiate(templ, Vec3(0, 3, 0), engine::kIdentityRotation);
        ASSERT_NE(shot, nullptr);
        g.host.runFixedSteps(1);
        shot->getComponent<GrenateBulletController>()->SetPoints(&fire->node(), Vec3(0, 0, 30), 25.28f, 1.f);
        for (int i = 0; i < 100 && near->tags.empty(); ++i) g.host.runFixedSteps(1);
        EXPECT_EQ(near->tags, std::vector<std::string>{"Grenate"}) << templ;
        EXPECT_TRUE(far->tags.empty()) << templ;
    }
}

}  // namespace
