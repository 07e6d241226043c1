#include "engine/platform/font_atlas.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine {
namespace {

const std::string kRegular = std::string(GATECRASH_CONTENT_DIR) + "/Fonts/DejaVuSans.ttf";
const std::string kBold = std::string(GATECRASH_CONTENT_DIR) + "/Fonts/DejaVuSans-Bold.ttf";

// Baking takes a moment, so the suite shares one atlas.
class FontAtlasTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    atlas_ = std::make_unique<FontAtlas>();
    ASSERT_TRUE(atlas_->build(kRegular, kBold));
  }
  static void TearDownTestSuite() { atlas_.reset(); }
  static std::unique_ptr<FontAtlas> atlas_;
};
std::unique_ptr<FontAtlas> FontAtlasTest::atlas_;

TEST_F(FontAtlasTest, BakesADistanceFieldAtlas) {
  ASSERT_TRUE(atlas_->ready());
  EXPECT_GT(atlas_->width(), 0);
  EXPECT_EQ(atlas_->pixels().size(), std::size_t(atlas_->width()) * std::size_t(atlas_->height()));
  // A distance field has inside (> edge), outside (< edge) and ramps between.
  int inside = 0, ramp = 0;
  for (auto p : atlas_->pixels()) {
    inside += p > 200;
    ramp += p > 40 && p < 200;
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(ramp, 1000);
}

TEST_F(FontAtlasTest, WidthScalesWithSizeAndWeight) {
  const float small = atlas_->lineWidth("Gatecrash 123", 24.0f, false);
  const float large = atlas_->lineWidth("Gatecrash 123", 72.0f, false);
  EXPECT_GT(small, 24.0f * 3);
  EXPECT_NEAR(large, small * 3.0f, 0.01f * large);
  EXPECT_GT(atlas_->lineWidth("Gatecrash 123", 24.0f, true), small);
  EXPECT_EQ(atlas_->lineWidth("", 24.0f, false), 0.0f);
  EXPECT_GT(atlas_->lineWidth("   ", 24.0f, false), 0.0f);
}

TEST_F(FontAtlasTest, LaysOutOneQuadPerVisibleCharacter) {
  std::vector<GlyphQuad> quads;
  const glm::vec2 baseline(100.0f, 200.0f);
  const float px = 40.0f;
  atlas_->appendLine("+35 HP", px, true, baseline, quads);
  ASSERT_EQ(quads.size(), 5u);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const auto& q = quads[i];
    EXPECT_LT(q.min.x, q.max.x);
    EXPECT_LT(q.min.y, q.max.y);
    EXPECT_LT(q.uvMin.x, q.uvMax.x);
    EXPECT_LT(q.uvMin.y, q.uvMax.y);
    // Glyph boxes (with their distance margin) hug the line around the baseline.
    EXPECT_GT(q.min.y, baseline.y - px * 1.1f);
    EXPECT_LT(q.max.y, baseline.y + px * 0.5f);
    if (i > 0) {
      EXPECT_GT(q.min.x, quads[i - 1].min.x);
    }
  }
  EXPECT_GT(quads.front().max.x, baseline.x);
  EXPECT_LT(quads.back().min.x, baseline.x + atlas_->lineWidth("+35 HP", px, true));
  EXPECT_NEAR(atlas_->ascent(px), px * 0.76f, px * 0.05f);
}

TEST_F(FontAtlasTest, MissingCharactersShowAsQuestionMarks) {
  const float question = atlas_->lineWidth("?", 30.0f, false);
  EXPECT_FLOAT_EQ(atlas_->lineWidth("\xE4\xB8\x80", 30.0f, false), question);  // a CJK ideograph
  EXPECT_FLOAT_EQ(atlas_->lineWidth("\xFF", 30.0f, false), question);         // not UTF-8 at all
  EXPECT_GT(atlas_->lineWidth("\xC3\xA9\xE2\x82\xAC", 30.0f, false), 0.0f);    // é€ are baked
}

TEST(DecodeUtf8, DecodesAndRecoversFromBadBytes) {
  struct Case {
    const char* text;
    std::uint32_t codepoint;
    std::size_t advance;
  } cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xE2\x82", 0xFFFD, 1},       // cut short
      {"\x80z", 0xFFFD, 1},          // stray continuation byte
      {"\xC3(", 0xFFFD, 1},          // continuation missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t pos = 0;
    EXPECT_EQ(decodeUtf8(c.text, pos), c.codepoint);
    EXPECT_EQ(pos, c.advance);
  }
}

TEST(FontAtlasFallback, MissingFilesMeanNoTextButNoCrash) {
  FontAtlas atlas;
  EXPECT_FALSE(atlas.build("/nonexistent/a.ttf", "/nonexistent/b.ttf"));
  EXPECT_FALSE(atlas.ready());
  EXPECT_EQ(atlas.lineWidth("hello", 20.0f, false), 0.0f);
  std::vector<GlyphQuad> quads;
  atlas.appendLine("hello", 20.0f, true, {0, 0}, quads);
  EXPECT_TRUE(quads.empty());
  EXPECT_GT(atlas.ascent(20.0f), 0.0f);
}

TEST(FontAtlasFallback, NotAFontIsRejected) {
  FontAtlas atlas;
  const std::string notFont = std::string(GATECRASH_CONTENT_DIR) + "/Fonts/LICENSE";
  EXPECT_FALSE(atlas.build(notFont, notFont));
  EXPECT_FALSE(atlas.ready());
}

TEST(FontAtlasFallback, OneFaceStandsInForTheOther) {
  FontAtlas atlas;
  ASSERT_TRUE(atlas.build("/nonexistent/regular.ttf", kBold));
  EXPECT_FLOAT_EQ(atlas.lineWidth("Level 3", 30.0f, false), atlas.lineWidth("Level 3", 30.0f, true));
}

}  // namespace
}  // namespace engine
