#pragma once
// CPU-side meshes: the built-in unit shapes and a small OBJ reader. No GL here,
// so shapes can be checked and reused without a context.

#include "engine/platform/render_frame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One vertex as the renderer uploads it.
struct MeshVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
  glm::vec4 colour{1.0f};
};

// Indexed triangles. Each triangle winds counter-clockwise around its outward
// normal in the right-hand sense (cross(b - a, c - a) points outwards).
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// The built-in shape for `kind`, with the sizes documented on MeshKind.
// Texture coordinates run 0..1 with u to the right and v up as the face is seen.
MeshData makeUnitMesh(MeshKind kind);

// Reads an OBJ text: v (optionally followed by r g b), vt, vn and f lines with
// any of the v, v/vt, v//vn, v/vt/vn forms, negative indices, and polygons
// (fanned into triangles). Faces without normals get flat ones. Coordinates are
// used as written. Returns false with a reason in `error` on bad or empty input.
bool parseObjMesh(std::string_view text, MeshData& out, std::string& error);

// Loads an OBJ file with parseObjMesh; a missing file is reported in `error`.
bool loadObjMesh(const std::string& path, MeshData& out, std::string& error);

// Distance from the origin to the farthest vertex, for culling.
float meshBoundingRadius(const MeshData& mesh);

}  // namespace engine
