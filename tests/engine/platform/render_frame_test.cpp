/*
 * Checks the two pieces of pure maths behind a frame, with no window or GL involved. worldToScreen
 * is given a camera, a screen size and a world point and must land on the right pixel or refuse.
 * interpolatePose is compared with matrices put together by hand, and by the direction it turns a
 * vector to.
 */
#include "engine/platform/render_frame.h"

#include "engine/core/maths.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// Compares component by component, so a failure names the axis that is off.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(WorldToScreen, IdentityCameraShowsPlusXRightAndPlusYUp) {
  FrameDescription frame;
  frame.cameraPosition = {0, 0, 0};
  // glm takes w first, so this is no rotation at all; the camera then looks along +z.
  frame.cameraRotation = glm::quat(1, 0, 0, 0);
  const int w = 720, h = 1280;
  struct Case {
    glm::vec3 world;
    int sideX;  // -1 left of centre, 0 centre, +1 right
    int sideY;  // -1 above centre, 0 centre, +1 below
  } cases[] = {{{0, 0, 5}, 0, 0}, {{1, 0, 5}, 1, 0}, {{-1, 0, 5}, -1, 0}, {{0, 1, 5}, 0, -1}, {{0, -1, 5}, 0, 1}};
  // Screen y grows downwards, so a point above the camera's axis must come out at less than h / 2.
  for (const auto& c : cases) {
    glm::vec2 p;
    ASSERT_TRUE(worldToScreen(frame, w, h, c.world, p));
    // Within half a pixel of the middle counts as centred, which absorbs rounding.
    const auto side = [](float v, float mid) { return std::abs(v - mid) < 0.5f ? 0 : (v > mid ? 1 : -1); };
    EXPECT_EQ(side(p.x, w / 2.0f), c.sideX) << c.world.x << "," << c.world.y;
    EXPECT_EQ(side(p.y, h / 2.0f), c.sideY) << c.world.x << "," << c.world.y;
  }
}

TEST(WorldToScreen, PointsBehindTheCameraAreRejected) {
  FrameDescription frame;
  frame.cameraPosition = {0, 2, 0};
  frame.cameraRotation = lookRotation({0, 0, 1});
  // A marker: a refused point must leave the output as it was. The last call is refused for its
  // zero width, although its point lies in front of the camera.
  glm::vec2 p(-7.0f);
  EXPECT_FALSE(worldToScreen(frame, 720, 1280, {0, 2, -5}, p));
  EXPECT_EQ(p, glm::vec2(-7.0f));
  EXPECT_FALSE(worldToScreen(frame, 0, 1280, {0, 2, 5}, p));
}

TEST(WorldToScreen, FovEdgeLandsOnTheScreenEdge) {
  FrameDescription frame;
  frame.cameraPosition = {0, 0, 0};
  frame.fovYDegrees = 90.0f;  // tan(45) = 1: y = z is the top edge
  glm::vec2 p;
  ASSERT_TRUE(worldToScreen(frame, 100, 200, {0, 10, 10}, p));
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  ASSERT_TRUE(worldToScreen(frame, 100, 200, {5, 0, 10}, p));  // aspect 0.5 halves the horizontal reach
  EXPECT_NEAR(p.x, 100.0f, 1e-3f);
}

// Alpha outside 0 to 1 gives the nearer end pose: -1 acts as 0 and 3 as 1. At 0.25 the position is
// a quarter of (2, 4, -6), which is (0.5, 1, -1.5), and the angle is 22.5 degrees.
TEST(InterpolatePose, BlendsBetweenStepsAndClampsAlpha) {
  const glm::vec3 p0(0, 0, 0), p1(2, 4, -6);
  const glm::vec3 s0(1, 1, 1), s1(3, 1, 2);
  const glm::quat r0(1, 0, 0, 0);
  const glm::quat r1 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  struct Case {
    float alpha;
    glm::vec3 pos;
    glm::vec3 scale;
    float angleDegrees;
  } cases[] = {{0.0f, p0, s0, 0.0f},   {1.0f, p1, s1, 90.0f},  {0.5f, {1, 2, -3}, {2, 1, 1.5f}, 45.0f},
               {-1.0f, p0, s0, 0.0f},  {3.0f, p1, s1, 90.0f}, {0.25f, {0.5f, 1, -1.5f}, {1.5f, 1, 1.25f}, 22.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    // Read from the right: scale first, then rotate, then move.
    const glm::mat4 expected = glm::translate(glm::mat4(1), c.pos) *
                               glm::mat4_cast(glm::angleAxis(glm::radians(c.angleDegrees), glm::vec3(0, 1, 0))) *
                               glm::scale(glm::mat4(1), c.scale);
    const glm::mat4 got = interpolatePose(p0, r0, s0, p1, r1, s1, c.alpha);
    for (int col = 0; col < 4; ++col) expectNear(glm::vec3(got[col]), glm::vec3(expected[col]));
  }
}

TEST(InterpolatePose, TakesTheShortWayRound) {
  // q and -q are the same orientation; a naive blend would spin a full turn.
  const glm::quat q = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  const glm::quat negated(-q.w, -q.x, -q.y, -q.z);
  for (float alpha : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f}) {
    // Both ends are the same pose, so each alpha must give that pose. Halfway is the hardest,
    // since a plain average of q and -q is zero.
    const glm::mat4 m = interpolatePose({}, q, glm::vec3(1), {}, negated, glm::vec3(1), alpha);
    // The 0 in w makes this a direction, which translation does not affect.
    expectNear(glm::vec3(m * glm::vec4(0, 0, 1, 0)), q * glm::vec3(0, 0, 1));
  }
}

}  // namespace
}  // namespace engine
