#pragma once
// Everything the renderer needs to draw one frame, as plain data. Nothing here
// knows about scene objects: an adapter fills a FrameDescription each frame.
//
// World convention: +x right, +y up, +z forward. A camera with the identity
// rotation looks along +z with +x on the right of the screen and +y at the top
// (the same convention as lookRotation in engine/core/maths.h).
// Units are world units; UI coordinates are screen pixels with (0,0) at the
// top-left corner and y growing downwards.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace engine {

// Built-in unit meshes, all centred on the origin unless stated:
//   Box      1x1x1 cube.
//   Sphere   diameter 1.
//   Cylinder height 2 along y, diameter 1 (y from -1 to 1).
//   Capsule  height 2 along y including the caps, diameter 1.
//   Plane    10x10 on XZ at y = 0, facing +y (a ground tile).
//   Quad     1x1 on XY at z = 0, facing -z (seen by a camera looking +z).
//   Cone     base diameter 1 at y = -0.5, apex at y = +0.5.
//   Wedge    a 1x1x1 ramp: full bottom face, full back face at z = +0.5,
//            slope rising from the front-bottom edge to the back-top edge.
enum class MeshKind { Box, Sphere, Cylinder, Capsule, Plane, Quad, Cone, Wedge };

// Number of built-in mesh kinds, for tables indexed by MeshKind.
inline constexpr int kMeshKindCount = 8;

// Which mesh to draw: a non-empty file (OBJ, relative to the content folder or
// absolute) wins; `kind` is drawn instead if the file cannot be loaded.
struct MeshRef {
  MeshKind kind = MeshKind::Box;
  std::string file;
};

// One mesh instance. Items that share mesh, texture, unlit and transparency are
// drawn together in one instanced call, so per-item state is only what is here.
struct DrawItem {
  MeshRef mesh;
  // World transform. Normals assume translate * rotate * scale (no shear); a
  // negative scale turns the mesh inside out, so its faces get culled.
  glm::mat4 model{1.0f};
  // Multiplies the mesh's vertex colour and texture; alpha < 1 draws blended.
  glm::vec4 colour{1.0f};
  // Optional texture path (PNG/JPG), relative to the content folder or absolute.
  std::string texture;
  // Texture coordinates become uv * uvScale + uvOffset (scrolling, tiling).
  glm::vec2 uvOffset{0.0f};
  glm::vec2 uvScale{1.0f};
  // Puts a soft dark blob on the shadow plane under the item. Mark one item
  // per model (its body), not every limb, or the blobs stack up.
  bool castShadow = false;
  // Skips lighting: the colour (times texture) is drawn as is.
  bool unlit = false;
};

// A camera-facing round soft sprite.
struct ParticleItem {
  glm::vec3 position{0.0f};
  // Diameter in world units.
  float size = 0.1f;
  glm::vec4 colour{1.0f};
};

// Text anchored to a world point, drawn centred on its screen projection over
// the 3D scene and under the UI. Hidden when the point is behind the camera.
struct LabelItem {
  glm::vec3 worldPosition{0.0f};
  std::string text;
  // Line height in screen pixels.
  float pixelSize = 32.0f;
  glm::vec4 colour{1.0f};
  bool bold = true;
};

// Horizontal placement of UI text inside its rectangle.
enum class TextAlign { Left, Centre, Right };

// One UI element in screen pixels; the list is drawn in order, later on top.
struct UiItem {
  enum class Kind { Rect, Image, Text };
  Kind kind = Kind::Rect;
  // Top-left and bottom-right corners in pixels.
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  // Fill colour for Rect, tint for Image, text colour for Text.
  glm::vec4 colour{1.0f};
  // PNG path for Image; a missing file draws `colour` as a plain rectangle.
  std::string sprite;
  // Visible part from the left edge (0..1), for bars; Rect and Image only.
  float fill = 1.0f;
  // The visible part is a pie clockwise from twelve o'clock instead (timer rings).
  bool radial = false;
  // Text: drawn on one line per '\n', vertically centred in the rectangle.
  std::string text;
  float fontPixels = 32.0f;
  TextAlign align = TextAlign::Centre;
  bool bold = false;
};

// The whole frame: camera, light, and the lists to draw.
struct FrameDescription {
  glm::vec3 cameraPosition{0.0f, 5.0f, -10.0f};
  // The camera looks along this rotation's +z, with its +y up.
  glm::quat cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};
  // Vertical field of view; the horizontal one follows the viewport's aspect.
  float fovYDegrees = 60.0f;
  // Above 0: an orthographic camera showing this many world units from the
  // bottom of the view to the top (the field of view is then unused).
  float orthographicHeight = 0.0f;
  float nearPlane = 0.3f;
  float farPlane = 500.0f;

  // Direction the light travels (from the light into the scene).
  glm::vec3 lightDirection{0.3f, -1.0f, 0.4f};
  glm::vec3 lightColour{1.0f};
  glm::vec3 ambient{0.35f};
  glm::vec4 clearColour{0.45f, 0.7f, 0.95f, 1.0f};
  // Linear fog to the clear colour between these distances; fogEnd <= fogStart
  // turns it off.
  float fogStart = 0.0f;
  float fogEnd = 0.0f;

  // Height of the ground the shadow blobs lie on, and their darkest opacity.
  float shadowPlaneY = 0.0f;
  float shadowStrength = 0.45f;

  std::vector<DrawItem> draws;
  std::vector<ParticleItem> particles;
  std::vector<LabelItem> labels;
  std::vector<UiItem> ui;
};

// World-to-view matrix for the frame's camera, in GL's view space (looking -z).
glm::mat4 viewMatrix(const FrameDescription& frame);

// Perspective projection for the frame's camera; aspect = width / height > 0.
glm::mat4 projectionMatrix(const FrameDescription& frame, float aspect);

// Projects a world point to screen pixels (top-left origin) for a viewport of
// width x height. Returns false, leaving `pixel` untouched, when the point is
// behind the camera or on its plane.
bool worldToScreen(const FrameDescription& frame, int width, int height,
                   const glm::vec3& world, glm::vec2& pixel);

// Transform between two fixed-step poses, for drawing smoothly between physics
// steps: alpha = time since the last step / step length, 0 gives the previous
// pose and 1 the current one. Position and scale blend linearly, rotation by
// shortest-path slerp. Alpha outside 0..1 is clamped, so a late frame never
// extrapolates past the newest pose.
glm::mat4 interpolatePose(const glm::vec3& prevPos, const glm::quat& prevRot,
                          const glm::vec3& prevScale, const glm::vec3& curPos,
                          const glm::quat& curRot, const glm::vec3& curScale, float alpha);

}  // namespace engine
