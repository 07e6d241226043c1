/*
 * Turns a FrameDescription into OpenGL ES 3 draw calls. The public Renderer methods forward to a
 * private Impl, which owns the GL objects and the caches from file path to slot number. A frame
 * passes through two batchers that group the work and call back into Impl for mesh and texture
 * slots, so a file is loaded the first time something needs it. Drawing then runs in a fixed
 * order: opaque meshes, ground shadows, blended meshes, particles, and last labels and UI. Init
 * must succeed with a current GL context before anything is drawn, and must be run again after
 * contextLost.
 */
#include "engine/platform/renderer.h"

#include "engine/host/resources.h"
#include "engine/log/log.h"

#include "engine/platform/font_atlas.h"
#include "engine/platform/image_io.h"
#include "engine/platform/instance_batcher.h"
#include "engine/platform/mesh_library.h"
#include "engine/platform/ui_batcher.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace engine {
namespace {

// Attribute locations shared by the C++ side and the shaders.
enum : GLuint {
  // These numbers must equal the layout(location) values in kLitVertex. The shadow, particle and
  // UI shaders number their own inputs from 0 and do not follow this list.
  kAttrPosition = 0,
  kAttrNormal = 1,
  kAttrUv = 2,
  kAttrColour = 3,
  kAttrModel = 4,  // four columns: 4..7
  // A mat4 attribute fills four locations, one per column, so the next free one is 4 + 4 = 8.
  kAttrInstanceColour = 8,
  // GpuMesh upload marks the whole range kAttrModel..kAttrUvTransform as per-instance, so this
  // must stay the highest instance attribute, with no per-vertex attribute inside the range.
  kAttrUvTransform = 9,
};

// Worked normal: scale (2,1,1) gives scale2 = (4,1,1), so the normal (1,1,0) becomes (0.25,1,0)
// and then (0.5,1,0) after the multiply, tilted away from the stretched axis as it should be. The
// 1e-8 floor avoids dividing by zero when an axis is scaled to nothing. The result is not unit
// length, so the fragment shader normalises it.
const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColour;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColour;
layout(location = 9) in vec4 iUvTransform;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColour;
out vec3 vWorld;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // For translate*rotate*scale, M * (n / scale^2) equals the inverse-transpose
  // normal without inverting a matrix per vertex.
  mat3 m = mat3(model);
  vec3 scale2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-8));
  vNormal = m * (aNormal / scale2);
  vUv = aUv * iUvTransform.xy + iUvTransform.zw;
  vColour = aColour * iColour;
  vWorld = world.xyz;
  gl_Position = uViewProjection * world;
}
)";

// uLightDirection is the way the light travels, hence the minus sign, and it must arrive
// normalised. The light factor is 1 for a surface facing the light, 0.5 squared = 0.25 for one
// side-on, and 0 for one facing away, which leaves ambient alone. Fog applies to unlit items too
// and leaves alpha as it was: with start 10 and end 30, a point 20 units away is mixed half and
// half.
const char* kLitFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColour;
uniform vec3 uAmbient;
uniform float uUnlit;
uniform vec3 uCameraPosition;
uniform vec3 uFog;  // start, end, on
uniform vec3 uFogColour;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColour;
in vec3 vWorld;
out vec4 outColour;
void main() {
  vec4 base = vColour * texture(uTexture, vUv);
  vec3 colour = base.rgb;
  if (uUnlit < 0.5) {
    // Half-Lambert, squared: the dark side keeps some shape instead of going
    // flat, which suits the chunky arcade look.
    float wrap = dot(normalize(vNormal), -uLightDirection) * 0.5 + 0.5;
    colour *= uAmbient + uLightColour * (wrap * wrap);
  }
  if (uFog.z > 0.5) {
    float f = clamp((distance(vWorld, uCameraPosition) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    colour = mix(colour, uFogColour, f);
  }
  outColour = vec4(colour, base.a);
}
)";

// The second component of iShadow is the world z, not a height; the height comes from uPlaneY.
// Corners are at -1 and 1, so the quad spans twice the radius.
const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 4) in vec4 iShadow;  // x, z, radius, opacity
uniform mat4 uViewProjection;
uniform float uPlaneY;
out vec2 vCorner;
out float vOpacity;
void main() {
  vCorner = aCorner;
  vOpacity = iShadow.w;
  vec3 world = vec3(iShadow.x + aCorner.x * iShadow.z, uPlaneY, iShadow.y + aCorner.y * iShadow.z);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Opacity is full out to 0.35 of the radius and reaches zero at the rim. The quad's corners lie at
// distance 1.41, outside the circle, and are discarded.
const char* kShadowFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in float vOpacity;
out vec4 outColour;
void main() {
  float d = length(vCorner);
  float a = vOpacity * (1.0 - smoothstep(0.35, 1.0, d));
  if (a <= 0.003) discard;
  outColour = vec4(0.0, 0.0, 0.0, a);
}
)";

// Only the centre goes through the view matrix; the corners are added afterwards in view space, so
// the sprite faces the camera whatever its rotation. The quad reaches a full size to each side,
// but vCorner runs to 2 there and the fade ends at length 1, so the visible disc has size as its
// diameter: size 0.1 shows a radius of 0.05.
const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 4) in vec4 iPositionSize;
layout(location = 5) in vec4 iColour;
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vCorner;
out vec4 vColour;
void main() {
  vCorner = aCorner * 2.0;
  vColour = iColour;
  vec4 view = uView * vec4(iPositionSize.xyz, 1.0);
  view.xy += aCorner * iPositionSize.w;
  gl_Position = uProjection * view;
}
)";

// The disc is solid out to 0.55 of its visible radius, then fades to nothing at 1. Fragments too
// faint to change an 8-bit colour are dropped.
const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColour;
out vec4 outColour;
void main() {
  float a = vColour.a * (1.0 - smoothstep(0.55, 1.0, length(vCorner)));
  if (a <= 0.003) discard;
  outColour = vec4(vColour.rgb, a);
}
)";

// Maps pixels with a top-left origin to clip space, flipping y. On a 1280x720 screen, pixel
// (640,180) becomes x = 0 and y = 1 - 0.5 = 0.5, the middle of the upper half.
const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
out float vMode;
void main() {
  vUv = aUv;
  vColour = aColour;
  vMode = aMode;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// One program draws plain rectangles, images and text, so they can share a vertex buffer and keep
// their list order. The mode is an interpolated float, so it is compared with halfway values
// instead of tested for equality. For text, the 1e-3 floor keeps the two smoothstep edges apart
// where the distance is constant; equal edges give an undefined result.
const char* kUiFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColour;
in float vMode;
out vec4 outColour;
void main() {
  if (vMode < 0.5) {
    outColour = vColour;
  } else if (vMode < 1.5) {
    outColour = vColour * texture(uTexture, vUv);
  } else {
    // Distance-field text: the edge sits at 0.5; fwidth keeps it about one
    // pixel soft at any size.
    float d = texture(uTexture, vUv).r;
    float w = max(fwidth(d) * 0.7, 1e-3);
    outColour = vec4(vColour.rgb, vColour.a * smoothstep(0.5 - w, 0.5 + w, d));
  }
}
)";

// Returns 0 after logging when compilation fails, otherwise a shader that the caller must delete.
GLuint compileShader(GLenum type, const char* source, const char* name) {
  GLuint shader = glCreateShader(type);
  if (!shader) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The buffer starts zeroed and GL is told one byte less than its size, so the text is
    // terminated even if the driver writes nothing.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "renderer: %s shader: %s", name, log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Compiles both stages before checking either, so one run logs the errors of both. Returns 0 on
// any failure, otherwise a program that the caller owns.
GLuint linkProgram(const char* vertex, const char* fragment, const char* name) {
  const GLuint vs = compileShader(GL_VERTEX_SHADER, vertex, name);
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragment, name);
  GLuint program = 0;
  if (vs && fs) {
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
      SDL_LogError(SDL_LOG_CATEGORY_RENDER, "renderer: %s program: %s", name, log);
      glDeleteProgram(program);
      program = 0;
    }
  }
  // A shader still attached to a program is only marked here and goes away with the program, so
  // deleting it now is right after success as well as failure.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return program;
}

// A buffer reused every frame: grows when needed, otherwise orphaned so the
// driver never waits for the GPU to finish with last frame's copy.
struct StreamBuffer {
  // Generated in Renderer::Impl::init and deleted in release; the struct itself frees nothing.
  GLuint id = 0;
  // Size in bytes of the storage requested from GL, which can exceed what the current frame uses.
  // It never shrinks.
  GLsizeiptr capacity = 0;

  // Leaves the buffer bound to target, and callers count on that when they set attribute pointers
  // next. For GL_ELEMENT_ARRAY_BUFFER the binding is stored in the current vertex array, so the
  // right one must be bound first.
  void upload(GLenum target, const void* data, GLsizeiptr bytes) {
    glBindBuffer(target, id);
    // Grows with half as much again to spare, so a slowly rising count does not resize every
    // frame: 10000 bytes reserves 15000, and a later 12000 fits. Small uploads start at 4096.
    if (bytes > capacity) capacity = std::max<GLsizeiptr>(bytes + bytes / 2, 4096);
    glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, bytes, data);
  }
};

// Plain GL names with no destructor, so the struct can be copied into and moved around the meshes
// vector freely. Renderer::Impl::release deletes the objects.
struct GpuMesh {
  GLuint vao = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  GLsizei indexCount = 0;
  // Computed at upload because the CPU-side MeshData is not kept; meshBounds answers from here.
  MeshBounds bounds;
};

// Both bounds are measured from the mesh's origin, not its centre. A mesh covering x = 1..3 gets a
// half extent of 3, so its box covers -3..3 and still contains it.
MeshBounds boundsOf(const MeshData& mesh) {
  MeshBounds b;
  b.radius = meshBoundingRadius(mesh);
  glm::vec3 extent(0.0f);
  for (const auto& v : mesh.vertices) extent = glm::max(extent, glm::abs(v.position));
  b.halfExtents = extent;
  return b;
}


}  // namespace

// Holds everything tied to one GL context, so that losing the context or failing to start can be
// handled by swapping in a new Impl. It also serves as the batchers' asset source: they work with
// slot numbers, which are indices into meshes and textures and stay valid while those vectors grow
// during a frame.
struct Renderer::Impl final : AssetSlots, UiSprites {
  RendererConfig config;
  // Set by Renderer::init alone. Drawing, preloading and reading pixels do nothing until it is
  // true.
  bool ready = false;
  // Zero means not set; the override counts only when both values are positive.
  int overrideWidth = 0, overrideHeight = 0;
  // Size of the last frame drawn, which readPixels uses. Zero until a frame has been rendered.
  int lastWidth = 0, lastHeight = 0;

  GLuint litProgram = 0, shadowProgram = 0, particleProgram = 0, uiProgram = 0;
  struct {
    GLint viewProjection, texture, lightDirection, lightColour, ambient, unlit, cameraPosition, fog, fogColour;
  } lit{};
  GLint shadowViewProjection = -1, shadowPlaneY = -1;
  GLint particleView = -1, particleProjection = -1;
  GLint uiScreen = -1, uiTexture = -1;

  // Because of this order, a MeshKind value is also the slot of its mesh.
  std::vector<GpuMesh> meshes;  // built-in kinds first, in enum order
  std::unordered_map<std::string, std::uint32_t> meshByPath;
  // White leaves a colour unchanged when multiplied, so slot 0 serves untextured items and
  // textures that failed to load.
  std::vector<GLuint> textures;  // slot 0 is plain white
  // Failed loads are stored as well, as slot 0, so a missing file is not searched for again every
  // frame.
  std::unordered_map<std::string, std::uint32_t> textureByKey;
  std::vector<std::string> missing;

  GLuint cornerBuffer = 0;  // a unit quad's corners, shared by shadows and particles
  GLuint shadowVao = 0, particleVao = 0, uiVao = 0;
  StreamBuffer instanceBuffer, shadowBuffer, particleBuffer, uiVertices, uiIndices;
  // Kept between frames so its memory is reused.
  std::vector<float> particleData;

  FontAtlas font;
  // Stays 0 when there is no usable atlas.
  GLuint fontTexture = 0;
  InstanceBatcher batcher;
  UiBatcher ui;

  // Files come through the content folder's one resolver, which keeps them inside it; when it
  // finds nothing, `why` says so.
  std::string resolve(const std::string& path, std::string& why) const {
    return resolveContentPath(config.contentDir, path, {""}, &why);
  }

  // Only logs and records the path; the caller picks what to draw instead. Both callers cache
  // their result, which keeps this from repeating every frame.
  void reportMissing(const std::string& path, const std::string& why) {
    log::warn("renderer: " + why + " (drawn plain)");
    missing.push_back(path);
  }

  // Moves a mesh into static GL buffers and records its vertex layout in a vertex array. The
  // instance attributes are only enabled here; their pointers depend on the group being drawn, so
  // drawGroup must set them before each draw.
  GpuMesh upload(const MeshData& data) {
    GpuMesh mesh;
    mesh.bounds = boundsOf(data);
    mesh.indexCount = GLsizei(data.indices.size());
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vertices);
    glGenBuffers(1, &mesh.indices);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(MeshVertex));
    glEnableVertexAttribArray(kAttrPosition);
    glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(kAttrNormal);
    glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(kAttrUv);
    glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(kAttrColour);
    glVertexAttribPointer(kAttrColour, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, colour)));
    // Covers locations 4 to 9. Divisor 1 makes them advance once per instance, not once per
    // vertex.
    for (GLuint a = kAttrModel; a <= kAttrUvTransform; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    // The index buffer binding is part of the vertex array, so it is made while mesh.vao is bound.
    // Unbinding the vertex array afterwards keeps later index buffer bindings from replacing it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return mesh;
  }

  // `image` holds its bottom row first, so v = 0 is the bottom row as mesh texture coordinates
  // expect.
  GLuint uploadTexture(const RgbaImage& image) {
    // The new texture is left bound on return, so the caller can set its wrap mode without binding
    // it again.
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    // The minifying filter below reads mipmaps; without them the texture would be incomplete and
    // sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return id;
  }

  // Mesh textures repeat (scrolling road); sprites clamp so their edges do not
  // pick up the opposite side. Same file, two cache entries.
  std::uint32_t texture(const std::string& path, bool clamp) {
    // The newline suffix gives the clamped version its own key: "a.png" repeats and "a.png\n"
    // clamps.
    const std::string key = clamp ? path + "\n" : path;
    if (auto it = textureByKey.find(key); it != textureByKey.end()) return it->second;
    std::uint32_t slot = 0;
    RgbaImage image;
    std::string error;
    // If nothing is found, resolve leaves the reason in error and the image loader is not called,
    // so reportMissing gets the message of whichever step failed.
    const std::string file = resolve(path, error);
    if (!file.empty() && loadImageRgba(file, image, error, true)) {
      const GLuint id = uploadTexture(image);
      const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      // The size before the push is the index the new texture will get.
      slot = std::uint32_t(textures.size());
      textures.push_back(id);
    } else if (textureByKey.find(clamp ? path : path + "\n") == textureByKey.end()) {
      reportMissing(path, error);  // once per path, whichever use saw it first
    }
    textureByKey.emplace(key, slot);
    return slot;
  }

  // Without a file, the slot is the kind's own number, and a value outside the enum falls back to
  // slot 0, the box. With a file, the first request loads and uploads it; later ones are answered
  // from meshByPath, including those for files that could not be loaded.
  std::uint32_t meshSlot(const MeshRef& ref) override {
    const auto builtIn = std::uint32_t(ref.kind);
    if (ref.file.empty()) return builtIn < kMeshKindCount ? builtIn : 0u;
    if (auto it = meshByPath.find(ref.file); it != meshByPath.end()) return it->second;
    MeshData data;
    std::string error;
    std::uint32_t slot = builtIn < kMeshKindCount ? builtIn : 0u;
    const std::string file = resolve(ref.file, error);
    if (!file.empty() && loadObjMesh(file, data, error)) {
      slot = std::uint32_t(meshes.size());
      meshes.push_back(upload(data));
    } else {
      reportMissing(ref.file, error);
    }
    meshByPath.emplace(ref.file, slot);
    return slot;
  }

  // The slot must be one that meshSlot returned.
  MeshBounds meshBounds(std::uint32_t slot) const override { return meshes[slot].bounds; }
  std::uint32_t textureSlot(const std::string& path) override { return texture(path, false); }
  std::uint32_t spriteSlot(const std::string& path) override { return texture(path, true); }

  // A four-corner strip whose listed attributes step once per instance.
  void makeQuadVao(GLuint& vao, std::initializer_list<GLuint> instanceAttributes) {
    // cornerBuffer must already exist, since setting the pointer for location 0 stores that buffer
    // in the vertex array. The instance attributes get no pointers here; render sets them once the
    // frame's data is uploaded.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (GLuint location : instanceAttributes) {
      glEnableVertexAttribArray(location);
      glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
  }

  bool init();
  void release();
  void viewportSize(int& width, int& height) const;
  RenderStats render(const FrameDescription& frame);
};

// Stops at the first failure and may leave some objects created; Renderer::init then calls release
// and discards this Impl.
bool Renderer::Impl::init() {
  // GL returns null here when no context is current.
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "renderer: no current GL context");
    return false;
  }
  // Starts at 0 because an ES 2 context does not know this query and leaves the value alone, which
  // then fails the test below. Desktop GL 4 passes the number but not the "OpenGL ES" text.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3 || std::strstr(reinterpret_cast<const char*>(version), "OpenGL ES") == nullptr) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "renderer: need OpenGL ES 3, got %s", version);
    return false;
  }

  litProgram = linkProgram(kLitVertex, kLitFragment, "lit");
  shadowProgram = linkProgram(kShadowVertex, kShadowFragment, "shadow");
  particleProgram = linkProgram(kParticleVertex, kParticleFragment, "particle");
  uiProgram = linkProgram(kUiVertex, kUiFragment, "ui");
  if (!litProgram || !shadowProgram || !particleProgram || !uiProgram) return false;
  // Locations are fixed once a program is linked, so they are looked up here one time. A name that
  // GL does not find gives -1, which the glUniform calls ignore.
  lit.viewProjection = glGetUniformLocation(litProgram, "uViewProjection");
  lit.texture = glGetUniformLocation(litProgram, "uTexture");
  lit.lightDirection = glGetUniformLocation(litProgram, "uLightDirection");
  lit.lightColour = glGetUniformLocation(litProgram, "uLightColour");
  lit.ambient = glGetUniformLocation(litProgram, "uAmbient");
  lit.unlit = glGetUniformLocation(litProgram, "uUnlit");
  lit.cameraPosition = glGetUniformLocation(litProgram, "uCameraPosition");
  lit.fog = glGetUniformLocation(litProgram, "uFog");
  lit.fogColour = glGetUniformLocation(litProgram, "uFogColour");
  shadowViewProjection = glGetUniformLocation(shadowProgram, "uViewProjection");
  shadowPlaneY = glGetUniformLocation(shadowProgram, "uPlaneY");
  particleView = glGetUniformLocation(particleProgram, "uView");
  particleProjection = glGetUniformLocation(particleProgram, "uProjection");
  uiScreen = glGetUniformLocation(uiProgram, "uScreen");
  uiTexture = glGetUniformLocation(uiProgram, "uTexture");

  // Must come before any file mesh is loaded, so that the built-in kinds take slots 0 to 7.
  for (int k = 0; k < kMeshKindCount; ++k) meshes.push_back(upload(makeUnitMesh(MeshKind(k))));

  GLuint white = 0;
  const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
  glGenTextures(1, &white);
  glBindTexture(GL_TEXTURE_2D, white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
  // The default minifying filter needs mipmaps, which this one-pixel texture does not have.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  textures.push_back(white);

  // Only names are created here; storage comes with the first StreamBuffer upload.
  glGenBuffers(1, &instanceBuffer.id);
  glGenBuffers(1, &shadowBuffer.id);
  glGenBuffers(1, &particleBuffer.id);
  glGenBuffers(1, &uiVertices.id);
  glGenBuffers(1, &uiIndices.id);

  // Corners as a strip: (-1,-1) (1,-1) (-1,1) (1,1); particles halve them.
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &cornerBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  makeQuadVao(shadowVao, {4});
  makeQuadVao(particleVao, {4, 5});

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVertices.id);
  // Stored in uiVao, unlike the GL_ARRAY_BUFFER binding, which a vertex array remembers only
  // through attribute pointers.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndices.id);
  for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
  glBindVertexArray(0);

  // The glyph atlas baked with the content; without it, no text at all.
  std::string metricsWhy, imageWhy;
  // Both the metrics and the image are needed. If either is missing or fails to load, init still
  // succeeds and fontTexture stays 0.
  const std::string metrics = resolve(config.fontAtlas + ".json", metricsWhy);
  const std::string atlasImage = resolve(config.fontAtlas + ".png", imageWhy);
  if (metrics.empty() || atlasImage.empty()) {
    log::error("renderer: font atlas missing (" + (metrics.empty() ? metricsWhy : imageWhy) + "); text will not be drawn");
  } else if (font.load(metrics, atlasImage)) {
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // Each pixel is one byte, so rows need not be multiples of four. With the default alignment of
    // 4, a row of 510 bytes would be read as 512 and the glyphs would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // GL keeps an error until it is asked for, so this one check covers all the calls above, and
  // also an error left pending from before init.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "renderer: GL error 0x%x while starting", error);
    return false;
  }
  return true;
}

// Works on a partly built Impl, since names that were never created are 0. Not all names are reset
// afterwards, so the Impl must be discarded and not used again. The owning context has to be
// current.
void Renderer::Impl::release() {
  if (!glGetString(GL_VERSION)) return;  // the context is gone and took everything with it
  for (auto& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertices);
    glDeleteBuffers(1, &m.indices);
  }
  meshes.clear();
  if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
  textures.clear();
  if (fontTexture) glDeleteTextures(1, &fontTexture);
  for (GLuint* b : {&instanceBuffer.id, &shadowBuffer.id, &particleBuffer.id, &uiVertices.id, &uiIndices.id,
                    &cornerBuffer}) {
    if (*b) glDeleteBuffers(1, b);
  }
  for (GLuint* v : {&shadowVao, &particleVao, &uiVao}) {
    if (*v) glDeleteVertexArrays(1, v);
  }
  for (GLuint p : {litProgram, shadowProgram, particleProgram, uiProgram}) {
    if (p) glDeleteProgram(p);
  }
}

// Tries the explicit override, then the current SDL window, then the GL viewport. The drawable
// size is used because it is in pixels, which can differ from the window's size on high-density
// displays.
void Renderer::Impl::viewportSize(int& width, int& height) const {
  width = overrideWidth;
  height = overrideHeight;
  if (width > 0 && height > 0) return;
  if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width > 0 && height > 0) return;
  }
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  width = viewport[2];
  height = viewport[3];
}

// Sets the GL state it depends on at the start instead of trusting what was left behind. A
// viewport without area returns empty stats and draws nothing.
RenderStats Renderer::Impl::render(const FrameDescription& frame) {
  RenderStats stats;
  int width = 0, height = 0;
  viewportSize(width, height);
  if (width <= 0 || height <= 0) return stats;
  lastWidth = width;
  lastHeight = height;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glClearColor(frame.clearColour.r, frame.clearColour.g, frame.clearColour.b, frame.clearColour.a);
  // glClear obeys the depth mask, so depth writes must be on or the old depth values would
  // survive.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The view mirrors z (the game looks along +z), which flips winding on
  // screen: outward counter-clockwise triangles arrive clockwise.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  // Alpha uses GL_ONE as its source factor so that an opaque target stays opaque: 0.5 over 1 gives
  // 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);

  const float aspect = float(width) / float(height);
  const glm::mat4 view = viewMatrix(frame);
  const glm::mat4 projection = projectionMatrix(frame, aspect);
  const glm::mat4 viewProjection = projection * view;

  // Meshes.
  batcher.build(frame, aspect, *this);
  // By now the build step has made any slot requests, which can upload meshes and textures and
  // change bindings. The bindings used for drawing are therefore made after it.
  stats.culled = batcher.culled();
  const auto& instances = batcher.instances();
  instanceBuffer.upload(GL_ARRAY_BUFFER, instances.data(), GLsizeiptr(instances.size() * sizeof(InstanceData)));
  glUseProgram(litProgram);
  glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
  glUniform1i(lit.texture, 0);
  // The shader needs a unit vector, and normalising a zero one would divide by zero, so that case
  // becomes light from straight above.
  const glm::vec3 light = glm::dot(frame.lightDirection, frame.lightDirection) > 0.0f
                              ? glm::normalize(frame.lightDirection)
                              : glm::vec3(0.0f, -1.0f, 0.0f);
  glUniform3fv(lit.lightDirection, 1, &light[0]);
  glUniform3fv(lit.lightColour, 1, &frame.lightColour[0]);
  glUniform3fv(lit.ambient, 1, &frame.ambient[0]);
  glUniform3fv(lit.cameraPosition, 1, &frame.cameraPosition[0]);
  const bool fog = frame.fogEnd > frame.fogStart;
  // With fog off, the end is still placed 1 past the start so the shader's divisor is never zero.
  glUniform3f(lit.fog, frame.fogStart, fog ? frame.fogEnd : frame.fogStart + 1.0f, fog ? 1.0f : 0.0f);
  glUniform3fv(lit.fogColour, 1, &frame.clearColour[0]);

  // Expects litProgram to be in use with its frame-wide uniforms set; blending and depth writes
  // are left as the caller chose.
  const auto drawGroup = [&](const InstanceGroup& g) {
    const GpuMesh& mesh = meshes[g.mesh];
    glBindVertexArray(mesh.vao);
    // glVertexAttribPointer takes its data from the buffer bound at the time of the call, and
    // binding the vertex array does not restore that binding.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id);
    // ES 3.0 has no base-instance draw, so each group re-points the instance
    // attributes at its own slice of the shared buffer.
    const auto base = std::uintptr_t(g.first) * sizeof(InstanceData);
    const auto stride = GLsizei(sizeof(InstanceData));
    // Each matrix column is four floats, 16 bytes: column 2 sits 32 bytes into the model and feeds
    // location 6.
    for (GLuint c = 0; c < 4; ++c) {
      glVertexAttribPointer(kAttrModel + c, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * 16));
    }
    glVertexAttribPointer(kAttrInstanceColour, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, colour)));
    glVertexAttribPointer(kAttrUvTransform, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, uvTransform)));
    glBindTexture(GL_TEXTURE_2D, textures[g.texture < textures.size() ? g.texture : 0]);
    glUniform1f(lit.unlit, g.unlit ? 1.0f : 0.0f);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(g.count));
    ++stats.drawCalls;
    stats.instances += int(g.count);
    // A box has 36 indices, so 5 instances of it add 36 / 3 * 5 = 60 triangles.
    stats.triangles += mesh.indexCount / 3 * int(g.count);
  };

  const auto& groups = batcher.groups();
  // Shared by both mesh passes: the first stops at the first blended group and the second carries
  // on from there. Opaque groups must therefore come first in the list.
  std::size_t next = 0;
  for (; next < groups.size() && !groups[next].blended; ++next) drawGroup(groups[next]);

  // Shadows lie on the finished opaque ground, under anything blended.
  glEnable(GL_BLEND);
  // From here on, depth is tested but not written, so blended surfaces are hidden by opaque ones
  // but never hide each other.
  glDepthMask(GL_FALSE);
  const auto& shadows = batcher.shadows();
  if (!shadows.empty()) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative offsets pull the blobs towards the camera in depth. Together with the 0.01 lift
    // below, this keeps them from flickering against ground at the same height.
    glPolygonOffset(-1.0f, -4.0f);
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(shadowViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniform1f(shadowPlaneY, frame.shadowPlaneY + 0.01f);
    shadowBuffer.upload(GL_ARRAY_BUFFER, shadows.data(), GLsizeiptr(shadows.size() * sizeof(ShadowData)));
    glBindVertexArray(shadowVao);
    // Relies on the upload above having left shadowBuffer bound.
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowData), nullptr);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(shadows.size()));
    ++stats.drawCalls;
    stats.triangles += 2 * int(shadows.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    // The blended groups that follow set uUnlit on whichever program is current. The other lit
    // uniforms keep their values while another program is in use.
    glUseProgram(litProgram);
  }

  for (; next < groups.size(); ++next) drawGroup(groups[next]);

  if (!frame.particles.empty()) {
    // Eight floats per particle: position, size, then colour. That is a stride of 32 bytes with
    // the colour starting at byte 16, which the pointers below must match.
    particleData.resize(frame.particles.size() * 8);
    float* out = particleData.data();
    for (const auto& p : frame.particles) {
      const float v[8] = {p.position.x, p.position.y, p.position.z, p.size,
                          p.colour.r,   p.colour.g,   p.colour.b,   p.colour.a};
      std::memcpy(out, v, sizeof(v));
      out += 8;
    }
    glDisable(GL_CULL_FACE);
    glUseProgram(particleProgram);
    glUniformMatrix4fv(particleView, 1, GL_FALSE, &view[0][0]);
    glUniformMatrix4fv(particleProjection, 1, GL_FALSE, &projection[0][0]);
    particleBuffer.upload(GL_ARRAY_BUFFER, particleData.data(), GLsizeiptr(particleData.size() * sizeof(float)));
    glBindVertexArray(particleVao);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(frame.particles.size()));
    ++stats.drawCalls;
    stats.triangles += 2 * int(frame.particles.size());
  }

  // Labels and UI: flat, in list order, over everything.
  ui.build(frame, width, height, font, *this);
  if (!ui.batches().empty()) {
    // UI is layered by drawing order alone. Depth testing and culling stay off afterwards; the
    // next frame turns them on again.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(uiProgram);
    glUniform2f(uiScreen, float(width), float(height));
    glUniform1i(uiTexture, 0);
    // Must come before the index upload, which binds its buffer into whichever vertex array is
    // current.
    glBindVertexArray(uiVao);
    uiVertices.upload(GL_ARRAY_BUFFER, ui.vertices().data(), GLsizeiptr(ui.vertices().size() * sizeof(UiVertex)));
    uiIndices.upload(GL_ELEMENT_ARRAY_BUFFER, ui.indices().data(),
                     GLsizeiptr(ui.indices().size() * sizeof(std::uint32_t)));
    const auto stride = GLsizei(sizeof(UiVertex));
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, colour)));
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, mode)));
    for (const auto& b : ui.batches()) {
      // The font has a reserved slot number outside the textures list, so it is tested for first.
      // Other slots beyond the list use white, as does a font texture that was never created.
      const GLuint tex = b.texture == kFontTextureSlot ? fontTexture
                                                       : textures[b.texture < textures.size() ? b.texture : 0];
      glBindTexture(GL_TEXTURE_2D, tex ? tex : textures[0]);
      // The offset is in bytes: a batch starting at index 6 begins at byte 24.
      glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(std::uintptr_t(b.firstIndex) * sizeof(std::uint32_t)));
      ++stats.drawCalls;
      stats.triangles += int(b.indexCount / 3);
    }
  }

  // Leaves no vertex array bound, so that later index buffer bindings cannot alter one of ours.
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  return stats;
}

// Makes no GL calls, so a Renderer can be constructed before the context exists.
Renderer::Renderer(RendererConfig config) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  if (impl_->config.contentDir.empty()) impl_->config.contentDir = defaultContentDir();
}

// A failed init has already cleaned up after itself, so only a working renderer has objects to
// delete.
Renderer::~Renderer() {
  if (impl_->ready) impl_->release();
}

// Does nothing when already running. After a failure, the half-built Impl is replaced by a new one
// with the same config, so init can be tried again.
bool Renderer::init() {
  if (impl_->ready) return true;
  impl_->ready = impl_->init();
  if (!impl_->ready) {
    impl_->release();
    auto config = impl_->config;
    impl_ = std::make_unique<Impl>();
    impl_->config = std::move(config);
  }
  return impl_->ready;
}

bool Renderer::ready() const { return impl_->ready; }

// Drops the old GL names without deleting them: their objects went with the context, and the same
// numbers could belong to something else in a new one. The caches start empty, so files load again
// on demand, while the config and viewport override carry over. Nothing is drawn until init is
// called again.
void Renderer::contextLost() {
  auto fresh = std::make_unique<Impl>();
  fresh->config = impl_->config;
  fresh->overrideWidth = impl_->overrideWidth;
  fresh->overrideHeight = impl_->overrideHeight;
  impl_ = std::move(fresh);
}

// Negative sizes become 0, which means no override. Takes effect at the next frame.
void Renderer::setViewportSize(int width, int height) {
  impl_->overrideWidth = std::max(width, 0);
  impl_->overrideHeight = std::max(height, 0);
}

RenderStats Renderer::renderFrame(const FrameDescription& frame) {
  if (!impl_->ready) return {};
  return impl_->render(frame);
}

// Goes through the same slot lookups as drawing, so meshes, textures and sprites are already
// cached and their first real frame does not wait for files.
void Renderer::preload(const FrameDescription& frame) {
  if (!impl_->ready) return;
  for (const auto& d : frame.draws) {
    impl_->meshSlot(d.mesh);
    if (!d.texture.empty()) impl_->textureSlot(d.texture);
  }
  for (const auto& u : frame.ui) {
    if (u.kind == UiItem::Kind::Image && !u.sprite.empty()) impl_->spriteSlot(u.sprite);
  }
}

// Uses the same FontAtlas that is passed to the UI batcher, so text is measured and laid out from
// the same metrics.
float Renderer::textWidth(std::string_view text, float pixels, bool bold) const {
  return impl_->font.lineWidth(text, pixels, bold);
}

// Needs a frame to have been rendered. The width and height are set before the read, but rgba is
// changed only on success.
bool Renderer::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!impl_->ready || impl_->lastWidth <= 0 || impl_->lastHeight <= 0) return false;
  width = impl_->lastWidth;
  height = impl_->lastHeight;
  const std::size_t row = std::size_t(width) * 4;
  std::vector<std::uint8_t> raw(row * std::size_t(height));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL reads bottom row first; images and the UI count rows from the top.
  rgba.resize(raw.size());
  // With three rows, output row 0 comes from GL row 2, row 1 stays in the middle and row 2 comes
  // from row 0.
  for (int y = 0; y < height; ++y) {
    std::memcpy(rgba.data() + std::size_t(y) * row, raw.data() + std::size_t(height - 1 - y) * row, row);
  }
  return true;
}

// Returns false without a message when there is no frame to read; a failed write is logged.
bool Renderer::savePng(const std::string& path) {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  if (!readPixels(rgba, width, height)) return false;
  std::string error;
  if (!writePngRgba(path, width, height, rgba, error)) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "renderer: %s", error.c_str());
    return false;
  }
  return true;
}

// Paths appear as they were requested. The reference points into the current Impl, so it stops
// being valid after contextLost or a failed init; copy the list to keep it.
const std::vector<std::string>& Renderer::missingAssets() const { return impl_->missing; }

}  // namespace engine
