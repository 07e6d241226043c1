/*
 * Checks the baked font atlas from raw bytes to laid-out text. The fixture tests load the shipped
 * metrics and image once and share that atlas, reading pixels, widths, quads and ascent from it.
 * The fallback tests build their own atlas or parse edited copies of the shipped metrics, and
 * expect a short error and no text where the input is damaged. UTF-8 decoding is tested alone. The
 * last test runs the bake tool and compares its output with the shipped files byte by byte, so a
 * change to the tool's output needs a fresh bake.
 */
#include "engine/platform/font_atlas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/platform/image_io.h"

namespace engine {
namespace {

const std::string kMetrics = std::string(GATECRASH_CONTENT_DIR) + "/Fonts/Atlas.json";
const std::string kImage = std::string(GATECRASH_CONTENT_DIR) + "/Fonts/Atlas.png";

// Binary mode keeps the bytes as they are, which the comparison of baked files relies on. A file
// that cannot be opened gives an empty string.
std::string readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The suite shares the shipped atlas.
class FontAtlasTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    atlas_ = std::make_unique<FontAtlas>();
    ASSERT_TRUE(atlas_->load(kMetrics, kImage));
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
  // Width is proportional to size: 72 / 24 = 3, within one percent.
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
  // Six characters but five quads: the space moves the pen and draws nothing.
  ASSERT_EQ(quads.size(), 5u);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const auto& q = quads[i];
    EXPECT_LT(q.min.x, q.max.x);
    EXPECT_LT(q.min.y, q.max.y);
    EXPECT_LT(q.uvMin.x, q.uvMax.x);
    EXPECT_LT(q.uvMin.y, q.uvMax.y);
    // Glyph boxes (with their distance margin) hug the line around the baseline.
    EXPECT_GT(q.min.y, baseline.y - px * 1.1f);
    // y grows downwards, so the top of a glyph has the smaller value: at 40 px around a baseline
    // of 200 the boxes must lie between 156 and 220.
    EXPECT_LT(q.max.y, baseline.y + px * 0.5f);
    if (i > 0) {
      EXPECT_GT(q.min.x, quads[i - 1].min.x);
    }
  }
  // The margin may push the first box to the left of the starting point, so only its right edge is
  // compared.
  EXPECT_GT(quads.front().max.x, baseline.x);
  EXPECT_LT(quads.back().min.x, baseline.x + atlas_->lineWidth("+35 HP", px, true));
  EXPECT_NEAR(atlas_->ascent(px), px * 0.76f, px * 0.05f);
}

TEST_F(FontAtlasTest, MissingCharactersShowAsQuestionMarks) {
  const float question = atlas_->lineWidth("?", 30.0f, false);
  // Three bytes but one character: it is as wide as one question mark, not three.
  EXPECT_FLOAT_EQ(atlas_->lineWidth("\xE4\xB8\x80", 30.0f, false), question);  // a CJK ideograph
  EXPECT_FLOAT_EQ(atlas_->lineWidth("\xFF", 30.0f, false), question);         // not UTF-8 at all
  EXPECT_GT(atlas_->lineWidth("\xC3\xA9\xE2\x82\xAC", 30.0f, false), 0.0f);    // é€ are baked
}

TEST(DecodeUtf8, DecodesAndRecoversFromBadBytes) {
  struct Case {
    const char* text;
    std::uint32_t codepoint;
    // The bad rows yield 0xFFFD and move on by a single byte, so decoding resumes at the very next
    // one: in the last row the '(' after the broken lead byte is not lost. In a good sequence, C3
    // A9 gives 3 * 64 + 41 = 233 = 0xE9 and advances by two.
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
  LogCapture log;
  EXPECT_FALSE(atlas.load("/nonexistent/Atlas.json", kImage));
  // The image path is good, so the single error is about the metrics.
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_FALSE(atlas.ready());
  EXPECT_EQ(atlas.lineWidth("hello", 20.0f, false), 0.0f);
  std::vector<GlyphQuad> quads;
  atlas.appendLine("hello", 20.0f, true, {0, 0}, quads);
  EXPECT_TRUE(quads.empty());
  // Unlike the width, the ascent stays positive with no font loaded.
  EXPECT_GT(atlas.ascent(20.0f), 0.0f);
}

// A damaged atlas is one error naming the file and what is wrong, and no text, never a crash.
TEST(FontAtlasFallback, DamagedAtlasFilesAreRefused) {
  const std::string metrics = readAll(kMetrics);
  RgbaImage image;
  std::string error;
  ASSERT_TRUE(loadImageRgba(kImage, image, error)) << error;
  BakedFont good;
  // The untouched files have to parse first; otherwise a refusal below would prove nothing about
  // the damage.
  ASSERT_TRUE(parseBakedFont(metrics, image, "Atlas.json", good, error)) << error;
  auto edited = [&](auto change) {
    nlohmann::json j = nlohmann::json::parse(metrics);
    change(j);
    return j.dump();
  };
  RgbaImage small = image;
  small.width = 16;
  small.height = 16;
  // Four bytes per pixel, 1024 in all, so the small image is consistent in itself and disagrees
  // only with the metrics.
  small.pixels.resize(16 * 16 * 4);
  struct Case {
    const char* name;
    std::string metrics;
    const RgbaImage* image;
    const char* fragment;
  } cases[] = {
      {"empty", "", &image, "metrics"},
      {"cut to one percent", metrics.substr(0, metrics.size() / 100), &image, "not valid JSON"},
      {"cut in half", metrics.substr(0, metrics.size() / 2), &image, "not valid JSON"},
      {"an image of another size", metrics, &small, "the metrics say"},
      {"a version from the future", edited([](auto& j) { j["version"] = 9; }), &image, "version"},
      {"a width as text", edited([](auto& j) { j["width"] = "wide"; }), &image, "width"},
      {"a glyph beyond the atlas", edited([](auto& j) { j["faces"][0]["glyphs"][3][8] = 7.5; }), &image, "glyphs[3]"},
      {"a huge advance", edited([](auto& j) { j["faces"][1]["glyphs"][0][1] = 1e300; }), &image, "faces[1].glyphs[0]"},
      {"a glyph cut short", edited([](auto& j) { j["faces"][0]["glyphs"][0] = {65, 1}; }), &image, "glyphs[0]"},
      {"a code point past Unicode", edited([](auto& j) { j["faces"][0]["glyphs"][0][0] = 1 << 30; }), &image, "glyphs[0]"},
      {"kerning of the wrong shape", edited([](auto& j) { j["faces"][0]["kerning"] = 5; }), &image, "kerning"},
      {"one face only", edited([](auto& j) { j["faces"].erase(1); }), &image, "faces"},
      {"glyphs but no '?' to stand in for the rest", edited([](auto& j) {
         nlohmann::json only = nlohmann::json::array();
         // A glyph's first element is its code point, compared here with 63, the value of '?'.
         for (auto& g : j["faces"][1]["glyphs"])
           if (g[0] != '?') only.push_back(g);
         j["faces"][1]["glyphs"] = only;
       }), &image, "faces[1]: no '?' glyph"},
      {"no glyphs at all", edited([](auto& j) {
         // Both faces are emptied, since a filled one could stand in for the other.
         j["faces"][0]["glyphs"] = nlohmann::json::array();
         j["faces"][1]["glyphs"] = nlohmann::json::array();
       }), &image, "no glyphs"},
      {"nested deep", std::string(100000, '[') + std::string(100000, ']'), &image, "nested deeper"},
  };
  for (const Case& c : cases) {
    BakedFont out;
    std::string why;
    EXPECT_FALSE(parseBakedFont(c.metrics, *c.image, "Atlas.json", out, why)) << c.name;
    EXPECT_NE(why.find("Atlas.json"), std::string::npos) << c.name << ": " << why;
    EXPECT_NE(why.find(c.fragment), std::string::npos) << c.name << ": " << why;
    // The bound keeps a message from quoting the damaged input at length: the nested row alone is
    // 200000 characters long.
    EXPECT_LT(why.size(), 300u) << c.name << ": " << why;
  }
  // A damaged image file is refused the same way.
  const std::string cut = testing::TempDir() + "/font_atlas_test_cut_" + std::to_string(getpid()) + ".png";
  // The temporary stream is closed at the end of this statement, so the 100 bytes are written out
  // before load reads them.
  std::ofstream(cut, std::ios::binary) << readAll(kImage).substr(0, 100);
  FontAtlas atlas;
  LogCapture log;
  EXPECT_FALSE(atlas.load(kMetrics, cut));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find(cut), std::string::npos) << log.errors()[0];
  EXPECT_FALSE(atlas.ready());
}

TEST(FontAtlasFallback, OneFaceStandsInForTheOther) {
  const std::string metrics = readAll(kMetrics);
  RgbaImage image;
  std::string error;
  ASSERT_TRUE(loadImageRgba(kImage, image, error)) << error;
  BakedFont font;
  ASSERT_TRUE(parseBakedFont(metrics, image, "Atlas.json", font, error)) << error;
  // With the first face emptied, both weights have to be measured with the second. The check for
  // more than zero below rules out two equal widths of nothing.
  font.faces[0] = BakedFace{};
  FontAtlas atlas;
  atlas.adopt(font);
  EXPECT_GT(atlas.lineWidth("Level 3", 30.0f, false), 0.0f);
  EXPECT_FLOAT_EQ(atlas.lineWidth("Level 3", 30.0f, false), atlas.lineWidth("Level 3", 30.0f, true));
}

// The shipped atlas is what the bake tool makes of the fonts in the tree.
TEST(FontAtlasBake, TheShippedAtlasIsUpToDate) {
  const std::string dir = testing::TempDir() + "/font_atlas_test_bake_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string fonts = std::string(GATECRASH_SOURCE_DIR) + "/apps/tools/fonts/";
  const std::string command = std::string(GATECRASH_BAKE_FONT) + " " + fonts + "DejaVuSans.ttf " + fonts +
                              "DejaVuSans-Bold.ttf " + dir;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print the contents of both files on a
  // mismatch.
  EXPECT_TRUE(readAll(dir + "/Atlas.json") == readAll(kMetrics)) << "run the bake-font target";
  EXPECT_TRUE(readAll(dir + "/Atlas.png") == readAll(kImage)) << "run the bake-font target";
}

}  // namespace
}  // namespace engine
