/*
 * Checks the rotation helpers and the seeded random source on inputs small enough to work out by
 * hand. The maths tests share one convention: +Z is the nose, +Y is up and angles are in degrees.
 * Results that pass through trigonometry are compared within a tolerance, while fallbacks and the
 * dead zone must match exactly.
 */
#include <gtest/gtest.h>

#include "engine/core/maths.h"
#include "engine/core/random.h"

using namespace engine;

TEST(MathsTest, LookRotationPointsPlusZAlongTheDirection) {
    struct Case {
        Vec3 dir;
    } cases[] = {{{0, 0, 1}}, {{1, 0, 0}}, {{0, -1, 1}}, {{-3, 2, -5}}};
    for (auto& c : cases) {
        Quat q = lookRotation(c.dir);
        Vec3 f = q * Vec3(0, 0, 1);
        EXPECT_NEAR(glm::length(f - glm::normalize(c.dir)), 0.f, 1e-5f);
        EXPECT_GE((q * Vec3(0, 1, 0)).y, 0.f);
    }
    // A zero vector cannot be normalised, so the identity is the agreed answer rather than NaN.
    EXPECT_EQ(lookRotation(Vec3(0)), kIdentityRotation);
}

TEST(MathsTest, PositiveYawTurnsTheNoseTowardPlusX) {
    Vec3 nose = angleAxis(30, {0, 1, 0}) * Vec3(0, 0, 1);
    EXPECT_GT(nose.x, 0.f);
    Vec3 e = toEuler(fromEuler({10, 20, 30}));
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(MathsTest, NlerpTakesTheShorterArcAndAngleBetweenHasItsDeadZone) {
    Quat a = angleAxis(10, {0, 1, 0});
    Quat b = -angleAxis(30, {0, 1, 0});  // same rotation, opposite sign
    // The two quaternions have a negative dot product, so one sign must be flipped before
    // blending. Added as they stand, they would give a 200 degree turn instead of 20.
    Quat mid = nlerp(a, b, 0.5f);
    EXPECT_NEAR(angleBetween(mid, angleAxis(20, {0, 1, 0})), 0.f, 0.05f);
    EXPECT_EQ(angleBetween(a, a), 0.f);
    EXPECT_NEAR(angleBetween(kIdentityRotation, angleAxis(90, {1, 0, 0})), 90.f, 1e-3f);
    EXPECT_EQ(angleBetween(kIdentityRotation, angleAxis(0.1f, {1, 0, 0})), 0.f);
}

TEST(RandomTest, RangesKeepTheirEndsAndSeedsRepeat) {
    random::seed(42);
    std::vector<int> first;
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int v = random::range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawLow |= v == 0;
        float f = random::range(0.f, 0.5f);
        ASSERT_GE(f, 0.f);
        ASSERT_LE(f, 0.5f);
        if (i < 10) first.push_back(v);
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(random::range(5, 5), 5);
    random::seed(42);
    // Repeats the first loop's order of draws, an int and then a float, so the sequence matches
    // call for call; the float's value is not needed.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(random::range(0, 3), first[size_t(i)]);
        random::range(0.f, 0.5f);
    }
}
