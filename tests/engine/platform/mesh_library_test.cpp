/*
 * Checks the generated unit meshes by their geometry and the OBJ parser by the meshes it produces.
 * A table of shapes drives the parameterised tests, which build each mesh anew and measure its
 * extents, vertices, winding and enclosed volume. Further tests settle which way flat faces look
 * and how textures lie on them. The OBJ tests go through accepted face forms, attribute handling,
 * rejected input and reading from disk.
 */
#include "engine/platform/mesh_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {
namespace {

// What one mesh kind must measure. The vertices have to reach min and max, not merely stay inside
// them.
struct ShapeCase {
  MeshKind kind;
  const char* name;
  glm::vec3 min;
  glm::vec3 max;
  // Enclosed volume for closed shapes (0: an open sheet), and how far below it
  // the faceted surface may fall (round shapes are low-poly on purpose).
  float volume;
  // A fraction of the volume: the sphere may enclose as little as 0.5236 * (1 - 0.12) = 0.461.
  float tolerance;
};

// The volumes are those of the ideal shapes with radius 0.5. The sphere is 4/3 * pi * 0.125 =
// 0.5236, the cylinder pi * 0.25 * 2 = 1.5708 and the cone a third of pi * 0.25. The capsule is a
// cylinder of height 1 plus one sphere, 0.7854 + 0.5236, and the wedge is half the box.
const ShapeCase kShapes[] = {
    {MeshKind::Box, "Box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f, 0.001f},
    {MeshKind::Sphere, "Sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.5236f, 0.12f},
    {MeshKind::Cylinder, "Cylinder", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 1.5708f, 0.06f},
    {MeshKind::Capsule, "Capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 1.3090f, 0.10f},
    {MeshKind::Plane, "Plane", {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, 0.0f, 0.0f},
    {MeshKind::Quad, "Quad", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, 0.0f, 0.0f},
    {MeshKind::Cone, "Cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.2618f, 0.06f},
    {MeshKind::Wedge, "Wedge", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.5f, 0.001f},
};

class UnitMesh : public testing::TestWithParam<ShapeCase> {};

TEST_P(UnitMesh, HasTheDocumentedSize) {
  const MeshData mesh = makeUnitMesh(GetParam().kind);
  ASSERT_FALSE(mesh.vertices.empty());
  // The box starts inside out, so the first vertex replaces both corners.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const auto& v : mesh.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(lo[a], GetParam().min[a], 1e-4f) << "axis " << a;
    EXPECT_NEAR(hi[a], GetParam().max[a], 1e-4f) << "axis " << a;
  }
  // The bounding radius lies between the largest half size and the box corner.
  const glm::vec3 half = glm::max(glm::abs(lo), glm::abs(hi));
  // The radius is measured from the origin. For the box it must lie between 0.5 and sqrt(0.75) =
  // 0.866.
  EXPECT_GE(meshBoundingRadius(mesh), std::max({half.x, half.y, half.z}) - 1e-4f);
  EXPECT_LE(meshBoundingRadius(mesh), glm::length(half) + 1e-4f);
}

// Broken index lists stop the test through ASSERT before the vertices are looked at. The small
// margins allow for rounding in normals and texture coordinates.
TEST_P(UnitMesh, VerticesAreWellFormed) {
  const MeshData mesh = makeUnitMesh(GetParam().kind);
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  ASSERT_FALSE(mesh.indices.empty());
  for (auto i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
  for (const auto& v : mesh.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    EXPECT_GE(v.uv.x, -1e-5f);
    EXPECT_LE(v.uv.x, 1.0f + 1e-5f);
    EXPECT_GE(v.uv.y, -1e-5f);
    EXPECT_LE(v.uv.y, 1.0f + 1e-5f);
    EXPECT_EQ(v.colour, glm::vec4(1.0f));
  }
}

// Checks the winding twice: per triangle against its normals, and for the mesh as a whole through
// its signed volume.
TEST_P(UnitMesh, TrianglesWindOutwards) {
  const MeshData mesh = makeUnitMesh(GetParam().kind);
  double volume = 0.0;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const auto& a = mesh.vertices[mesh.indices[t]];
    const auto& b = mesh.vertices[mesh.indices[t + 1]];
    const auto& c = mesh.vertices[mesh.indices[t + 2]];
    // The cross product points to the side from which the corners run counter-clockwise. Its
    // length is twice the triangle's area, so zero means a collapsed triangle.
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << t / 3;
    // Summing the three corner normals gives a usable direction on round shapes too, where they
    // differ.
    EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
    // Signed volume of the tetrahedron between the triangle and the origin. Triangles facing away
    // from the origin add and those facing it subtract. Each face of the box adds 1 * 0.5 / 3 =
    // 1/6, and six of them make 1.
    volume += glm::dot(a.position, glm::cross(b.position, c.position)) / 6.0;
  }
  // A positive enclosed volume of the right size means the surface is closed
  // and wound the same way everywhere, with the documented dimensions.
  if (GetParam().volume > 0.0f) {
    // Flat facets cut inside a round surface, so the upper limit is tight and the slack is all
    // below: the cylinder must fall between about 1.477 and 1.572.
    EXPECT_LE(volume, GetParam().volume * 1.001);
    EXPECT_GE(volume, GetParam().volume * (1.0 - GetParam().tolerance));
  }
}

// The shape's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, UnitMesh, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(UnitMeshFacing, FlatShapesFaceTheDocumentedWay) {
  for (const auto& v : makeUnitMesh(MeshKind::Plane).vertices) EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
  for (const auto& v : makeUnitMesh(MeshKind::Quad).vertices) EXPECT_EQ(v.normal, glm::vec3(0, 0, -1));
}

TEST(UnitMeshFacing, TexturesReadLeftToRightAsSeen) {
  // A camera looking +z sees the quad and the box's -z face with +x on the
  // right, so u must grow with x there; on the plane seen from above, u grows
  // with x and v with z.
  const auto check = [](const MeshData& mesh, glm::vec3 normal, int uAxis, int vAxis) {
    // Counts the matching vertices, because a mesh without such a face would otherwise pass with
    // nothing checked.
    int seen = 0;
    for (const auto& v : mesh.vertices) {
      // A face is picked out by its normal. This works on the box because its faces do not share
      // vertices: each has its own four, with its own normal.
      if (glm::distance(v.normal, normal) > 1e-4f) continue;
      ++seen;
      // A corner on the positive side must have coordinate 1 and one on the negative side 0, so
      // the quad's corner at x = 0.5 has u = 1.
      EXPECT_NEAR(v.uv.x, v.position[uAxis] > 0 ? 1.0f : 0.0f, 1e-5f);
      EXPECT_NEAR(v.uv.y, v.position[vAxis] > 0 ? 1.0f : 0.0f, 1e-5f);
    }
    EXPECT_EQ(seen, 4);
  };
  check(makeUnitMesh(MeshKind::Quad), {0, 0, -1}, 0, 1);
  check(makeUnitMesh(MeshKind::Box), {0, 0, -1}, 0, 1);
  check(makeUnitMesh(MeshKind::Plane), {0, 1, 0}, 0, 2);
  check(makeUnitMesh(MeshKind::Box), {0, 1, 0}, 0, 2);
}

// The vertex count is the one expected after equal corners have been merged.
struct ObjCase {
  const char* name;
  const char* text;
  std::size_t vertices;
  std::size_t triangles;
};

// A face of n corners becomes n - 2 triangles. Negative indices count back from the latest vertex,
// so -3 is the first of three. In the dedupe case two triangles name six corners, but 1//1 and
// 3//1 come twice, leaving four vertices.
TEST(ObjMesh, ParsesTheCommonFaceForms) {
  const ObjCase cases[] = {
      {"positions only", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 3, 1},
      {"full corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1\n", 3, 1},
      {"normals without uvs", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", 3, 1},
      {"quad fans into two", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 4, 2},
      {"negative indices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", 3, 1},
      {"shared corners dedupe", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\n",
       4, 2},
      {"crlf, comments, groups", "# cube bit\r\no thing\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\ns off\r\nf 1 2 3\r\n", 3, 1},
      {"plus signs and exponents", "v +0 0 0\nv 1e0 0 0\nv 0 10e-1 0\nf 1 2 3\n", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData mesh;
    std::string error;
    ASSERT_TRUE(parseObjMesh(c.text, mesh, error)) << error;
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
    EXPECT_EQ(mesh.indices.size(), c.triangles * 3);
  }
}

// The three numbers after a position are its colour, and alpha is filled in as 1. All corners use
// the same texture coordinate, yet stay separate vertices because their positions differ.
TEST(ObjMesh, KeepsAttributesAndMakesFlatNormals) {
  MeshData mesh;
  std::string error;
  ASSERT_TRUE(parseObjMesh("v 0 0 0 1 0 0\nv 2 0 0 0 1 0\nv 0 2 0 0 0 1\nvt 0.25 0.75\nf 1/1 2/1 3/1\n", mesh, error))
      << error;
  ASSERT_EQ(mesh.vertices.size(), 3u);
  EXPECT_EQ(mesh.vertices[0].colour, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(mesh.vertices[2].colour, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(mesh.vertices[1].uv, glm::vec2(0.25f, 0.75f));
  // Counter-clockwise in XY seen from +z: the flat normal is +z.
  for (const auto& v : mesh.vertices) EXPECT_NEAR(glm::distance(v.normal, glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(ObjMesh, RejectsBrokenInputWithAReason) {
  const char* cases[] = {
      "",
      "v 0 0 0\nv 1 0 0\n",              // no faces
      "v 0 0 0\nv 1 0 0\nf 1 2\n",       // two corners
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",  // out of range
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",  // OBJ counts from 1
      "v 0 zero 0\nf 1 1 1\n",           // bad number
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/5 2 3\n",  // missing uv
      "v 0 0 0 0.5\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",  // half a colour
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    MeshData mesh;
    // A marker value that shows whether a failed parse has written to the output.
    mesh.indices = {7};
    std::string error;
    EXPECT_FALSE(parseObjMesh(text, mesh, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(mesh.indices, std::vector<std::uint32_t>{7}) << "output must stay untouched";
  }
}

TEST(ObjMesh, LoadsFilesAndNamesMissingOnes) {
  const std::string path = testing::TempDir() + "/mesh_library_test.obj";
  {
    // The inner block closes the stream, so the text is on disk before the file is loaded.
    std::ofstream out(path);
    out << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  }
  MeshData mesh;
  std::string error;
  EXPECT_TRUE(loadObjMesh(path, mesh, error)) << error;
  EXPECT_EQ(mesh.indices.size(), 3u);
  // The error has to contain the path, so that a reader of the message knows which file is
  // missing.
  EXPECT_FALSE(loadObjMesh(path + ".nope", mesh, error));
  EXPECT_NE(error.find(".nope"), std::string::npos);
}

}  // namespace
}  // namespace engine
