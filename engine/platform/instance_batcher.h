#pragma once
// Sorts a frame's draw items into instanced groups on the CPU: items sharing
// mesh, texture, lighting and blending become one contiguous run of instance
// data, drawn with one call. Also culls items outside the view and lays out
// the blob shadows. No GL here, so it can be measured and tested alone.

#include "engine/platform/render_frame.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

// Size of a mesh, for culling and shadow footprints.
struct MeshBounds {
  // Farthest vertex from the mesh origin.
  float radius = 0.87f;
  // Half size along each local axis.
  glm::vec3 halfExtents{0.5f};
};

// Turns paths into small numbers; the renderer implements it with its caches.
class AssetSlots {
 public:
  virtual ~AssetSlots() = default;
  // Slot of the mesh to draw for `ref` (built-in kinds use their enum value).
  virtual std::uint32_t meshSlot(const MeshRef& ref) = 0;
  // Bounds of a slot returned by meshSlot().
  virtual MeshBounds meshBounds(std::uint32_t slot) const = 0;
  // Slot of a texture for meshes; 0 means none (plain white).
  virtual std::uint32_t textureSlot(const std::string& path) = 0;
};

// Per-instance data exactly as uploaded: column-major model matrix, colour,
// and uv scale (xy) with offset (zw).
struct InstanceData {
  float model[16];
  float colour[4];
  float uvTransform[4];
};
static_assert(sizeof(InstanceData) == 96, "instance layout is shared with the shader");

// One blob shadow: centre on the shadow plane, radius and opacity.
struct ShadowData {
  float x, z, radius, opacity;
};

// A run of instances drawn with one call.
struct InstanceGroup {
  std::uint32_t mesh = 0;
  std::uint32_t texture = 0;
  bool unlit = false;
  // Colour alpha below 1: drawn after the opaque groups, blended.
  bool blended = false;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

class InstanceBatcher {
 public:
  // Groups frame.draws for a viewport of the given aspect (width / height).
  // Opaque groups come first, then blended ones, each in order of first use.
  void build(const FrameDescription& frame, float aspect, AssetSlots& slots);

  const std::vector<InstanceGroup>& groups() const { return groups_; }
  const std::vector<InstanceData>& instances() const { return instances_; }
  const std::vector<ShadowData>& shadows() const { return shadows_; }
  // Items skipped because their bounding sphere lies outside the view.
  int culled() const { return culled_; }

 private:
  std::vector<InstanceGroup> groups_;
  std::vector<InstanceData> instances_;
  std::vector<ShadowData> shadows_;
  int culled_ = 0;
  // Scratch kept between frames so a steady scene allocates nothing.
  std::unordered_map<std::uint64_t, std::uint32_t> groupOfKey_;
  std::vector<std::uint32_t> groupOfItem_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> cursor_;
  std::vector<InstanceGroup> unsorted_;
};

}  // namespace engine
