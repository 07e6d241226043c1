/*
 * Turns a frame's labels and UI items into one vertex list, one index list and the batches that
 * cut the indices into draw runs. build empties all three, then hands each item to the quad, pie
 * or text code; text ends up as one quad per glyph. A shape calls useTexture before it appends
 * indices, because a new batch starts at the current index count, and then raises the last batch's
 * count by what it added.
 */
#include "engine/platform/ui_batcher.h"

#include <algorithm>
#include <cmath>

namespace engine {

void UiBatcher::useTexture(std::uint32_t texture) {
  // Solid quads never sample, so they ride along with whatever is bound.
  if (batches_.empty() ||
      (texture != 0 && batches_.back().texture != 0 && batches_.back().texture != texture)) {
    batches_.push_back({texture, std::uint32_t(indices_.size()), 0});
  } else if (texture != 0) {
    // A batch opened by solid shapes takes on the first real texture that follows, so textures 0,
    // 5, 0, 7 make two batches: 5 with the first three shapes, then 7.
    batches_.back().texture = texture;
  }
}

void UiBatcher::addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                        const glm::vec4& colour, UiMode mode, std::uint32_t texture) {
  useTexture(texture);
  const auto base = std::uint32_t(vertices_.size());
  const float m = float(mode);
  vertices_.push_back({{min.x, min.y}, {uvMin.x, uvMin.y}, colour, m});
  vertices_.push_back({{max.x, min.y}, {uvMax.x, uvMin.y}, colour, m});
  vertices_.push_back({{max.x, max.y}, {uvMax.x, uvMax.y}, colour, m});
  vertices_.push_back({{min.x, max.y}, {uvMin.x, uvMax.y}, colour, m});
  // Two triangles share the diagonal from the min to the max corner: base 4 gives 4, 5, 6 and 4,
  // 6, 7.
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  batches_.back().indexCount += 6;
}

void UiBatcher::addPie(glm::vec2 min, glm::vec2 max, float fill, const glm::vec4& colour, UiMode mode,
                       std::uint32_t texture) {
  // A fan from the centre: one triangle per 1/64 turn, the rim pushed out to the border.
  constexpr int kSteps = 64;
  // The small subtraction keeps float rounding from adding an empty last triangle. A fill of 0.3
  // gives 19.2, so 20 steps; zero steps return before a batch is opened.
  const int steps = int(std::ceil(fill * float(kSteps) - 1e-4f));
  if (steps <= 0) return;
  useTexture(texture);
  const glm::vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
  const float m = float(mode);
  // Textures are stored bottom row first, so the top edge samples v = 1.
  auto vertex = [&](glm::vec2 p) {
    // Divides by the rectangle's size, so build must have dropped empty rectangles first.
    const glm::vec2 uv((p.x - min.x) / (max.x - min.x), 1.0f - (p.y - min.y) / (max.y - min.y));
    vertices_.push_back({p, uv, colour, m});
  };
  auto rim = [&](float turn) {
    const float a = turn * 6.2831853f;
    const glm::vec2 d(std::sin(a), -std::cos(a));  // screen y runs down
    // Distance along d to the nearer border; the huge value stands in where d runs parallel to
    // one. With half 50 x 20 and turn 0.125, reach is about 28.3 and the point lies 20 right of
    // and 20 above the centre.
    const float reach = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f,
                                 std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f);
    return centre + d * reach;
  };
  const auto base = std::uint32_t(vertices_.size());
  vertex(centre);
  // Writes steps + 1 rim points; the clamp to fill ends the last triangle exactly at the cut.
  for (int i = 0; i <= steps; ++i) vertex(rim(std::min(float(i) / float(kSteps), fill)));
  for (int i = 0; i < steps; ++i) indices_.insert(indices_.end(), {base, base + 1 + i, base + 2 + i});
  batches_.back().indexCount += std::uint32_t(steps * 3);
}

void UiBatcher::addText(std::string_view text, float pixels, bool bold, glm::vec2 boxMin, glm::vec2 boxMax,
                        TextAlign align, const glm::vec4& colour, const FontAtlas& font) {
  if (!font.ready() || text.empty() || pixels <= 0.0f) return;
  const auto lines = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  float top = (boxMin.y + boxMax.y) * 0.5f - float(lines) * pixels * 0.5f;
  const float ascent = font.ascent(pixels);
  std::size_t start = 0;
  // The <= gives text ending in a newline its empty last line, matching the count used to centre
  // the block.
  while (start <= text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    float x = boxMin.x;
    if (align != TextAlign::Left) {
      const float width = font.lineWidth(line, pixels, bold);
      x = align == TextAlign::Right ? boxMax.x - width : (boxMin.x + boxMax.x - width) * 0.5f;
    }
    glyphs_.clear();
    font.appendLine(line, pixels, bold, {x, top + ascent}, glyphs_);
    for (const auto& g : glyphs_) addQuad(g.min, g.max, g.uvMin, g.uvMax, colour, UiMode::Text, kFontTextureSlot);
    top += pixels;
    start = end + 1;
  }
}

void UiBatcher::build(const FrameDescription& frame, int width, int height, const FontAtlas& font,
                      UiSprites& sprites) {
  vertices_.clear();
  indices_.clear();
  batches_.clear();

  for (const auto& label : frame.labels) {
    glm::vec2 at;
    if (label.text.empty() || !worldToScreen(frame, width, height, label.worldPosition, at)) continue;
    // Both box corners are the same point, so the text is centred on it in both directions.
    addText(label.text, label.pixelSize, label.bold, at, at, TextAlign::Centre, label.colour, font);
  }

  for (const auto& item : frame.ui) {
    if (item.colour.a <= 0.0f) continue;
    switch (item.kind) {
      case UiItem::Kind::Rect:
      case UiItem::Kind::Image: {
        const float fill = std::clamp(item.fill, 0.0f, 1.0f);
        if (fill <= 0.0f || item.max.x <= item.min.x || item.max.y <= item.min.y) break;
        const std::uint32_t slot =
            item.kind == UiItem::Kind::Image && !item.sprite.empty() ? sprites.spriteSlot(item.sprite) : 0u;
        if (item.radial) {
          addPie(item.min, item.max, fill, item.colour, slot ? UiMode::Image : UiMode::Solid, slot);
          break;
        }
        // Position and u are cut by the same fill, so the image is uncovered from the left, not
        // squeezed: width 200 at 0.25 draws 50 pixels with u from 0 to 0.25.
        const glm::vec2 max(item.min.x + (item.max.x - item.min.x) * fill, item.max.y);
        // Textures are stored bottom row first, so the top edge samples v = 1.
        addQuad(item.min, max, {0.0f, 1.0f}, {fill, 0.0f}, item.colour, slot ? UiMode::Image : UiMode::Solid,
                slot);
        break;
      }
      case UiItem::Kind::Text:
        addText(item.text, item.fontPixels, item.bold, item.min, item.max, item.align, item.colour, font);
        break;
    }
  }
}

}  // namespace engine
