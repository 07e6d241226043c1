#pragma once
// Builds the 2D layer of a frame on the CPU: world labels projected to the
// screen, then the UI list, as one vertex stream split only where the bound
// texture has to change. No GL here.

#include "engine/platform/font_atlas.h"
#include "engine/platform/render_frame.h"

#include <cstdint>
#include <vector>

namespace engine {

// How the UI shader colours a vertex.
enum class UiMode : std::uint8_t { Solid = 0, Image = 1, Text = 2 };

// One UI vertex in screen pixels, as uploaded.
struct UiVertex {
  glm::vec2 position{0.0f};
  glm::vec2 uv{0.0f};
  glm::vec4 colour{1.0f};
  float mode = 0.0f;  // UiMode as a float, the shader compares it
};

// Texture slot for the font atlas in UiBatch::texture.
inline constexpr std::uint32_t kFontTextureSlot = 0xFFFFFFFFu;

// A run of indices drawn with one call and one texture (0: none needed).
struct UiBatch {
  std::uint32_t texture = 0;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

// Resolves sprite paths; the renderer implements it with its texture cache.
class UiSprites {
 public:
  virtual ~UiSprites() = default;
  // Slot of the sprite's texture, or 0 when it cannot be loaded (the image is
  // then drawn as a plain rectangle of its colour).
  virtual std::uint32_t spriteSlot(const std::string& path) = 0;
};

class UiBatcher {
 public:
  // Lays out labels then UI items for a width x height pixel viewport. Text is
  // skipped (and nothing else) when the atlas is not ready.
  void build(const FrameDescription& frame, int width, int height, const FontAtlas& font, UiSprites& sprites);

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  const std::vector<UiBatch>& batches() const { return batches_; }

 private:
  // Starts a new batch when `texture` differs from the one bound (solid shapes never sample).
  void useTexture(std::uint32_t texture);
  void addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& colour,
               UiMode mode, std::uint32_t texture);
  // The part `fill` of the rectangle as a pie clockwise from twelve o'clock, its edge on the
  // rectangle's border, textured as the whole rectangle would be.
  void addPie(glm::vec2 min, glm::vec2 max, float fill, const glm::vec4& colour, UiMode mode,
              std::uint32_t texture);
  void addText(std::string_view text, float pixels, bool bold, glm::vec2 boxMin, glm::vec2 boxMax,
               TextAlign align, const glm::vec4& colour, const FontAtlas& font);

  std::vector<UiVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<UiBatch> batches_;
  std::vector<GlyphQuad> glyphs_;
};

}  // namespace engine
