/*
 * Checks how a UiBatcher turns the UI items and labels of one frame into vertices, indices and
 * batches, with no renderer involved. A test fills frame_, calls build() and reads the batcher's
 * lists, which hold the result of the latest build alone. The font atlas is loaded once and shared
 * by the fixture's tests, while frame, sprites and batcher are fresh for each one. Quads are
 * expected as four vertices in a row, so vertex 4 starts the second quad.
 */
#include "engine/platform/ui_batcher.h"

#include "engine/core/maths.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace engine {
namespace {

class FakeSprites : public UiSprites {
 public:
  std::uint32_t spriteSlot(const std::string& path) override {
    // Slot 0 stands for a sprite that could not be found, so real slots have to start at 1.
    if (path.find("missing") != std::string::npos) return 0;
    // The size is read before the insertion: the first path gets 1, the second 2. A path seen
    // before keeps its slot, because try_emplace leaves an existing entry alone.
    return slots.try_emplace(path, std::uint32_t(1 + slots.size())).first->second;
  }
  std::map<std::string, std::uint32_t> slots;
};

UiItem rect(glm::vec2 min, glm::vec2 max, float fill = 1.0f) {
  UiItem u;
  u.kind = UiItem::Kind::Rect;
  u.min = min;
  u.max = max;
  u.fill = fill;
  return u;
}

UiItem image(const std::string& sprite, glm::vec2 min = {0, 0}, glm::vec2 max = {100, 100}) {
  UiItem u = rect(min, max);
  u.kind = UiItem::Kind::Image;
  u.sprite = sprite;
  return u;
}

UiItem text(const std::string& s, glm::vec2 min, glm::vec2 max, TextAlign align, float px = 40.0f) {
  UiItem u = rect(min, max);
  u.kind = UiItem::Kind::Text;
  u.text = s;
  u.align = align;
  u.fontPixels = px;
  return u;
}

class UiBatcherTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because googletest builds a new fixture object for each test; a plain member would
    // load the atlas every time.
    font_ = std::make_unique<FontAtlas>();
    ASSERT_TRUE(font_->load(std::string(GATECRASH_CONTENT_DIR) + "/Fonts/Atlas.json",
                            std::string(GATECRASH_CONTENT_DIR) + "/Fonts/Atlas.png"));
  }
  static void TearDownTestSuite() { font_.reset(); }

  // The 720 by 1280 screen has its centre at x 360, which the label test relies on.
  void build() { batcher_.build(frame_, 720, 1280, *font_, sprites_); }

  // Horizontal extent of all vertices of one mode.
  std::pair<float, float> spanOf(UiMode mode) const {
    // With no vertex of the mode the result stays inverted, {1e9, -1e9}, so callers must know that
    // something was drawn.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& v : batcher_.vertices()) {
      if (v.mode != float(mode)) continue;
      lo = std::min(lo, v.position.x);
      hi = std::max(hi, v.position.x);
    }
    return {lo, hi};
  }

  static std::unique_ptr<FontAtlas> font_;
  FrameDescription frame_;
  FakeSprites sprites_;
  UiBatcher batcher_;
};
std::unique_ptr<FontAtlas> UiBatcherTest::font_;

TEST_F(UiBatcherTest, FillCutsBarsFromTheLeft) {
  struct Case {
    float fill;
    int quads;
    float right;
  } cases[] = {{1.0f, 1, 300.0f}, {0.5f, 1, 200.0f}, {0.0f, 0, 0.0f}, {1.7f, 1, 300.0f}, {-1.0f, 0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fill);
    frame_.ui = {rect({100, 50}, {300, 80}, c.fill)};
    build();
    ASSERT_EQ(batcher_.vertices().size(), std::size_t(c.quads) * 4);
    if (c.quads) {
      EXPECT_FLOAT_EQ(spanOf(UiMode::Solid).second, c.right);
    }
  }
}

// A radial fill is a pie clockwise from twelve o'clock whose rim runs on the rectangle's border:
// a quarter covers the top-right quarter only, a full one the whole rectangle, none nothing.
TEST_F(UiBatcherTest, ARadialFillIsAPieClockwiseFromTwelve) {
  auto area = [&](float fill) {
    UiItem ring = image("Icons/Ring.png", {100, 100}, {200, 200});
    ring.radial = true;
    ring.fill = fill;
    frame_.ui = {ring};
    build();
    const auto& v = batcher_.vertices();
    const auto& idx = batcher_.indices();
    float sum = 0.0f;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      const glm::vec2 a = v[idx[i]].position, b = v[idx[i + 1]].position, c = v[idx[i + 2]].position;
      // Half the cross product, made absolute so that winding doesn't matter. Overlapping
      // triangles would count twice and push the sum above the expected area.
      sum += 0.5f * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
      for (glm::vec2 p : {a, b, c}) {
        EXPECT_GE(p.x, 100.0f - 1e-3f);
        EXPECT_LE(p.y, 200.0f + 1e-3f);
        if (fill <= 0.25f) EXPECT_GE(p.x, 150.0f - 1e-3f) << "only right of twelve o'clock";
        // y grows downwards, so above the centre means at most 150.
        if (fill <= 0.25f) EXPECT_LE(p.y, 150.0f + 1e-3f) << "only above three o'clock";
      }
    }
    return sum;
  };
  EXPECT_NEAR(area(1.0f), 100.0f * 100.0f, 1.0f);
  EXPECT_NEAR(area(0.25f), 50.0f * 50.0f, 1.0f);
  EXPECT_NEAR(area(0.5f), 50.0f * 100.0f, 1.0f);
  EXPECT_EQ(area(0.0f), 0.0f);
  // The rim's texture coordinates follow the rectangle: the top-centre samples u 0.5, v 1.
  area(0.25f);
  // The area call just before replaces the output of the zero fill with a quarter pie, whose
  // vertex 1 must be the rim point at twelve o'clock.
  EXPECT_NEAR(batcher_.vertices()[1].uv.x, 0.5f, 1e-4f);
  EXPECT_NEAR(batcher_.vertices()[1].uv.y, 1.0f, 1e-4f);
}

TEST_F(UiBatcherTest, ImagesFillTheirUvsAndFallBackToPlainColour) {
  UiItem bar = image("UI/bar.png", {0, 0}, {200, 20});
  bar.fill = 0.25f;
  frame_.ui = {bar, image("UI/missing.png")};
  build();
  const auto& v = batcher_.vertices();
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].mode, float(UiMode::Image));
  // Top-left samples the top of the image (v = 1: textures are stored upside down).
  EXPECT_EQ(v[0].uv, glm::vec2(0.0f, 1.0f));
  // Vertex 2 is the bottom-right corner. A quarter fill cuts position and texture alike: x ends at
  // 0.25 * 200 = 50 and u at 0.25, so the image is cropped, not squeezed.
  EXPECT_EQ(v[2].uv, glm::vec2(0.25f, 0.0f));
  EXPECT_FLOAT_EQ(v[2].position.x, 50.0f);
  // The missing sprite still gets its quad, but in solid mode.
  EXPECT_EQ(v[4].mode, float(UiMode::Solid));
}

// Items keep their drawing order, so sprites a, b, a need three batches even though the first and
// last share a texture. Solid quads sample no sprite and join whichever batch is open.
TEST_F(UiBatcherTest, BatchesBreakOnlyWhereTheTextureChanges) {
  struct Case {
    const char* what;
    std::vector<UiItem> items;
    std::size_t batches;
  } cases[] = {
      {"plain rects", {rect({0, 0}, {5, 5}), rect({0, 0}, {5, 5}), rect({0, 0}, {5, 5})}, 1},
      {"rects around one sprite", {rect({0, 0}, {5, 5}), image("a.png"), rect({0, 0}, {5, 5}), image("a.png")}, 1},
      {"two sprites", {image("a.png"), image("b.png"), image("a.png")}, 3},
      {"text then sprite", {text("Hi", {0, 0}, {100, 50}, TextAlign::Left), image("a.png")}, 2},
      {"missing sprite joins anything", {image("a.png"), image("missing.png"), image("a.png")}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame_.ui = c.items;
    build();
    EXPECT_EQ(batcher_.batches().size(), c.batches);
    // The batches must cover the index list from start to end with no gap or overlap.
    std::uint32_t next = 0;
    for (const auto& b : batcher_.batches()) {
      EXPECT_EQ(b.firstIndex, next);
      next += b.indexCount;
    }
    EXPECT_EQ(next, batcher_.indices().size());
  }
}

TEST_F(UiBatcherTest, TextAlignsInsideItsBox) {
  const glm::vec2 min(100, 100), max(600, 200);
  // Measured at 40 pixels, the default size of text(); the two must agree.
  const float width = font_->lineWidth("Level 12", 40.0f, false);
  struct Case {
    TextAlign align;
    float expectedLeft;
  } cases[] = {{TextAlign::Left, 100.0f}, {TextAlign::Centre, 350.0f - width / 2}, {TextAlign::Right, 600.0f - width}};
  for (const auto& c : cases) {
    frame_.ui = {text("Level 12", min, max, c.align)};
    build();
    const auto [lo, hi] = spanOf(UiMode::Text);
    // Glyph boxes carry a distance margin of a few pixels on each side.
    EXPECT_NEAR(lo, c.expectedLeft, 8.0f);
    EXPECT_NEAR(hi, c.expectedLeft + width, 8.0f);
  }
  // The vertices left here are those of the last case, right alignment; the box's middle is y 150.
  float top = 1e9f, bottom = -1e9f;
  for (const auto& v : batcher_.vertices()) {
    top = std::min(top, v.position.y);
    bottom = std::max(bottom, v.position.y);
  }
  EXPECT_NEAR((top + bottom) / 2, 150.0f, 12.0f) << "vertically centred";
}

TEST_F(UiBatcherTest, LinesStackDownwards) {
  frame_.ui = {text("A\nA", {0, 0}, {200, 200}, TextAlign::Left, 30.0f)};
  build();
  ASSERT_EQ(batcher_.vertices().size(), 8u);
  // Both lines hold the same glyph, so the offsets inside the glyph cancel out and the difference
  // is the line height, here the font size of 30. The newline itself emits no quad.
  EXPECT_NEAR(batcher_.vertices()[4].position.y - batcher_.vertices()[0].position.y, 30.0f, 1e-3f);
}

TEST_F(UiBatcherTest, LabelsProjectAndComeBeforeTheUi) {
  frame_.cameraPosition = {0, 0, 0};
  frame_.cameraRotation = lookRotation({0, 0, 1});
  LabelItem ahead;
  ahead.worldPosition = {0, 0, 10};
  ahead.text = "+35";
  LabelItem behind = ahead;
  behind.worldPosition = {0, 0, -10};
  frame_.labels = {ahead, behind};
  frame_.ui = {rect({0, 0}, {10, 10})};
  build();
  // "+35" gives 3 * 4 vertices and the rectangle 4 more, 16 in total.
  ASSERT_EQ(batcher_.vertices().size(), 4u * 3 + 4u) << "three glyphs, the label behind is dropped";
  const auto [lo, hi] = spanOf(UiMode::Text);
  EXPECT_NEAR((lo + hi) / 2, 360.0f, 4.0f);
  // The last vertex belongs to the rectangle, so the UI is drawn over the labels.
  EXPECT_EQ(batcher_.vertices().back().mode, float(UiMode::Solid));
}

TEST_F(UiBatcherTest, NothingToDrawForInvisibleItems) {
  UiItem clear = rect({0, 0}, {50, 50});
  clear.colour.a = 0.0f;
  // Three ways to be invisible: zero alpha, a max below the min, and an empty string.
  frame_.ui = {clear, rect({50, 50}, {10, 10}), text("", {0, 0}, {10, 10}, TextAlign::Left)};
  build();
  EXPECT_TRUE(batcher_.vertices().empty());
  EXPECT_TRUE(batcher_.batches().empty());
}

TEST(UiBatcherNoFont, DrawsShapesWithoutText) {
  // Never loaded, hence a plain TEST: the fixture would bring in a loaded atlas. The text then
  // adds nothing and the rectangle's four vertices remain.
  FontAtlas none;
  FakeSprites sprites;
  UiBatcher batcher;
  FrameDescription frame;
  frame.ui = {text("Hello", {0, 0}, {100, 40}, TextAlign::Centre), rect({0, 0}, {5, 5})};
  batcher.build(frame, 720, 1280, none, sprites);
  EXPECT_EQ(batcher.vertices().size(), 4u);
}

}  // namespace
}  // namespace engine
