#include "engine/platform/mesh_library.h"

#include "engine/core/untrusted.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace engine {
namespace {

// Low enough to keep 300 ten-limb crowds cheap on a software rasteriser, high
// enough that round limbs do not look faceted at phone sizes.
constexpr int kSegments = 12;
constexpr int kSphereRings = 8;
constexpr int kCapRings = 4;

std::uint32_t addVertex(MeshData& mesh, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
  mesh.vertices.push_back({p, n, uv, glm::vec4(1.0f)});
  return std::uint32_t(mesh.vertices.size() - 1);
}

// Emits a triangle wound outwards: builders only say which corners belong
// together and the winding follows from the vertex normals, so every shape ends
// up consistent without hand-ordering each face.
void addTriangle(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const auto& va = mesh.vertices[a];
  const auto& vb = mesh.vertices[b];
  const auto& vc = mesh.vertices[c];
  const glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
  if (glm::dot(face, face) < 1e-14f) return;  // degenerate, e.g. at a pole
  const glm::vec3 hint = va.normal + vb.normal + vc.normal;
  if (glm::dot(face, hint) < 0.0f) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A flat rectangle centred at `centre`; `uAxis`/`vAxis` are half-extent vectors
// along which u and v grow.
void addFace(MeshData& mesh, const glm::vec3& centre, const glm::vec3& normal, const glm::vec3& uAxis,
             const glm::vec3& vAxis) {
  const auto i0 = addVertex(mesh, centre - uAxis - vAxis, normal, {0.0f, 0.0f});
  const auto i1 = addVertex(mesh, centre + uAxis - vAxis, normal, {1.0f, 0.0f});
  const auto i2 = addVertex(mesh, centre + uAxis + vAxis, normal, {1.0f, 1.0f});
  const auto i3 = addVertex(mesh, centre - uAxis + vAxis, normal, {0.0f, 1.0f});
  addTriangle(mesh, i0, i1, i2);
  addTriangle(mesh, i0, i2, i3);
}

// One point of a profile swept around the y axis.
struct ProfilePoint {
  float radius;
  float y;
  float normalRadial;  // normal component pointing away from the axis
  float normalY;
  float v;
};

// Sweeps a profile around y; each profile point becomes a ring with a seam
// column duplicated so u can run 0..1.
void addLathe(MeshData& mesh, const std::vector<ProfilePoint>& profile) {
  const auto base = std::uint32_t(mesh.vertices.size());
  const int columns = kSegments + 1;
  for (const auto& p : profile) {
    for (int s = 0; s < columns; ++s) {
      const float u = float(s) / float(kSegments);
      const float angle = u * glm::two_pi<float>();
      const glm::vec3 radial(std::sin(angle), 0.0f, std::cos(angle));
      const glm::vec3 n = glm::normalize(radial * p.normalRadial + glm::vec3(0.0f, p.normalY, 0.0f));
      addVertex(mesh, radial * p.radius + glm::vec3(0.0f, p.y, 0.0f), n, {u, p.v});
    }
  }
  for (std::size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const auto a = base + std::uint32_t(r * columns + s);
      const auto b = a + 1;
      const auto c = a + std::uint32_t(columns);
      const auto d = c + 1;
      addTriangle(mesh, a, b, d);
      addTriangle(mesh, a, d, c);
    }
  }
}

// A flat disc facing up (+y) or down at height y.
void addDisc(MeshData& mesh, float y, float radius, bool up) {
  const glm::vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
  const auto centre = addVertex(mesh, {0.0f, y, 0.0f}, n, {0.5f, 0.5f});
  const auto first = std::uint32_t(mesh.vertices.size());
  for (int s = 0; s <= kSegments; ++s) {
    const float angle = float(s) / float(kSegments) * glm::two_pi<float>();
    const float sx = std::sin(angle), cz = std::cos(angle);
    addVertex(mesh, {sx * radius, y, cz * radius}, n, {0.5f + sx * 0.5f, 0.5f + cz * 0.5f});
  }
  for (int s = 0; s < kSegments; ++s) addTriangle(mesh, centre, first + s, first + s + 1);
}

// Points on a half circle of `radius` centred at height `centreY`, from the
// equator towards the pole in direction `sign`.
void appendHemisphere(std::vector<ProfilePoint>& profile, float centreY, float radius, float sign,
                      float vAtEquator, float vAtPole, bool fromPole) {
  std::vector<ProfilePoint> points;
  for (int r = 0; r <= kCapRings; ++r) {
    const float t = float(r) / float(kCapRings);
    const float angle = t * glm::half_pi<float>();
    const float ny = std::sin(angle) * sign;
    const float nr = std::cos(angle);
    points.push_back({nr * radius, centreY + ny * radius, nr, ny, vAtEquator + (vAtPole - vAtEquator) * t});
  }
  if (fromPole) std::reverse(points.begin(), points.end());
  profile.insert(profile.end(), points.begin(), points.end());
}

MeshData makeBox() {
  MeshData mesh;
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const glm::vec3 n = axes[axis] * sign;
      // Sides keep v up; top and bottom keep v along +z.
      const glm::vec3 v = axis == 1 ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
      // u = n x v keeps a texture unmirrored as the face is seen on screen.
      const glm::vec3 u = glm::cross(n, v);
      addFace(mesh, n * 0.5f, n, u * 0.5f, v * 0.5f);
    }
  }
  return mesh;
}

MeshData makeSphere() {
  MeshData mesh;
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= kSphereRings; ++r) {
    const float t = float(r) / float(kSphereRings);
    const float angle = -glm::half_pi<float>() + t * glm::pi<float>();
    const float ny = std::sin(angle), nr = std::cos(angle);
    profile.push_back({nr * 0.5f, ny * 0.5f, nr, ny, t});
  }
  addLathe(mesh, profile);
  return mesh;
}

MeshData makeCylinder() {
  MeshData mesh;
  addLathe(mesh, {{0.5f, -1.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f, 1.0f}});
  addDisc(mesh, 1.0f, 0.5f, true);
  addDisc(mesh, -1.0f, 0.5f, false);
  return mesh;
}

MeshData makeCapsule() {
  MeshData mesh;
  std::vector<ProfilePoint> profile;
  // Bottom pole up to the equator, the straight part, then up to the top pole;
  // v follows height so a texture wraps the whole body.
  appendHemisphere(profile, -0.5f, 0.5f, -1.0f, 0.25f, 0.0f, true);
  appendHemisphere(profile, 0.5f, 0.5f, 1.0f, 0.75f, 1.0f, false);
  addLathe(mesh, profile);
  return mesh;
}

MeshData makeCone() {
  MeshData mesh;
  const float radius = 0.5f, height = 1.0f;
  const float len = std::sqrt(radius * radius + height * height);
  // Apex ring at radius 0: the lathe makes one apex vertex per segment so each
  // side keeps its own slanted normal.
  addLathe(mesh, {{radius, -0.5f, height / len, radius / len, 0.0f},
                  {0.0f, 0.5f, height / len, radius / len, 1.0f}});
  addDisc(mesh, -0.5f, radius, false);
  return mesh;
}

MeshData makeWedge() {
  MeshData mesh;
  // Bottom and back are full faces of the unit box.
  addFace(mesh, {0.0f, -0.5f, 0.0f}, {0, -1, 0}, {0.5f, 0, 0}, {0, 0, -0.5f});
  addFace(mesh, {0.0f, 0.0f, 0.5f}, {0, 0, 1}, {-0.5f, 0, 0}, {0, 0.5f, 0});
  // The ramp from the front-bottom edge to the back-top edge.
  const glm::vec3 slope = glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f));
  addFace(mesh, {0.0f, 0.0f, 0.0f}, slope, {0.5f, 0, 0}, {0, 0.5f, 0.5f});
  for (float side : {-0.5f, 0.5f}) {
    const glm::vec3 n(side > 0 ? 1.0f : -1.0f, 0.0f, 0.0f);
    const auto a = addVertex(mesh, {side, -0.5f, -0.5f}, n, {0.0f, 0.0f});
    const auto b = addVertex(mesh, {side, -0.5f, 0.5f}, n, {1.0f, 0.0f});
    const auto c = addVertex(mesh, {side, 0.5f, 0.5f}, n, {1.0f, 1.0f});
    addTriangle(mesh, a, b, c);
  }
  return mesh;
}

MeshData makePlane() {
  MeshData mesh;
  addFace(mesh, {0.0f, 0.0f, 0.0f}, {0, 1, 0}, {5.0f, 0, 0}, {0, 0, 5.0f});
  return mesh;
}

MeshData makeQuad() {
  MeshData mesh;
  addFace(mesh, {0.0f, 0.0f, 0.0f}, {0, 0, -1}, {0.5f, 0, 0}, {0, 0.5f, 0});
  return mesh;
}

// Parses the leading float of `s`, advancing past it.
bool readFloat(std::string_view& s, float& value) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  if (s.empty()) return false;
  // from_chars rejects a leading '+', which some exporters write.
  if (s.front() == '+') s.remove_prefix(1);
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  // "nan" and "inf" parse, but a vertex there would poison culling and lighting.
  if (result.ec != std::errc() || !std::isfinite(value)) return false;
  s.remove_prefix(std::size_t(result.ptr - s.data()));
  return true;
}

// Resolves a 1-based (or negative, counted from the end) OBJ index.
bool resolveIndex(std::string_view text, std::size_t count, int& index) {
  if (text.empty()) {
    index = -1;
    return true;
  }
  int raw = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), raw);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || raw == 0) return false;
  const long resolved = raw > 0 ? long(raw) - 1 : long(count) + raw;
  if (resolved < 0 || resolved >= long(count)) return false;
  index = int(resolved);
  return true;
}

}  // namespace

MeshData makeUnitMesh(MeshKind kind) {
  switch (kind) {
    case MeshKind::Box: return makeBox();
    case MeshKind::Sphere: return makeSphere();
    case MeshKind::Cylinder: return makeCylinder();
    case MeshKind::Capsule: return makeCapsule();
    case MeshKind::Plane: return makePlane();
    case MeshKind::Quad: return makeQuad();
    case MeshKind::Cone: return makeCone();
    case MeshKind::Wedge: return makeWedge();
  }
  return makeBox();
}

bool parseObjMesh(std::string_view text, MeshData& out, std::string& error) {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec4> colours;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec3> normals;
  MeshData mesh;
  // (position, uv, normal) -> vertex; faces without normals get their own
  // vertices (keyed by face) so their flat normal does not leak to neighbours.
  std::map<std::tuple<int, int, int, int>, std::uint32_t> lookup;
  int lineNumber = 0;
  int faceNumber = 0;

  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;

    const auto space = line.find_first_of(" \t");
    const std::string_view tag = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space);
    const auto fail = [&](const char* what) {
      error = "line " + std::to_string(lineNumber) + ": " + what;
      return false;
    };

    if (tag == "v") {
      glm::vec3 p;
      if (!readFloat(rest, p.x) || !readFloat(rest, p.y) || !readFloat(rest, p.z)) return fail("bad vertex");
      glm::vec4 c(1.0f);
      if (readFloat(rest, c.r) && !(readFloat(rest, c.g) && readFloat(rest, c.b))) {
        return fail("vertex colour needs three values");
      }
      positions.push_back(p);
      colours.push_back(c);
    } else if (tag == "vt") {
      glm::vec2 uv;
      if (!readFloat(rest, uv.x)) return fail("bad texture coordinate");
      if (!readFloat(rest, uv.y)) uv.y = 0.0f;
      uvs.push_back(uv);
    } else if (tag == "vn") {
      glm::vec3 n;
      if (!readFloat(rest, n.x) || !readFloat(rest, n.y) || !readFloat(rest, n.z)) return fail("bad normal");
      normals.push_back(glm::dot(n, n) > 0.0f ? glm::normalize(n) : glm::vec3(0, 1, 0));
    } else if (tag == "f") {
      struct Corner { int p, t, n; };
      std::vector<Corner> corners;
      std::istringstream words{std::string(rest)};
      std::string word;
      while (words >> word) {
        std::string_view w = word;
        const auto s1 = w.find('/');
        const std::string_view ps = w.substr(0, s1);
        std::string_view ts, ns;
        if (s1 != std::string_view::npos) {
          const auto s2 = w.find('/', s1 + 1);
          ts = w.substr(s1 + 1, s2 == std::string_view::npos ? std::string_view::npos : s2 - s1 - 1);
          if (s2 != std::string_view::npos) ns = w.substr(s2 + 1);
        }
        Corner c{};
        if (ps.empty() || !resolveIndex(ps, positions.size(), c.p) || !resolveIndex(ts, uvs.size(), c.t) ||
            !resolveIndex(ns, normals.size(), c.n)) {
          return fail("face index out of range");
        }
        corners.push_back(c);
      }
      if (corners.size() < 3) return fail("face needs three corners");
      ++faceNumber;
      glm::vec3 flat(0.0f);
      for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        flat += glm::cross(positions[corners[i].p] - positions[corners[0].p],
                           positions[corners[i + 1].p] - positions[corners[0].p]);
      }
      flat = glm::dot(flat, flat) > 0.0f ? glm::normalize(flat) : glm::vec3(0, 1, 0);
      std::vector<std::uint32_t> ids;
      for (const auto& c : corners) {
        const auto key = std::make_tuple(c.p, c.t, c.n, c.n < 0 ? faceNumber : 0);
        auto found = lookup.find(key);
        if (found == lookup.end()) {
          MeshVertex v;
          v.position = positions[c.p];
          v.colour = colours[c.p];
          v.uv = c.t >= 0 ? uvs[c.t] : glm::vec2(0.0f);
          v.normal = c.n >= 0 ? normals[c.n] : flat;
          mesh.vertices.push_back(v);
          found = lookup.emplace(key, std::uint32_t(mesh.vertices.size() - 1)).first;
        }
        ids.push_back(found->second);
      }
      // Fan without re-winding: the file's own order is the truth here.
      for (std::size_t i = 1; i + 1 < ids.size(); ++i) {
        mesh.indices.insert(mesh.indices.end(), {ids[0], ids[i], ids[i + 1]});
      }
    }
    // Other tags (o, g, s, usemtl, mtllib) carry nothing the renderer uses.
  }
  if (mesh.indices.empty()) {
    error = "no faces";
    return false;
  }
  out = std::move(mesh);
  return true;
}

bool loadObjMesh(const std::string& path, MeshData& out, std::string& error) {
  std::string content;
  if (!readFileCapped(path, kMaxMeshFileBytes, content, error)) return false;
  if (!parseObjMesh(content, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

float meshBoundingRadius(const MeshData& mesh) {
  float r2 = 0.0f;
  for (const auto& v : mesh.vertices) r2 = std::max(r2, glm::dot(v.position, v.position));
  return std::sqrt(r2);
}

}  // namespace engine
