/*
 * Turns a frame's draw list into contiguous instance runs with a counting sort. A first pass over
 * the items culls, assigns each survivor a group, counts the groups and collects blob shadows. The
 * groups then get their offsets, opaque ones first, and a second pass copies each visible item
 * into its group's run. The passes are linked by groupOfItem_, which holds indices into unsorted_,
 * so that list must keep its order in between.
 */
#include "engine/platform/instance_batcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

constexpr std::uint32_t kCulled = std::numeric_limits<std::uint32_t>::max();
// Blobs fade out over this height above the shadow plane, so jumping or flying
// things lose their shadow gradually.
constexpr float kShadowFadeHeight = 4.0f;
// Blobs a little wider than the footprint read as soft contact shadows.
constexpr float kShadowSpread = 1.15f;

// Packs mesh into the high 32 bits, texture into bits 2 to 31, then unlit and blended: mesh 3,
// texture 5, unlit and opaque gives 3 above a low half of 22. Texture slots must stay below 2^30
// to keep keys distinct.
std::uint64_t groupKey(std::uint32_t mesh, std::uint32_t texture, bool unlit, bool blended) {
  return (std::uint64_t(mesh) << 32) | (std::uint64_t(texture & 0x3FFFFFFFu) << 2) |
         (std::uint64_t(unlit) << 1) | std::uint64_t(blended);
}

struct Frustum {
  glm::vec4 planes[6];

  explicit Frustum(const glm::mat4& m) {
    // glm indexes by column first, so a row is gathered across the four columns.
    const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    planes[0] = row(3) + row(0);
    planes[1] = row(3) - row(0);
    planes[2] = row(3) + row(1);
    planes[3] = row(3) - row(1);
    planes[4] = row(3) + row(2);
    planes[5] = row(3) - row(2);
    // Unit normals make the plane test a world distance that can be compared with a radius.
    for (auto& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
  }

  bool outside(const glm::vec3& centre, float radius) const {
    for (const auto& p : planes) {
      // Normals point inwards, so a sphere is out only when wholly behind one plane: distance -2
      // rejects radius 1.5 but keeps radius 3.
      if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
    }
    return false;
  }
};

}  // namespace

void InstanceBatcher::build(const FrameDescription& frame, float aspect, AssetSlots& slots) {
  const Frustum frustum(projectionMatrix(frame, aspect) * viewMatrix(frame));
  const std::size_t count = frame.draws.size();
  unsorted_.clear();
  shadows_.clear();
  groupOfKey_.clear();
  groupOfItem_.assign(count, kCulled);
  culled_ = 0;

  // Neighbouring items usually share a group (limbs of one model are listed
  // together), so remembering the last key skips most hash lookups.
  std::uint64_t lastKey = ~std::uint64_t(0);
  std::uint32_t lastGroup = 0;

  for (std::size_t i = 0; i < count; ++i) {
    const DrawItem& item = frame.draws[i];
    const std::uint32_t mesh = slots.meshSlot(item.mesh);
    const MeshBounds bounds = slots.meshBounds(mesh);
    const glm::vec3 c0(item.model[0]), c1(item.model[1]), c2(item.model[2]);
    const glm::vec3 centre(item.model[3]);
    // The longest axis sets the scale, so an unevenly stretched mesh is not culled early: axes 1,
    // 2, 1 double the radius.
    const float scale = std::sqrt(std::max({glm::dot(c0, c0), glm::dot(c1, c1), glm::dot(c2, c2)}));
    if (frustum.outside(centre, bounds.radius * scale)) {
      ++culled_;
      continue;
    }

    // Looked up only after the cull test, so off-screen items request no texture.
    const std::uint32_t texture = item.texture.empty() ? 0u : slots.textureSlot(item.texture);
    const bool blended = item.colour.a < 0.999f;
    const std::uint64_t key = groupKey(mesh, texture, item.unlit, blended);
    if (key != lastKey) {
      auto [it, added] = groupOfKey_.try_emplace(key, std::uint32_t(unsorted_.size()));
      if (added) unsorted_.push_back({mesh, texture, item.unlit, blended, 0, 0});
      lastKey = key;
      lastGroup = it->second;
    }
    groupOfItem_[i] = lastGroup;
    ++unsorted_[lastGroup].count;

    if (item.castShadow) {
      const glm::vec3 e = bounds.halfExtents;
      // Half size of the world-aligned box around the turned mesh: a unit cube turned 45 degrees
      // about y gets about 0.707 in x and z.
      const glm::vec3 half = glm::abs(c0) * e.x + glm::abs(c1) * e.y + glm::abs(c2) * e.z;
      const float bottom = centre.y - half.y;
      if (centre.y + half.y >= frame.shadowPlaneY) {
        const float above = std::max(0.0f, bottom - frame.shadowPlaneY);
        // A bottom 1 unit above the plane keeps 0.75 of the strength; from 4 units up the blob is
        // dropped.
        const float opacity = frame.shadowStrength * std::clamp(1.0f - above / kShadowFadeHeight, 0.0f, 1.0f);
        if (opacity > 0.0f) {
          shadows_.push_back({centre.x, centre.z, std::max(half.x, half.z) * kShadowSpread, opacity});
        }
      }
    }
  }

  // Opaque first so blended items blend over a finished scene.
  order_.resize(unsorted_.size());
  for (std::uint32_t g = 0; g < order_.size(); ++g) order_[g] = g;
  std::stable_partition(order_.begin(), order_.end(), [&](std::uint32_t g) { return !unsorted_[g].blended; });
  std::uint32_t offset = 0;
  groups_.clear();
  for (std::uint32_t g : order_) {
    // Counts of 3 opaque, 2 blended and 1 opaque give starts 0, 4 and 3.
    unsorted_[g].first = offset;
    offset += unsorted_[g].count;
    groups_.push_back(unsorted_[g]);
  }

  instances_.resize(offset);
  cursor_.resize(unsorted_.size());
  for (std::uint32_t g = 0; g < cursor_.size(); ++g) cursor_[g] = unsorted_[g].first;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t g = groupOfItem_[i];
    if (g == kCulled) continue;
    const DrawItem& item = frame.draws[i];
    // Each group's cursor moves on by one, so items keep their draw order within a run.
    InstanceData& out = instances_[cursor_[g]++];
    std::memcpy(out.model, &item.model[0][0], sizeof(out.model));
    std::memcpy(out.colour, &item.colour[0], sizeof(out.colour));
    out.uvTransform[0] = item.uvScale.x;
    out.uvTransform[1] = item.uvScale.y;
    out.uvTransform[2] = item.uvOffset.x;
    out.uvTransform[3] = item.uvOffset.y;
  }
}

}  // namespace engine
