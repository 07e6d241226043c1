#pragma once
// Text glyphs baked once into a single-channel distance-field atlas, so one
// texture serves every pixel size from small HUD labels to big titles. CPU only:
// the renderer uploads pixels() and draws the quads this class lays out.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One glyph rectangle in screen pixels and its place in the atlas (0..1).
struct GlyphQuad {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 uvMin{0.0f};
  glm::vec2 uvMax{0.0f};
};

// Next code point of UTF-8 text at `pos`, advancing `pos`; malformed bytes
// decode to U+FFFD one byte at a time. Call only while pos < text.size().
std::uint32_t decodeUtf8(std::string_view text, std::size_t& pos);

class FontAtlas {
 public:
  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Bakes the regular and bold faces (TrueType files). A face that fails to
  // load is logged and replaced by the other; returns false, and draws no text
  // afterwards, only when neither loads.
  bool build(const std::string& regularPath, const std::string& boldPath);

  // True once build() has produced an atlas.
  bool ready() const;

  // The atlas as 8-bit distance values, 0.5 (128) on glyph edges; row 0 is
  // the top. Empty until ready().
  int width() const;
  int height() const;
  const std::vector<std::uint8_t>& pixels() const;

  // How far, in atlas texels, the distance field reaches beyond each edge.
  float spreadTexels() const;

  // Distance from the top of a line to its baseline, for a line `pixels` tall.
  float ascent(float pixels) const;

  // Width in pixels of one line of text (no '\n' handling) at `pixels` tall.
  float lineWidth(std::string_view line, float pixels, bool bold) const;

  // Appends the quads for one line whose baseline starts at `baselineStart`;
  // characters the font lacks show as '?', spaces add no quad.
  void appendLine(std::string_view line, float pixels, bool bold, glm::vec2 baselineStart,
                  std::vector<GlyphQuad>& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
