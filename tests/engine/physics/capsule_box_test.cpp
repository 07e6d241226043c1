// Capsule-box contacts: the engine's direct test against answers worked out by hand and against
// Bullet's general convex test (GJK, with its penetration solver), then bodies resting on them in
// a world.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/capsule_box.h"
#include "physics_world.h"

namespace {

using engine::physics_detail::CapsuleBoxContact;
using engine::physics_detail::capsuleBoxContacts;

constexpr btScalar kRadius = 0.5f;
constexpr btScalar kHalfHeight = 0.85f;  // the zombie's capsule: 2.7 tall
constexpr btScalar kReach = 0.02f;

struct Expected {
    btVector3 point;
    btScalar depth;
};

struct CapsuleBoxCase {
    std::string name;
    btVector3 half;      // the box's half extents; the box sits at the origin unless turned
    btVector3 centre;    // the capsule's centre
    btVector3 axis;      // the capsule's axis (its local y), unit
    btVector3 normal;    // expected normal, out of the box
    std::vector<Expected> contacts;
    btScalar gjkTolerance;  // GJK rounds the box's edges by its margin and gives one point
    bool gjkPoint;          // the deepest point is unique, so GJK's must match it
};

btTransform capsuleFrame(const btVector3& centre, const btVector3& axis) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(centre);
    const btVector3 up(0, 1, 0);
    const btScalar d = up.dot(axis);
    if (d < 0.99999f) t.setRotation(d < -0.99999f ? btQuaternion(btVector3(1, 0, 0), SIMD_PI) : shortestArcQuat(up, axis));
    return t;
}

const btScalar kDiag = std::sqrt(0.5f);
const btVector3 kTiltedAxis = btVector3(-1, 1, 1).normalized();
const btVector3 kLeaning = btVector3(-1, 1, 0).normalized();

std::vector<CapsuleBoxCase> cases() {
    const btVector3 ground(2, 0.5f, 3), big(3, 3, 3);
    return {
        {"standing just above the top", ground, {0.3f, 1.855f, -1}, {0, 1, 0}, {0, 1, 0}, {{{0.3f, 0.5f, -1}, 0.005f}}, 1e-3f, true},
        {"standing sunk into the top", ground, {0.3f, 1.82f, -1}, {0, 1, 0}, {0, 1, 0}, {{{0.3f, 0.5f, -1}, -0.03f}}, 1e-3f, true},
        {"lying along the top", ground, {0, 0.99f, 0}, {1, 0, 0}, {0, 1, 0},
         {{{-0.85f, 0.5f, 0}, -0.01f}, {{0.85f, 0.5f, 0}, -0.01f}}, 1e-3f, false},
        {"lying over the border of the top", ground, {1.8f, 0.99f, 0}, {1, 0, 0}, {0, 1, 0},
         {{{0.95f, 0.5f, 0}, -0.01f}, {{2, 0.5f, 0}, -0.01f}}, 1e-3f, false},
        {"leaning on the top", ground, btVector3(0, 0.98f, 0) + kLeaning * kHalfHeight, kLeaning, {0, 1, 0},
         {{{0, 0.5f, 0}, -0.02f}}, 2e-3f, true},
        {"standing on an edge", ground, {2.24f, 0.82f + kHalfHeight, 0}, {0, 1, 0}, {0.6f, 0.8f, 0},
         {{{2, 0.5f, 0}, -0.1f}}, 0.02f, true},
        {"deep inside, nearest the top", big, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {{{0, 3, 0}, -3.35f}}, 0.01f, true},
        {"deep inside, nearest a side", big, {2.5f, 0, 0}, {0, 1, 0}, {1, 0, 0},
         {{{3, -0.85f, 0}, -1.f}, {{3, 0.85f, 0}, -1.f}}, 0.01f, false},
        {"across an edge, tilted", ground, {1.95f, 0.45f, 0}, kTiltedAxis, {kDiag, kDiag, 0},
         {{{2, 0.5f, 0}, -(0.05f * 2 * kDiag + kRadius)}}, 0.02f, true},
        {"out of reach", ground, {0, 1.9f, 0}, {0, 1, 0}, {0, 1, 0}, {}, 0, false},
    };
}

// Bullet's answer for the same pair: the deepest point only.
btPointCollector bulletGeneral(const btTransform& capsule, const btTransform& box, const btVector3& half) {
    btCapsuleShape capsuleShape(kRadius, 2 * kHalfHeight);
    btBoxShape boxShape(half);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(&capsuleShape, &boxShape, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = capsule;
    in.m_transformB = box;
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    return out;
}

void expectNear(const btVector3& got, const btVector3& want, btScalar tolerance, const std::string& what) {
    EXPECT_LT((got - want).length(), tolerance) << what << ": (" << got.x() << ", " << got.y() << ", " << got.z()
                                                << ") want (" << want.x() << ", " << want.y() << ", " << want.z() << ")";
}

TEST(CapsuleBoxContacts, MatchTheWorkedAnswersAndBulletsGeneralTestInEveryPoseAndPlacementOfTheBox) {
    // Each case in the box's own frame, then with box and capsule carried together to a turned,
    // moved place: the answers move with them.
    btTransform placements[2];
    placements[0].setIdentity();
    placements[1] = btTransform(btQuaternion(btVector3(1, 2, 3).normalized(), 0.7f), btVector3(5, -2, 40));
    for (const CapsuleBoxCase& c : cases()) {
        for (int p = 0; p < 2; ++p) {
            const btTransform& place = placements[p];
            const std::string name = c.name + (p ? " (placed)" : "");
            const btTransform capsule = place * capsuleFrame(c.centre, c.axis);
            CapsuleBoxContact got[2];
            const int n = capsuleBoxContacts(capsule, 1, kHalfHeight, kRadius, place, c.half, kReach, got);
            ASSERT_EQ(n, int(c.contacts.size())) << name;
            if (n == 0) continue;
            // Either order of the two points.
            const bool flipped = n == 2 && (got[0].pointOnBox - place * c.contacts[0].point).length() > 1e-3f;
            int deepest = 0;
            for (int k = 0; k < n; ++k) {
                const Expected& want = c.contacts[flipped ? 1 - k : k];
                expectNear(got[k].pointOnBox, place * want.point, 1e-3f, name + " point");
                expectNear(got[k].normal, place.getBasis() * c.normal, 1e-4f, name + " normal");
                EXPECT_NEAR(got[k].depth, want.depth, 1e-3f) << name;
                if (got[k].depth < got[deepest].depth) deepest = k;
            }
            const btPointCollector bullet = bulletGeneral(capsule, place, c.half);
            ASSERT_TRUE(bullet.m_hasResult) << name;
            EXPECT_NEAR(bullet.m_distance, got[deepest].depth, c.gjkTolerance) << name << ": Bullet's depth";
            EXPECT_GT(bullet.m_normalOnBInWorld.dot(got[deepest].normal), 1 - c.gjkTolerance) << name << ": Bullet's normal";
            if (c.gjkPoint)
                expectNear(bullet.m_pointInWorld, got[deepest].pointOnBox, 2 * c.gjkTolerance + 1e-3f, name + ": Bullet's point");
        }
    }
}

TEST(CapsuleBoxContacts, AShortCapsuleIsASphereAndASegmentInsideAlongAnEdgeLeavesThroughAFace) {
    const btTransform box = btTransform::getIdentity();
    CapsuleBoxContact got[2];
    // No length: the nearest point of a sphere, off a corner.
    const btVector3 corner(2, 0.5f, 3);
    const btVector3 off = corner + btVector3(1, 1, 1).normalized() * 0.45f;
    ASSERT_EQ(capsuleBoxContacts(capsuleFrame(off, {0, 1, 0}), 1, 0, kRadius, box, corner, kReach, got), 1);
    expectNear(got[0].pointOnBox, corner, 1e-4f, "corner");
    EXPECT_NEAR(got[0].depth, -0.05f, 1e-4f);
    // A segment just inside the box, along its edge in z: no edge axis (it runs along the edge),
    // out through the nearer face (x here) at both ends.
    const btVector3 inside(1.99f, 0.45f, 0);
    ASSERT_EQ(capsuleBoxContacts(capsuleFrame(inside, {0, 0, 1}), 1, kHalfHeight, kRadius, box, corner, kReach, got), 2);
    for (int k = 0; k < 2; ++k) {
        expectNear(got[k].normal, btVector3(1, 0, 0), 1e-4f, "along an edge");
        EXPECT_NEAR(got[k].depth, -0.51f, 1e-4f);
    }
}

// Bodies resting on the new contacts, with the capsule first or second in Bullet's pair, and a
// box that is one part of a body's compound shape.
struct RestCase {
    const char* name;
    bool capsuleFalls;   // else a box falls onto a static capsule
    int direction;       // the capsule's axis
    bool compound;       // the falling box is a child collider of its body
    float restHeight;    // of the falling object's node
};

class CapsuleBoxRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(CapsuleBoxRest, ComesToRestAtItsHeightWithoutSinkingOrTurning) {
    using namespace physics_test;
    const RestCase& c = GetParam();
    PhysicsWorld w;
    SceneObject* falling = nullptr;
    if (c.capsuleFalls) {
        SceneObject* ground = w.object("Ground", Vec3(0, -0.5f, 0));
        w.box(ground, Vec3(20, 1, 20));
        falling = w.object("Capsule", Vec3(0, c.restHeight + 0.3f, 0), Kind::Dynamic);
        auto* capsule = falling->addComponent<CapsuleCollider>();
        capsule->setRadius(0.5f);
        capsule->setHeight(2.7f);
        capsule->setDirection(c.direction);
    } else {
        SceneObject* post = w.object("Post", Vec3(0, 0, 0));
        auto* capsule = post->addComponent<CapsuleCollider>();
        capsule->setRadius(0.5f);
        capsule->setHeight(4.f);
        capsule->setDirection(c.direction);
        falling = w.object("Crate", Vec3(0, c.restHeight + 0.3f, 0), Kind::Dynamic);
        // A box balanced on a round ridge would roll off: only its height is in question here.
        w.body(falling)->setConstraints(Freeze::Rotation);
        if (c.compound) {
            w.box(w.object("Left", Vec3(-0.6f, c.restHeight + 0.3f, 0), Kind::Static, "Untagged", &falling->node()), Vec3(1));
            w.box(w.object("Right", Vec3(0.6f, c.restHeight + 0.3f, 0), Kind::Static, "Untagged", &falling->node()), Vec3(1));
        } else {
            w.box(falling, Vec3(1));
        }
    }
    w.step(150);
    EXPECT_NEAR(falling->node().position().y, c.restHeight, 0.02f) << c.name;
    EXPECT_LT(glm::length(w.body(falling)->velocity()), 0.05f) << c.name;
    EXPECT_LT(glm::length(w.body(falling)->angularVelocity()), 0.05f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Poses, CapsuleBoxRest,
                         ::testing::Values(RestCase{"capsule standing", true, 1, false, 1.35f},
                                           RestCase{"capsule lying", true, 0, false, 0.5f},
                                           RestCase{"box on a capsule lying in z", false, 2, false, 1.f},
                                           RestCase{"two-box body on a capsule", false, 2, true, 1.f}),
                         [](const auto& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

}  // namespace
