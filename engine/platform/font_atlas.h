#pragma once
// Text glyphs in a single-channel distance-field atlas, so one texture serves
// every pixel size from small HUD labels to big titles. The atlas is baked
// ahead of time (apps/tools/bake_font) into a PNG and a metrics file that ship
// with the content; nothing parses a font at run time. CPU only: the renderer
// uploads pixels() and draws the quads this class lays out.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct RgbaImage;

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

// A baked glyph, in pixels of the bake size: its pen advance, the top-left of
// its bitmap from the pen, the bitmap's size (zero for blanks) and its place
// in the atlas.
struct BakedGlyph {
  std::uint32_t codepoint = 0;
  float advance = 0.0f;
  glm::vec2 offset{0.0f};
  glm::vec2 size{0.0f};
  glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

struct KerningPair {
  std::uint32_t first = 0, second = 0;
  float advance = 0.0f;  // bake pixels added between the two
};

struct BakedFace {
  float ascent = 0.0f;  // bake pixels
  std::vector<BakedGlyph> glyphs;
  std::vector<KerningPair> kerning;
};

// Everything the bake produces: the atlas pixels (8-bit distances, 128 on
// glyph edges, row 0 at the top) and the regular and bold faces. A face
// without glyphs is stood in for by the other.
struct BakedFont {
  int width = 0;
  int height = 0;
  float bakePixels = 48.0f;
  float spread = 6.0f;
  std::vector<std::uint8_t> pixels;
  BakedFace faces[2];  // regular, bold
};

// The metrics file of a baked font: JSON naming every number above except
// the pixels, which go in the PNG beside it.
std::string bakedFontMetricsJson(const BakedFont& font);

// A baked font from its metrics text and its atlas image (the red channel is
// the distance). Checks every size, count and number against the image and
// sane limits; false with the first problem (naming `name` and the field) in
// `error` on anything malformed.
bool parseBakedFont(std::string_view metrics, const RgbaImage& image, const std::string& name, BakedFont& out,
                    std::string& error);

class FontAtlas {
 public:
  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Loads a baked atlas: `metricsPath` (JSON) and `imagePath` (PNG). On any
  // fault logs one error naming the file and returns false; no text is drawn
  // afterwards.
  bool load(const std::string& metricsPath, const std::string& imagePath);

  // Takes a font baked in this process (the bake tool, tests).
  void adopt(BakedFont font);

  // True once an atlas is loaded.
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
