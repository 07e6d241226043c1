// Rigid bodies: forces, constraints, gravity, sleep, kinematic switches and node write-back.
#include "physics_world.h"

using namespace physics_test;

namespace {

constexpr float kStep = 0.02f;  // the host's default fixed step

// A body of mass 2 floating free, pushed once by each mode.
struct ForceCase {
    ForceMode mode;
    Vec3 push;
    Vec3 velocityAfterOneStep;
};

class PhysicsForces : public ::testing::TestWithParam<ForceCase> {};

// Gravity is off and the body starts at rest, so its velocity after one step comes from the push
// alone. The node's position must equal that new velocity times the step, for example 2 * 0.02 =
// 0.04 for the impulse.
TEST_P(PhysicsForces, EachModeChangesTheVelocityOfAMassTwoBodyByItsRule) {
    const ForceCase& c = GetParam();
    PhysicsWorld w;
    SceneObject* o = w.object("Body", Vec3(0), Kind::Dynamic);
    w.box(o, Vec3(1));
    RigidBody* b = w.body(o);
    b->setMass(2.f);
    b->setUseGravity(false);
    b->addForce(c.push, c.mode);
    w.step(1);
    const Vec3 v = b->velocity();
    EXPECT_NEAR(v.x, c.velocityAfterOneStep.x, 1e-4f);
    EXPECT_NEAR(v.y, c.velocityAfterOneStep.y, 1e-4f);
    EXPECT_NEAR(o->node().position().x, c.velocityAfterOneStep.x * kStep, 1e-4f) << "the node follows the body";
}

// Impulse divides by mass (4 / 2 = 2) and VelocityChange doesn't (4). The two continuous modes
// also scale by the step: Force gives 100 / 2 * 0.02 = 1, Acceleration 100 * 0.02 = 2.
INSTANTIATE_TEST_SUITE_P(Modes, PhysicsForces,
                         ::testing::Values(ForceCase{ForceMode::Impulse, Vec3(4, 0, 0), Vec3(2, 0, 0)},
                                           ForceCase{ForceMode::VelocityChange, Vec3(4, 0, 0), Vec3(4, 0, 0)},
                                           ForceCase{ForceMode::Force, Vec3(100, 0, 0), Vec3(100.f / 2 * kStep, 0, 0)},
                                           ForceCase{ForceMode::Acceleration, Vec3(100, 0, 0), Vec3(100.f * kStep, 0, 0)}));

TEST(PhysicsBodies, AnAngularImpulseSpinsALightBodyFasterThanAVelocityChangeOfTheSameSize) {
    PhysicsWorld w;
    w.physics->setGravity(Vec3(0.f));
    SceneObject* a = w.object("A", Vec3(0), Kind::Dynamic);
    w.box(a, Vec3(1));
    // Five units away, so the two spinning cubes can't touch and disturb each other.
    SceneObject* b = w.object("B", Vec3(5, 0, 0), Kind::Dynamic);
    w.box(b, Vec3(1));
    w.body(a)->setMass(0.5f);
    w.body(a)->addTorque(Vec3(0, 1, 0), ForceMode::Impulse);   // inertia of a unit cube of mass 0.5: 1/12
    w.body(b)->addTorque(Vec3(0, 1, 0), ForceMode::VelocityChange);
    w.step(1);
    EXPECT_NEAR(w.body(a)->angularVelocity().y, 12.f, 0.5f);
    EXPECT_NEAR(w.body(b)->angularVelocity().y, 1.f, 1e-3f);
    // 12 rad/s over one 0.02 s step is 0.24 rad, nearly 14 degrees, so the limit of 5 leaves
    // plenty of room.
    EXPECT_GT(angleBetween(a->node().rotation(), kIdentityRotation), 5.f);
}

TEST(PhysicsBodies, AFrozenBodyStaysPutUnderVelocityAndMovesOnceUnfrozen) {
    PhysicsWorld w;
    SceneObject* o = w.object("Zombie", Vec3(0, 5, 0), Kind::Dynamic);
    w.box(o, Vec3(1));
    RigidBody* b = w.body(o);
    b->setConstraints(Freeze::All);
    b->setVelocity(Vec3(3, 3, 3));
    b->setAngularVelocity(Vec3(1, 1, 1));
    w.step(20);
    // Compared exactly: a frozen body may not drift at all, and its velocity must read back as
    // zero instead of the value set above.
    EXPECT_EQ(o->node().position(), Vec3(0, 5, 0));
    EXPECT_EQ(b->velocity(), Vec3(0.f));
    // Put to sleep by hand, so that the constraint change below has a sleeping body to wake.
    b->sleep();
    EXPECT_TRUE(b->isSleeping());

    // Replaces the full freeze. Only x and rotation stay locked, so the body falls in y and covers
    // 2 * 10 * 0.02 = 0.4 in z.
    b->setConstraints(Freeze::PositionX | Freeze::Rotation);
    EXPECT_FALSE(b->isSleeping()) << "changing constraints wakes the body";
    b->setVelocity(Vec3(3, 0, 2));
    w.step(10);
    const Vec3 p = o->node().position();
    EXPECT_EQ(p.x, 0.f);
    EXPECT_LT(p.y, 5.f) << "falls";
    EXPECT_NEAR(p.z, 2.f * 10 * kStep, 1e-3f);
    EXPECT_EQ(o->node().rotation(), kIdentityRotation);
}

// Height after 50 steps of 0.02 s from 10 under gravity g, stepping velocity before position.
constexpr float fallenFrom10(float g) { return 10.f - g * kStep * kStep * (50 * 51 / 2); }

struct GravityCase {
    const char* name;
    bool useGravity;
    Vec3 worldGravity;
    float heightAfterOneSecond;
};

class PhysicsGravity : public ::testing::TestWithParam<GravityCase> {};

// There is no ground in this world, so a body may end below zero; only the gravity setting and the
// world's gravity decide its height.
TEST_P(PhysicsGravity, ABodyFallsOnlyUnderGravityItUses) {
    const GravityCase& c = GetParam();
    PhysicsWorld w;
    w.physics->setGravity(c.worldGravity);
    SceneObject* o = w.object("Body", Vec3(0, 10, 0), Kind::Dynamic);
    w.box(o, Vec3(1));
    w.body(o)->setUseGravity(c.useGravity);
    w.step(50);
    EXPECT_NEAR(o->node().position().y, c.heightAfterOneSecond, 1e-3f) << c.name;
}

// With 9.81 the drop is 9.81 * 0.0004 * 1275 = 5.003, leaving 4.997. The textbook g * t * t / 2
// gives 4.905, so the 1e-3 tolerance also pins the order of integration. Gravity 20 ends at -0.2.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsGravity,
                         ::testing::Values(GravityCase{"gravity on", true, Vec3(0, -9.81f, 0), fallenFrom10(9.81f)},
                                           GravityCase{"gravity off", false, Vec3(0, -9.81f, 0), 10.f},
                                           GravityCase{"no world gravity", true, Vec3(0.f), 10.f},
                                           GravityCase{"stronger world gravity", true, Vec3(0, -20, 0), fallenFrom10(20.f)}));

TEST(PhysicsBodies, AKinematicBodyIgnoresGravityAndForcesAndBecomesDynamicWhenSwitched) {
    PhysicsWorld w;
    SceneObject* o = w.object("Limb", Vec3(0, 10, 0), Kind::Kinematic);
    w.box(o, Vec3(1));
    RigidBody* b = w.body(o);
    // This push has to be discarded, not saved up: after the switch to dynamic, x is expected to
    // show only the later velocity change.
    b->addForce(Vec3(100, 0, 0), ForceMode::Impulse);
    w.step(10);
    EXPECT_EQ(o->node().position(), Vec3(0, 10, 0));

    // Switched and pushed with no step in between, so the change of kind must already be in force
    // when addForce runs.
    b->setKinematic(false);
    b->addForce(Vec3(2, 0, 0), ForceMode::VelocityChange);  // applies to the dynamic body it now is
    w.step(10);
    // 2 units per second for 10 steps of 0.02 s is 0.4; anything left of the earlier impulse would
    // show up here.
    EXPECT_NEAR(o->node().position().x, 2.f * 10 * kStep, 1e-3f);
    EXPECT_LT(o->node().position().y, 10.f);
}

TEST(PhysicsBodies, ABodyComesToRestOnTheGroundFallsAsleepAndWakesWhenHit) {
    PhysicsWorld w;
    // The ground is 1 thick and centred at -0.5, which puts its top at 0 and the centre of a
    // resting unit crate at 0.5.
    SceneObject* ground = w.object("Ground", Vec3(0, -0.5f, 0));
    w.box(ground, Vec3(20, 1, 20));
    SceneObject* crate = w.object("Crate", Vec3(0, 0.5f, 0), Kind::Dynamic);
    w.box(crate, Vec3(1));
    // Four simulated seconds, long enough for the crate to settle and drop off to sleep.
    w.step(200);
    EXPECT_TRUE(w.body(crate)->isSleeping());
    EXPECT_NEAR(crate->node().position().y, 0.5f, 0.05f);

    SceneObject* ball = w.object("Ball", Vec3(-3, 0.5f, 0), Kind::Dynamic);
    ball->addComponent<SphereCollider>();
    // The ball starts 3 units from the crate's centre and could cover 4 in the 20 steps that
    // follow, so it reaches the crate in time.
    w.body(ball)->setVelocity(Vec3(10, 0, 0));
    w.step(20);
    EXPECT_FALSE(w.body(crate)->isSleeping());
    EXPECT_GT(crate->node().position().x, 0.1f);
}

TEST(PhysicsBodies, SettingTheNodeOfADynamicBodyTeleportsItAndKeepsItsVelocity) {
    PhysicsWorld w;
    SceneObject* o = w.object("Body", Vec3(0), Kind::Dynamic);
    w.box(o, Vec3(1));
    w.body(o)->setUseGravity(false);
    w.body(o)->setVelocity(Vec3(1, 0, 0));
    w.step(5);
    // The first five steps had moved the body to x = 0.1. Writing the node resets x to 0, so the
    // later check expects 0.1 again; a teleport that was ignored would give 0.2.
    o->node().setPosition(Vec3(0, 0, 100));
    w.step(5);
    EXPECT_NEAR(o->node().position().x, 5 * kStep, 1e-4f) << "moving on from where it was put";
    EXPECT_NEAR(o->node().position().z, 100.f, 1e-4f);
    EXPECT_NEAR(w.body(o)->velocity().x, 1.f, 1e-5f);
}

TEST(PhysicsBodies, DragSlowsABodyExponentially) {
    PhysicsWorld w;
    SceneObject* o = w.object("Body", Vec3(0), Kind::Dynamic);
    w.box(o, Vec3(1));
    RigidBody* b = w.body(o);
    b->setUseGravity(false);
    b->setDrag(1.f);
    b->setVelocity(Vec3(10, 0, 0));
    w.step(50);
    // 50 steps are one second, so drag 1 should leave 10 / e = 3.68. Multiplying by 0.98 each step
    // gives 3.64, which the tolerance also accepts.
    EXPECT_NEAR(b->velocity().x, 10.f * std::exp(-1.f), 0.05f);
}

TEST(PhysicsBodies, ChildCollidersMoveWithTheirBodyAndAddToItsShape) {
    PhysicsWorld w;
    SceneObject* ground = w.object("Ground", Vec3(0, -0.5f, 0));
    w.box(ground, Vec3(20, 1, 20));
    // The cart has no collider of its own; its shape comes entirely from the two child boxes,
    // which have no bodies themselves.
    SceneObject* cart = w.object("Cart", Vec3(0, 2, 0), Kind::Dynamic);
    SceneObject* left = w.object("Left", Vec3(-1, 2, 0), Kind::Static, "Untagged", &cart->node());
    w.box(left, Vec3(1));
    SceneObject* right = w.object("Right", Vec3(1, 2, 0), Kind::Static, "Untagged", &cart->node());
    w.box(right, Vec3(1));
    // Falling 1.5 units takes about 0.55 s, so two seconds leave time to settle.
    w.step(100);
    EXPECT_EQ(left->getComponent<Collider>()->attachedRigidBody(), w.body(cart));
    EXPECT_NEAR(left->node().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(right->node().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(cart->node().position().y, 0.5f, 0.05f) << "the two boxes rest level, the body between them";
    // The boxes start 2 apart and must stay so, since they are parts of one rigid body.
    EXPECT_NEAR(glm::distance(left->node().position(), right->node().position()), 2.f, 1e-3f);
}

TEST(PhysicsBodies, AStaticPieceThatGetsABodyFallsAndABodyThatGoesLeavesItsColliderWhereItIs) {
    PhysicsWorld w;
    SceneObject* block = w.object("Block", Vec3(0, 5, 0));
    SceneObject* piece = w.object("Piece", Vec3(0, 5, 0), Kind::Static, "Untagged", &block->node());
    w.box(piece, Vec3(1));
    w.step(10);
    EXPECT_EQ(piece->node().position().y, 5.f);
    EXPECT_EQ(piece->getComponent<Collider>()->attachedRigidBody(), nullptr);

    // The body goes on the piece itself, not on its parent block, so only the piece should start
    // to fall.
    RigidBody* body = piece->addComponent<RigidBody>();
    w.step(10);
    EXPECT_LT(piece->node().position().y, 5.f);
    EXPECT_EQ(piece->getComponent<Collider>()->attachedRigidBody(), body);

    const float y = piece->node().position().y;
    // Removing the body must leave the collider registered, now as static geometry at the height
    // it had reached. The exact comparison after ten more steps would catch any further fall.
    w.host.destroyImmediate(body);
    w.step(10);
    EXPECT_EQ(piece->node().position().y, y);
    EXPECT_EQ(w.physics->counts().bodies, 0);
    EXPECT_EQ(w.physics->counts().colliders, 1);
    RaycastHit hit;
    // The ray runs from y = 10 down to -10, so it meets the piece wherever the fall ended.
    EXPECT_TRUE(w.physics->raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 20.f, hit));
    EXPECT_EQ(hit.collider, piece->getComponent<Collider>()) << "still there as a static collider";
}

// The same from above: a body added to the parent of static pieces takes them (and the pieces of
// their children) as its parts at once, also a kinematic one that never moves them.
TEST(PhysicsBodies, ABodyAddedAboveStaticPiecesTakesThemAsItsParts) {
    for (const bool kinematic : {false, true}) {
        PhysicsWorld w;
        SceneObject* block = w.object("Block", Vec3(0, 5, 0));
        SceneObject* piece = w.object("Piece", Vec3(1, 5, 0), Kind::Static, "Untagged", &block->node());
        w.box(piece, Vec3(1));
        // A grandchild of the block, to show that the new body collects colliders from deeper
        // levels as well as from direct children.
        SceneObject* deeper = w.object("Deeper", Vec3(-1, 5, 0), Kind::Static, "Untagged", &piece->node());
        w.box(deeper, Vec3(1));
        w.step(10);
        ASSERT_EQ(piece->getComponent<Collider>()->attachedRigidBody(), nullptr);

        RigidBody* body = block->addComponent<RigidBody>();
        body->setKinematic(kinematic);
        w.step(1);
        // Each part gets its own ray from 5 units above its current position. The boxes are
        // centred at x = 1 and x = -1, so neither can block the other's ray.
        for (SceneObject* part : {piece, deeper}) {
            RaycastHit hit;
            ASSERT_TRUE(w.physics->raycast(part->node().position() + Vec3(0, 5, 0), Vec3(0, -1, 0), 10.f, hit));
            EXPECT_EQ(hit.collider, part->getComponent<Collider>());
            EXPECT_EQ(hit.body, body) << part->name() << (kinematic ? " under a kinematic body" : " under a dynamic body");
        }
        // Two colliders but a single body: the parts must not be counted as bodies of their own.
        EXPECT_EQ(w.physics->counts().bodies, 1);
        w.step(10);
        if (kinematic) EXPECT_EQ(block->node().position().y, 5.f);
        else EXPECT_LT(block->node().position().y, 5.f);
    }
}

TEST(PhysicsBodies, ASystemAddedLateTakesOverTheBodiesAlreadyThere) {
    registerTypesOnce();
    // Uses a bare host instead of PhysicsWorld, because the physics system must not exist until
    // the body has been set up.
    testing_support::TestHost t;
    SceneObject* o = t.host.createObject("Body");
    o->addComponent<BoxCollider>();
    RigidBody* b = o->addComponent<RigidBody>();
    b->setVelocity(Vec3(1, 0, 0));
    b->setUseGravity(false);
    t.host.runFixedSteps(5);
    EXPECT_EQ(o->node().position(), Vec3(0.f)) << "nothing moves without the system";
    auto& physics = t.host.addSystem<PhysicsSystem>(t.host);
    t.host.runFixedSteps(5);
    // Five steps at 1 unit per second give 0.1. The velocity set before the system existed is
    // honoured, but the five earlier steps aren't made up for, which would give 0.2.
    EXPECT_NEAR(o->node().position().x, 5 * kStep, 1e-4f);
    EXPECT_EQ(physics.counts().bodies, 1);
}

}  // namespace
