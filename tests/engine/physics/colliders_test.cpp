// Colliders: world bounds, trigger switching, and the ray and sphere queries.
#include "physics_world.h"

using namespace physics_test;

namespace {

// Extents are half sizes, so two boxes meet when their centre distance on each axis is at most the
// sum of the extents: 1.5 against 2 in the first row, exactly 2 in the second. The fourth row
// misses on z alone, with 2.5 against 1.4.
TEST(PhysicsBounds, BoxesIntersectWhenTheyOverlapOrTouchAndContainTheirOwnPoints) {
    struct Case {
        Bounds a, b;
        bool intersect;
    };
    const Case cases[] = {
        {{Vec3(0), Vec3(1)}, {Vec3(1.5f, 0, 0), Vec3(1)}, true},
        {{Vec3(0), Vec3(1)}, {Vec3(2, 2, 2), Vec3(1)}, true},  // touching corners
        {{Vec3(0), Vec3(1)}, {Vec3(3, 0, 0), Vec3(1)}, false},
        {{Vec3(0), Vec3(1)}, {Vec3(0, 0, -2.5f), Vec3(1, 1, 0.4f)}, false},
        {{Vec3(0), Vec3(5)}, {Vec3(1), Vec3(0.1f)}, true},  // one inside the other
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.intersect) << c.b.center.x << "," << c.b.center.z;
        EXPECT_EQ(c.b.intersects(c.a), c.intersect);
        EXPECT_TRUE(c.a.contains(c.a.max()));
        EXPECT_FALSE(c.a.contains(c.a.max() + Vec3(0.01f)));
    }
}

// A collider's world box from its geometry and its node's placement and scale.
struct BoundsCase {
    const char* name;
    std::function<Collider*(SceneObject*)> make;
    Vec3 position, eulerDegrees, scale;
    Vec3 center, extents;
};

class PhysicsColliderBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PhysicsColliderBounds, FollowTheNodesPlacementAndScale) {
    const BoundsCase& c = GetParam();
    PhysicsWorld w;
    SceneObject* o = w.object("O", c.position);
    o->node().setRotation(fromEuler(c.eulerDegrees));
    o->node().setLocalScale(c.scale);
    Collider* col = c.make(o);
    const Bounds b = col->bounds();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.center[i], c.center[i], 1e-4f) << c.name;
        EXPECT_NEAR(b.extents[i], c.extents[i], 1e-4f) << c.name;
    }
    // The box has already been read once before this move, so a value kept from that first read
    // would fail the next check.
    o->node().setPosition(c.position + Vec3(1, 0, 0));
    EXPECT_NEAR(col->bounds().center.x, c.center.x + 1.f, 1e-4f) << "the cached box follows the node";
}

// Size is the full edge length, so (2, 4, 6) gives extents (1, 2, 3). The centre is an offset from
// the node: at x = 10 the world centre is (10, 1, 0). Unequal edges make a quarter turn about y
// show up as x and z changing places.
Collider* boxOf(SceneObject* o) {
    auto* b = o->addComponent<BoxCollider>();
    b->setSize(Vec3(2, 4, 6));
    b->setCenter(Vec3(0, 1, 0));
    return b;
}
Collider* sphereOf(SceneObject* o) {
    auto* s = o->addComponent<SphereCollider>();
    s->setRadius(0.5f);
    return s;
}
// Height includes the round caps, so 3 gives a half length of 1.5 along the axis. Direction 2 is
// z, and the other two axes get the radius, 0.5.
Collider* capsuleAlongZ(SceneObject* o) {
    auto* c = o->addComponent<CapsuleCollider>();
    c->setRadius(0.5f);
    c->setHeight(3.f);
    c->setDirection(2);
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsColliderBounds,
    ::testing::Values(
        BoundsCase{"box", boxOf, Vec3(10, 0, 0), Vec3(0), Vec3(1), Vec3(10, 1, 0), Vec3(1, 2, 3)},
        BoundsCase{"box turned a quarter about y", boxOf, Vec3(0), Vec3(0, 90, 0), Vec3(1), Vec3(0, 1, 0), Vec3(3, 2, 1)},
        BoundsCase{"box scaled", boxOf, Vec3(0), Vec3(0), Vec3(2, 1, 0.5f), Vec3(0, 1, 0), Vec3(2, 2, 1.5f)},
        BoundsCase{"sphere scaled by its largest axis", sphereOf, Vec3(0, 3, 0), Vec3(0), Vec3(1, 4, 2), Vec3(0, 3, 0), Vec3(2)},
        BoundsCase{"capsule along z", capsuleAlongZ, Vec3(0), Vec3(0), Vec3(1), Vec3(0), Vec3(0.5f, 0.5f, 1.5f)},
        BoundsCase{"capsule along z turned onto x", capsuleAlongZ, Vec3(0), Vec3(0, 90, 0), Vec3(1), Vec3(0), Vec3(1.5f, 0.5f, 0.5f)}));

// Gravity is off so the crate can be compared with exactly zero after the first pass. A step lasts
// 0.02 seconds, so at speed 10 the blade covers 6 units in 30 steps, from x = -3 to 3 and then
// back.
TEST(PhysicsColliders, ATriggerSwitchedToSolidStartsPushing) {
    PhysicsWorld w;
    w.physics->setGravity(Vec3(0.f));
    SceneObject* crate = w.object("Crate", Vec3(0), Kind::Dynamic);
    w.box(crate, Vec3(1));
    w.listen(crate);
    SceneObject* blade = w.object("Blade", Vec3(-3, 0, 0), Kind::Kinematic);
    BoxCollider* bladeBox = w.box(blade, Vec3(1), true);
    Driver* drive = blade->addComponent<Driver>();
    drive->velocity = Vec3(10, 0, 0);
    w.step(30);  // through the crate and out the other side
    EXPECT_EQ(crate->node().position(), Vec3(0.f)) << "a trigger passes through";
    EXPECT_EQ(w.events, (std::vector<std::string>{"Crate enter Crate Blade", "Crate exit Crate Blade"}));

    bladeBox->setTrigger(false);
    drive->velocity = Vec3(-10, 0, 0);
    w.step(30);
    EXPECT_LT(crate->node().position().x, -1.f) << "the solid blade pushes the crate back";
    // The earlier enter and exit lines are still in the log, so they are filtered out here. One
    // line is expected because only the crate listens and the continued push adds no more.
    EXPECT_EQ(w.matching("contact").size(), 1u);
}

// The ground's top is at y = 0 (centre -0.5, half height 0.5), so a solid 0.5 box comes to rest
// with its centre at 0.25.
TEST(PhysicsColliders, TriggerOnlyBodiesFallThroughTheGroundAndSolidOnesLandOnIt) {
    PhysicsWorld w;
    SceneObject* ground = w.object("Ground", Vec3(0, -0.5f, 0));
    w.box(ground, Vec3(20, 1, 20));
    SceneObject* limb = w.object("Limb", Vec3(0, 1, 0), Kind::Dynamic);
    w.box(limb, Vec3(0.5f), true);
    SceneObject* crate = w.object("Crate", Vec3(3, 1, 0), Kind::Dynamic);
    w.box(crate, Vec3(0.5f));
    w.step(60);
    EXPECT_LT(limb->node().position().y, -2.f);
    EXPECT_NEAR(crate->node().position().y, 0.25f, 0.05f);
}

// Both boxes begin with the same size, so a shape shared between them would carry the new size
// over to the other. The resting height tells which size the physics uses: 0.5 for an edge of 1,
// then 1 for an edge of 2.
TEST(PhysicsColliders, ResizingOneOfTwoEqualCollidersChangesOnlyThatOne) {
    PhysicsWorld w;
    SceneObject* ground = w.object("Ground", Vec3(0, -0.5f, 0));
    w.box(ground, Vec3(20, 1, 20));
    SceneObject* small = w.object("Small", Vec3(-3, 0.5f, 0), Kind::Dynamic);
    w.box(small, Vec3(1));
    SceneObject* grown = w.object("Grown", Vec3(3, 0.5f, 0), Kind::Dynamic);
    BoxCollider* grownBox = w.box(grown, Vec3(1));
    w.step(5);
    grownBox->setSize(Vec3(2));
    // Lifted first, because a box with edge 2 at y = 0.5 would reach 0.5 below the ground's
    // surface and start inside it.
    grown->node().setPosition(Vec3(3, 2, 0));
    w.step(100);
    EXPECT_NEAR(small->node().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(grown->node().position().y, 1.f, 0.05f);
    // Scale 0.5 on size 2 gives an edge of 1, so the resting box must drop from 1 to 0.5. With its
    // old shape it would stay at 1.
    grown->node().setLocalScale(Vec3(0.5f));
    w.step(100);
    EXPECT_NEAR(grown->node().position().y, 0.5f, 0.05f) << "a new scale makes the shape again";
}

TEST(PhysicsColliders, ABodyThatDetectsNoCollisionsFallsThroughSilentlyUntilSwitchedBack) {
    PhysicsWorld w;
    SceneObject* ground = w.object("Ground", Vec3(0, -0.5f, 0));
    w.box(ground, Vec3(20, 1, 20));
    w.listen(ground);
    SceneObject* ghost = w.object("Ghost", Vec3(0, 1, 0), Kind::Dynamic);
    w.box(ghost, Vec3(1));
    w.body(ghost)->setDetectCollisions(false);
    // The step count is limited on both sides: the ghost has to sink below y = 0, yet still
    // overlap the ground, whose lower face is at -1. Once its centre passes -1.5 there is nothing
    // left to touch when detection returns.
    w.step(30);
    EXPECT_LT(ghost->node().position().y, 0.f);
    EXPECT_TRUE(w.events.empty());
    w.body(ghost)->setDetectCollisions(true);
    w.step(1);
    EXPECT_EQ(w.events, (std::vector<std::string>{"Ground contact Ground Ghost"}));
}

TEST(PhysicsColliders, AKinematicBodyThatDetectsNoCollisionsIsSkippedUntilSwitchedBack) {
    PhysicsWorld w;
    SceneObject* zone = w.object("Zone", Vec3(0, 0, 0));
    w.box(zone, Vec3(4))->setTrigger(true);
    w.listen(zone);
    SceneObject* limb = w.object("Limb", Vec3(0, 0, -10), Kind::Kinematic);
    w.box(limb, Vec3(1));
    w.body(limb)->setDetectCollisions(false);
    for (int i = 0; i < 20; ++i) {  // moved through the zone while switched off: nothing
        // The stops run from z = -10 to 9, and those from -2 to 2 lie in the zone, since the half
        // depths 2 and 0.5 add up to 2.5.
        limb->node().setPosition(Vec3(0, 0, -10.f + float(i)));
        w.step(1);
    }
    EXPECT_TRUE(w.events.empty());
    EXPECT_NEAR(limb->node().position().z, 9.f, 1e-5f) << "the engine still moves it";
    limb->node().setPosition(Vec3(0, 0, 0));
    w.body(limb)->setDetectCollisions(true);
    w.step(1);
    EXPECT_EQ(w.events, (std::vector<std::string>{"Zone enter Zone Limb"}));
    limb->node().setPosition(Vec3(0, 0, 10));  // awake again: followed every step
    w.step(1);
    EXPECT_EQ(w.events, (std::vector<std::string>{"Zone enter Zone Limb", "Zone exit Zone Limb"}));
}

TEST(PhysicsColliders, PartsTiltingOnAKinematicBodyAreFollowedWithoutDisturbingItsOtherPairs) {
    PhysicsWorld w;
    SceneObject* car = w.object("Car", Vec3(0, 0, 0), Kind::Kinematic);
    // The parts have no RigidBody of their own, so their colliders belong to the car's kinematic
    // body. That body is what lets the pad and the gate, both static triggers, report them.
    SceneObject* left = w.object("Left", Vec3(-2, 0, 0), Kind::Static, "Untagged", &car->node());
    w.box(left, Vec3(1));
    SceneObject* right = w.object("Right", Vec3(2, 0, 0), Kind::Static, "Untagged", &car->node());
    w.box(right, Vec3(1));
    SceneObject* sensor = w.object("Sensor", Vec3(0, 0, 2), Kind::Static, "Untagged", &car->node());
    w.box(sensor, Vec3(1), true);
    SceneObject* pad = w.object("Pad", Vec3(2, 0, 0));  // where the right part sits all along
    w.box(pad, Vec3(2), true);
    w.listen(pad);
    SceneObject* gate = w.object("Gate", Vec3(0, 0, 6));
    w.box(gate, Vec3(2), true);
    w.listen(gate);
    w.step(1);
    ASSERT_EQ(w.events, (std::vector<std::string>{"Pad enter Pad Right"}));

    RaycastHit hit;
    // Taken after the first step, so that the initial making of the shapes is not counted.
    const uint64_t rebuilds = w.physics->counts().rebuilds;
    for (int i = 1; i <= 6; ++i) {  // the left part swings out, the sensor reaches forward
        // Left ends at x = -5 and the sensor at z = 5.6. The gate begins at z = 5 and the sensor's
        // half size is 0.5, so they first overlap in the fifth pass (5 + 0.5), after the fourth
        // fell just short (4.4 + 0.5).
        left->node().setLocalPosition(Vec3(-2.f - 0.5f * float(i), 0, 0));
        sensor->node().setLocalPosition(Vec3(0, 0, 2.f + 0.6f * float(i)));
        w.step(1);
    }
    EXPECT_EQ(w.physics->counts().rebuilds, rebuilds) << "moved in place, the car never made again";
    ASSERT_TRUE(w.physics->raycast(Vec3(-5, 5, 0), Vec3(0, -1, 0), 10.f, hit, false));
    EXPECT_EQ(hit.collider, left->getComponent<Collider>()) << "the solid part is where its node is";
    EXPECT_FALSE(w.physics->raycast(Vec3(-2, 5, 0), Vec3(0, -1, 0), 10.f, hit, false)) << "and no longer where it was";
    EXPECT_EQ(w.events, (std::vector<std::string>{"Pad enter Pad Right", "Gate enter Gate Sensor"}))
        << "the trigger part arrived; the pair of the part that stayed was never broken";
}

struct RayWorld {
    PhysicsWorld w;
    SceneObject* car = nullptr;
    SceneObject* armour = nullptr;
    SceneObject* zone = nullptr;
    // Along z the zone spans 4.5 to 5.5, the car's own box 8 to 12 and the armour 9.5 to 10.5. The
    // car's top is at y = 0.5, so a ray at y = 1 passes over it and meets the armour. No step is
    // run, so the queries have to work without one.
    RayWorld() {
        car = w.object("Car", Vec3(0, 0, 10), Kind::Kinematic, "Car");
        w.box(car, Vec3(2, 1, 4));
        armour = w.object("Armour", Vec3(0, 1, 10), Kind::Static, "Armour", &car->node());
        w.box(armour, Vec3(2, 1, 1));
        zone = w.object("Zone", Vec3(0, 0, 5));
        w.box(zone, Vec3(4, 4, 1), true);
    }
};

TEST(PhysicsQueries, ARayNamesTheChildColliderItHitsAndCanLookThroughTriggers) {
    RayWorld r;
    RaycastHit hit;
    ASSERT_TRUE(r.w.physics->raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 50.f, hit, false));
    EXPECT_EQ(hit.collider, r.armour->getComponent<Collider>());
    EXPECT_EQ(hit.body, r.w.body(r.car));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);

    // The direction has length 2, so a ray need not be given as a unit vector. The zone has no
    // RigidBody, hence the null body in the hit.
    ASSERT_TRUE(r.w.physics->raycast(Vec3(0, 1, 0), Vec3(0, 0, 2), 50.f, hit));
    EXPECT_EQ(hit.collider, r.zone->getComponent<Collider>()) << "triggers are hit unless told otherwise";
    EXPECT_EQ(hit.body, nullptr);

    EXPECT_FALSE(r.w.physics->raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 4.f, hit, false)) << "too short";
    r.car->node().setPosition(Vec3(30, 0, 10));  // seen by queries before the next step
    EXPECT_FALSE(r.w.physics->raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 50.f, hit, false));
}

TEST(PhysicsQueries, ASphereFindsEveryColliderItOverlapsOnce) {
    RayWorld r;
    auto names = [](std::vector<Collider*> found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->object().name());
        // Sorted so that the query's order does not matter. Duplicates are kept, so a collider
        // returned twice would fail the comparison.
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(r.w.physics->overlapSphere(Vec3(0, 0.5f, 8.8f), 1.f)), (Names{"Armour", "Car"}));
    EXPECT_EQ(names(r.w.physics->overlapSphere(Vec3(0, 0, 6), 1.f)), (Names{"Zone"}));
    EXPECT_EQ(names(r.w.physics->overlapSphere(Vec3(0, 0, 6), 1.f, false)), Names{});
    EXPECT_EQ(names(r.w.physics->overlapSphere(Vec3(0, 0, 7), 4.f)), (Names{"Armour", "Car", "Zone"}));
}

}  // namespace
