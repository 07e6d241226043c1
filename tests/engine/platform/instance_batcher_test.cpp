/*
 * Checks how InstanceBatcher turns a frame's draw list into instance groups, a flat instance array
 * and ground shadows, without needing a GL context. FakeSlots answers its asset lookups with plain
 * numbers, which become the mesh and texture values of the groups. The tests fill a
 * FrameDescription seen from one shared camera, call build() with an aspect ratio and read the
 * results back. Each build() replaces the previous results, so a batcher can be used again.
 */
#include "engine/platform/instance_batcher.h"

#include "engine/core/maths.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <map>

namespace engine {
namespace {

// Slots without GL: built-ins by kind, files and textures numbered on first use.
class FakeSlots : public AssetSlots {
 public:
  // A built-in mesh uses its kind as its slot. Files start at kMeshKindCount, so the two ranges
  // cannot meet: the first file gets kMeshKindCount, the second one more. try_emplace keeps the
  // old number when a path comes back.
  std::uint32_t meshSlot(const MeshRef& ref) override {
    if (ref.file.empty()) return std::uint32_t(ref.kind);
    return files.try_emplace(ref.file, std::uint32_t(kMeshKindCount + files.size())).first->second;
  }
  // These two shapes are 1 wide and 2 tall, so they need larger bounds than the default. The
  // radius rounds up the distance from the centre to a cylinder's rim, sqrt(0.5 * 0.5 + 1 * 1) =
  // 1.118.
  MeshBounds meshBounds(std::uint32_t slot) const override {
    if (slot == std::uint32_t(MeshKind::Capsule) || slot == std::uint32_t(MeshKind::Cylinder)) {
      return {1.12f, {0.5f, 1.0f, 0.5f}};
    }
    return {};
  }
  // Numbering starts at 1, so no path is ever given slot 0.
  std::uint32_t textureSlot(const std::string& path) override {
    return textures.try_emplace(path, std::uint32_t(1 + textures.size())).first->second;
  }
  std::map<std::string, std::uint32_t> files, textures;
};

// Stands 8 up and 12 back and aims at (0, 0, 10), a view direction of (0, -8, 22). What counts as
// visible in the tests below depends on these numbers.
FrameDescription cameraLookingDownTheRoad() {
  FrameDescription frame;
  frame.cameraPosition = {0, 8, -12};
  frame.cameraRotation = lookRotation(glm::vec3(0, 0, 10) - frame.cameraPosition);
  return frame;
}

DrawItem item(MeshKind kind, glm::vec3 at, glm::vec4 colour = glm::vec4(1), glm::vec3 scale = glm::vec3(1)) {
  DrawItem d;
  d.mesh.kind = kind;
  // Scaling is applied before the move, so `at` stays the item's centre whatever its scale.
  d.model = glm::scale(glm::translate(glm::mat4(1), at), scale);
  d.colour = colour;
  return d;
}

TEST(InstanceBatcher, CrowdOfLimbsCollapsesToOneGroupPerMesh) {
  FrameDescription frame = cameraLookingDownTheRoad();
  const MeshKind limbMeshes[] = {MeshKind::Box, MeshKind::Capsule, MeshKind::Sphere};
  const glm::vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  for (int z = 0; z < 300; ++z) {
    // 15 columns from x = -7 to 7 and, through the integer division, 20 rows from z = 15 to 34.
    // The whole crowd must be in view, as nothing may be culled below.
    const glm::vec3 base(float(z % 15) - 7.0f, 0.0f, 15.0f + float(z / 15));
    for (int limb = 0; limb < 10; ++limb) {
      frame.draws.push_back(item(limbMeshes[limb % 3], base + glm::vec3(0, 0.2f * float(limb), 0),
                                 colours[(z + limb) % 4], glm::vec3(0.2f)));
    }
  }
  FakeSlots slots;
  InstanceBatcher batcher;
  batcher.build(frame, 720.0f / 1280.0f, slots);

  ASSERT_EQ(batcher.groups().size(), 3u);
  EXPECT_EQ(batcher.culled(), 0);
  // Each group must start where the one before it ended. Boxes take 4 of 10 limbs and the other
  // two meshes 3 each: 1200 + 900 + 900 = 3000. The four colours must not split groups, since
  // colour is stored per instance.
  std::uint32_t expectedFirst = 0;
  for (const auto& g : batcher.groups()) {
    EXPECT_EQ(g.first, expectedFirst) << "groups must tile the instance buffer";
    expectedFirst += g.count;
    EXPECT_FALSE(g.blended);
  }
  EXPECT_EQ(expectedFirst, 3000u);
  EXPECT_EQ(batcher.instances().size(), 3000u);
  // Limbs 0,3,6,9 are boxes: 4 per zombie.
  EXPECT_EQ(batcher.groups()[0].mesh, std::uint32_t(MeshKind::Box));
  EXPECT_EQ(batcher.groups()[0].count, 1200u);
}

TEST(InstanceBatcher, SplitsOnTextureLightingAndBlending) {
  FrameDescription frame = cameraLookingDownTheRoad();
  DrawItem plain = item(MeshKind::Box, {0, 0, 10});
  DrawItem textured = plain;
  textured.texture = "Textures/road.png";
  DrawItem unlit = plain;
  unlit.unlit = true;
  DrawItem glass = plain;
  glass.colour.a = 0.5f;
  DrawItem fromFile = plain;
  fromFile.mesh.file = "Models/car.obj";
  // Equal items are scattered on purpose: eight draws have to become five groups, with pairs of
  // plain, textured and glass items. Glass comes first here but must end up last.
  frame.draws = {glass, plain, textured, unlit, fromFile, plain, textured, glass};

  FakeSlots slots;
  InstanceBatcher batcher;
  batcher.build(frame, 0.5625f, slots);
  const auto& g = batcher.groups();
  ASSERT_EQ(g.size(), 5u);
  // Opaque groups keep first-use order; the blended one goes last.
  EXPECT_EQ(g[0].count, 2u);
  // at() throws if the batcher did not ask for this path, so the line also checks that the lookup
  // took place.
  EXPECT_EQ(g[1].texture, slots.textures.at("Textures/road.png"));
  EXPECT_EQ(g[1].count, 2u);
  EXPECT_TRUE(g[2].unlit);
  EXPECT_EQ(g[3].mesh, slots.files.at("Models/car.obj"));
  EXPECT_TRUE(g[4].blended);
  EXPECT_EQ(g[4].count, 2u);
  EXPECT_EQ(g[4].first + g[4].count, batcher.instances().size());
}

// The values are copied rather than computed, hence exact comparison. They differ from one another
// so that swapped components would show. uvTransform holds the scale first and then the offset:
// (2, 8, 0.25, 0.5).
TEST(InstanceBatcher, CopiesInstanceDataExactly) {
  FrameDescription frame = cameraLookingDownTheRoad();
  DrawItem d = item(MeshKind::Sphere, {1, 2, 9}, {0.1f, 0.2f, 0.3f, 1.0f}, {2, 3, 4});
  d.uvOffset = {0.25f, 0.5f};
  d.uvScale = {2.0f, 8.0f};
  frame.draws = {d};
  FakeSlots slots;
  InstanceBatcher batcher;
  batcher.build(frame, 0.5625f, slots);
  ASSERT_EQ(batcher.instances().size(), 1u);
  const InstanceData& out = batcher.instances()[0];
  // A glm matrix stores its 16 floats in a row, column by column, so the address of the first one
  // reaches them all.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.model[i], (&d.model[0][0])[i]);
  EXPECT_EQ(glm::vec4(out.colour[0], out.colour[1], out.colour[2], out.colour[3]), d.colour);
  EXPECT_EQ(glm::vec4(out.uvTransform[0], out.uvTransform[1], out.uvTransform[2], out.uvTransform[3]),
            glm::vec4(2.0f, 8.0f, 0.25f, 0.5f));
}

// Size counts as well as position. Scale 60 gives the last box a half size of 30, so it spans x =
// 10 to 70 around a centre at 40 and still has to be kept.
TEST(InstanceBatcher, CullsWhatTheCameraCannotSee) {
  FrameDescription frame = cameraLookingDownTheRoad();
  struct Case {
    const char* what;
    glm::vec3 at;
    glm::vec3 scale;
    bool visible;
  } cases[] = {
      {"ahead on the road", {0, 0, 10}, glm::vec3(1), true},
      {"behind the camera", {0, 0, -30}, glm::vec3(1), false},
      {"far off to the side", {80, 0, 10}, glm::vec3(1), false},
      {"beyond the far plane", {0, 0, 900}, glm::vec3(1), false},
      {"huge and off-centre but overlapping", {40, 0, 10}, glm::vec3(60), true},
  };
  FakeSlots slots;
  InstanceBatcher batcher;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame.draws = {item(MeshKind::Box, c.at, glm::vec4(1), c.scale)};
    // The batcher is shared by the cases, so culled() must count from zero in each build; a
    // running total would fail from the second culled case on.
    batcher.build(frame, 0.5625f, slots);
    EXPECT_EQ(batcher.instances().size(), c.visible ? 1u : 0u);
    EXPECT_EQ(batcher.culled(), c.visible ? 0 : 1);
  }
}

TEST(InstanceBatcher, ShadowBlobsFollowCastersAndFadeWithHeight) {
  FrameDescription frame = cameraLookingDownTheRoad();
  frame.shadowStrength = 0.5f;
  // The height that matters is that of the underside. This box is 1 tall at y = 0.5 and touches
  // the ground, so it gets the full strength of 0.5. The hovering one has its underside at 2 and
  // fades, the one at 20 is too high, and the one at -5 lies below the ground.
  DrawItem onGround = item(MeshKind::Box, {2, 0.5f, 10}, glm::vec4(1), {2, 1, 1});
  onGround.castShadow = true;
  DrawItem hovering = item(MeshKind::Box, {-2, 2.5f, 12});
  hovering.castShadow = true;
  DrawItem tooHigh = item(MeshKind::Box, {0, 20, 12});
  tooHigh.castShadow = true;
  DrawItem noShadow = item(MeshKind::Box, {0, 0.5f, 10});
  DrawItem underground = item(MeshKind::Box, {0, -5, 10});
  underground.castShadow = true;
  frame.draws = {onGround, hovering, tooHigh, noShadow, underground};

  FakeSlots slots;
  InstanceBatcher batcher;
  batcher.build(frame, 0.5625f, slots);
  ASSERT_EQ(batcher.shadows().size(), 2u);
  const ShadowData& a = batcher.shadows()[0];
  EXPECT_FLOAT_EQ(a.x, 2.0f);
  EXPECT_FLOAT_EQ(a.z, 10.0f);
  // Scale 2 along x gives a half extent of 1, the larger of x and z.
  EXPECT_NEAR(a.radius, 1.0f * 1.15f, 1e-4f);  // widest half extent, a little spread
  EXPECT_FLOAT_EQ(a.opacity, 0.5f);
  const ShadowData& b = batcher.shadows()[1];
  EXPECT_LT(b.opacity, a.opacity);
  EXPECT_GT(b.opacity, 0.0f);
}

TEST(InstanceBatcher, RebuildingForgetsThePreviousFrame) {
  FrameDescription frame = cameraLookingDownTheRoad();
  // Cycling through four kinds fills four groups, so anything left behind by this build would show
  // in the smaller ones that follow.
  for (int i = 0; i < 50; ++i) frame.draws.push_back(item(MeshKind(i % 4), {0, 0, 10}));
  FakeSlots slots;
  InstanceBatcher batcher;
  batcher.build(frame, 0.5625f, slots);
  EXPECT_EQ(batcher.groups().size(), 4u);
  frame.draws = {item(MeshKind::Cone, {0, 0, 10}, {0, 1, 0, 1})};
  batcher.build(frame, 0.5625f, slots);
  ASSERT_EQ(batcher.groups().size(), 1u);
  EXPECT_EQ(batcher.groups()[0].mesh, std::uint32_t(MeshKind::Cone));
  ASSERT_EQ(batcher.instances().size(), 1u);
  EXPECT_EQ(batcher.instances()[0].colour[1], 1.0f);
  // An empty frame must give empty results, not those of the last one.
  frame.draws.clear();
  batcher.build(frame, 0.5625f, slots);
  EXPECT_TRUE(batcher.groups().empty());
  EXPECT_TRUE(batcher.instances().empty());
}

}  // namespace
}  // namespace engine
