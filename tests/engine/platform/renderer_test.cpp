/*
 * Draws small scenes with a real Renderer in a GL window and judges them by the pixels read back.
 * The window and renderer are created once for the suite, and the tests are skipped if either
 * cannot start. A test usually extends roadScene(), calls render(), finds the pixel of a world
 * point with project() and compares it through Image and near(). Because the renderer is shared,
 * its list of missing assets grows from test to test, so tests compare it with a count taken
 * beforehand.
 */
#include "engine/platform/renderer.h"

#include "engine/core/maths.h"
#include "engine/log/log.h"
#include "engine/platform/image_io.h"
#include "engine/platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace engine {
namespace {

// The image size expected while no viewport override is set, and the default screen size for
// project().
constexpr int kWidth = 720;
constexpr int kHeight = 1280;

glm::mat4 trs(glm::vec3 at, glm::vec3 scale, const glm::quat& rot = glm::quat(1, 0, 0, 0)) {
  // Read from the right: scale, then rotation, then position, so `at` stays the centre of the
  // object.
  return glm::translate(glm::mat4(1), at) * glm::mat4_cast(rot) * glm::scale(glm::mat4(1), scale);
}

// With `unlit` set the colour should reach the screen unshaded, which lets a test compare it
// almost exactly. Lit items can be compared just roughly.
DrawItem draw(MeshKind kind, glm::vec3 at, glm::vec3 scale, glm::vec4 colour, bool unlit = false) {
  DrawItem d;
  d.mesh.kind = kind;
  d.model = trs(at, scale);
  d.colour = colour;
  d.unlit = unlit;
  return d;
}

// The game's view: behind and above the car, looking down the road.
FrameDescription roadScene() {
  FrameDescription f;
  f.cameraPosition = {0, 8, -12};
  f.cameraRotation = lookRotation(glm::vec3(0, 0, 12) - f.cameraPosition);
  // In bytes this is 51, 102, 230, the sky colour that later checks look for.
  f.clearColour = {0.2f, 0.4f, 0.9f, 1.0f};
  // The road: plane 10x10 scaled to 20 wide and 100 long.
  f.draws.push_back(draw(MeshKind::Plane, {0, 0, 40}, {2, 1, 10}, {0.5f, 0.5f, 0.5f, 1}));
  return f;
}

// A frame read back from the renderer, four bytes per pixel with the top row first, matching the
// downward y of project().
struct Image {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  glm::ivec4 at(glm::vec2 p) const {
    // Positions outside the image read the nearest edge pixel, so a point projected off the screen
    // gives a colour rather than an error. The image must not be empty.
    const int x = std::clamp(int(p.x), 0, w - 1), y = std::clamp(int(p.y), 0, h - 1);
    // Rows follow one another without gaps. In a 720 wide image, pixel (10, 2) starts at byte (2 *
    // 720 + 10) * 4 = 5800.
    const std::uint8_t* px = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    return {px[0], px[1], px[2], px[3]};
  }
  // Pixels in [min, max) whose colour is within `tolerance` of `colour`.
  int count(glm::ivec2 min, glm::ivec2 max, glm::ivec3 colour, int tolerance) const {
    // The rectangle is cut to the image, so callers may pass one that sticks out. Without this,
    // the clamping in at() would count edge pixels again and again.
    int n = 0;
    for (int y = std::max(min.y, 0); y < std::min(max.y, h); ++y) {
      for (int x = std::max(min.x, 0); x < std::min(max.x, w); ++x) {
        const glm::ivec4 c = at({x, y});
        n += std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
             std::abs(c.b - colour.b) <= tolerance;
      }
    }
    return n;
  }
};

// Allows `tolerance` on each colour channel separately and ignores alpha.
bool near(const glm::ivec4& got, glm::ivec3 want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

// Owns the shared window and renderer. A null renderer_ means the suite could not start, and
// skipReason_ then says why.
class RendererTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The final 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window_ = std::make_unique<Window>();
    WindowConfig config;
    config.vsync = false;
    if (!window_->open(config)) {
      // A machine without a suitable GL driver is no test failure: the reason is kept and SetUp()
      // turns it into a skip.
      skipReason_ = std::string("no GL ES 3 window: ") + SDL_GetError();
      window_.reset();
      return;
    }
    // A private content folder: the test's own images beside a copy of the game's fonts.
    contentDir_ = testing::TempDir() + "/renderer_test_content_" + std::to_string(getpid());
    // The process id keeps parallel runs apart, but a leftover folder may carry the same id. It is
    // removed because copy() with default options fails on files that already exist.
    std::filesystem::remove_all(contentDir_);
    std::filesystem::create_directories(contentDir_);
    // With default options this takes the files directly inside Fonts and no nested folders.
    std::filesystem::copy(std::string(GATECRASH_CONTENT_DIR) + "/Fonts", contentDir_ + "/Fonts");
    RendererConfig files;
    files.contentDir = contentDir_;
    renderer_ = std::make_unique<Renderer>(files);
    if (!renderer_->init()) {
      skipReason_ = "the renderer could not start on this GL context";
      renderer_.reset();
    }
  }
  static void TearDownTestSuite() {
    renderer_.reset();  // GL objects go before the context
    window_.reset();
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << skipReason_;
    // Drops a size override left by an earlier test, such as the 360 by 640 of
    // ViewportOverrideAndPng.
    renderer_->setViewportSize(0, 0);
  }

  // Renders and reads back; with GATECRASH_RENDER_SNAPSHOTS set to a folder,
  // also saves the frame there under the test's name for a human to look at.
  Image render(const FrameDescription& frame, RenderStats* stats = nullptr) {
    const RenderStats s = renderer_->renderFrame(frame);
    if (stats) *stats = s;
    Image image;
    EXPECT_TRUE(renderer_->readPixels(image.rgba, image.w, image.h));
    // An empty variable counts as unset. Renders within one test share a file name, so the last
    // one is what remains on disk.
    if (const char* dir = std::getenv("GATECRASH_RENDER_SNAPSHOTS"); dir && *dir) {
      const auto* info = testing::UnitTest::GetInstance()->current_test_info();
      writePngRgba(std::string(dir) + "/" + info->name() + ".png", image.w, image.h, image.rgba);
    }
    return image;
  }

  // Gives the pixel where a world point appears. The width and height must match the viewport in
  // use, and a point behind the camera fails the test.
  static glm::vec2 project(const FrameDescription& f, glm::vec3 world, int w = kWidth, int h = kHeight) {
    glm::vec2 p(-1.0f);
    EXPECT_TRUE(worldToScreen(f, w, h, world, p));
    return p;
  }

  // Static because the suite shares them. The renderer's GL objects belong to the window's
  // context, so the window has to outlive the renderer.
  static std::unique_ptr<Window> window_;
  static std::unique_ptr<Renderer> renderer_;
  static std::string skipReason_;
  static std::string contentDir_;
};
std::string RendererTest::contentDir_;
std::unique_ptr<Window> RendererTest::window_;
std::unique_ptr<Renderer> RendererTest::renderer_;
std::string RendererTest::skipReason_;

TEST_F(RendererTest, DrawsTheRoadBoxesAndHudText) {
  FrameDescription f = roadScene();
  f.draws.push_back(draw(MeshKind::Box, {-3, 1, 10}, glm::vec3(2), {1, 0, 0, 1}, true));
  f.draws.push_back(draw(MeshKind::Box, {4, 1, 14}, glm::vec3(2), {0.1f, 0.9f, 0.1f, 1}));
  f.draws.push_back(draw(MeshKind::Box, {0, 0.5f, 25}, glm::vec3(1), {0.9f, 0.8f, 0.1f, 1}));
  UiItem panel;
  panel.kind = UiItem::Kind::Rect;
  panel.min = {160, 40};
  panel.max = {560, 120};
  panel.colour = {0, 0, 0, 1};
  // Copies the panel's rectangle, so the text is laid out inside it; being later in the list, it
  // is drawn on top.
  UiItem hp = panel;
  hp.kind = UiItem::Kind::Text;
  hp.text = "HP 100";
  hp.fontPixels = 56;
  hp.bold = true;
  hp.colour = {1, 1, 1, 1};
  f.ui = {panel, hp};

  RenderStats stats;
  const Image img = render(f, &stats);
  ASSERT_EQ(img.w, kWidth);
  ASSERT_EQ(img.h, kHeight);

  // Not blank: sky, road, boxes and text all show up.
  EXPECT_TRUE(near(img.at({360, 300}), {51, 102, 230}, 3)) << "sky above the horizon";
  EXPECT_TRUE(near(img.at(project(f, {-3, 1, 10})), {255, 0, 0}, 3)) << "unlit box keeps its exact colour";
  // Shading changes a lit box's brightness, so the checks ask that green clearly dominates rather
  // than for exact values.
  const glm::ivec4 green = img.at(project(f, {4, 1, 14}));
  EXPECT_GT(green.g, 100);
  EXPECT_GT(green.g, 3 * std::max(green.r, green.b)) << "lit box stays green";
  // A spot on the road away from the three boxes.
  const glm::ivec4 road = img.at(project(f, {6, 0, 8}));
  EXPECT_GT(road.r, 60);
  EXPECT_NEAR(road.r, road.b, 2) << "grey road";

  // Text: white glyphs on the black panel, but not a filled block.
  const int white = img.count({160, 40}, {560, 120}, {255, 255, 255}, 40);
  // The panel covers 400 by 80 = 32000 pixels. Real glyphs cover a fair part of it but less than
  // the background, while a solid block in place of text would reverse that.
  const int black = img.count({160, 40}, {560, 120}, {0, 0, 0}, 40);
  EXPECT_GT(white, 800);
  EXPECT_GT(black, white);
  EXPECT_EQ(img.count({160, 40}, {250, 120}, {255, 255, 255}, 40), 0) << "centred text leaves the margins dark";

  // The road and three boxes. The panel and its text are not counted as instances.
  EXPECT_EQ(stats.instances, 4);
  EXPECT_EQ(stats.drawCalls, 4);  // plane, lit boxes, unlit box, one UI batch
  EXPECT_GT(stats.triangles, 4 * 2);
}

// Guards against a mirrored projection: the sphere at x = 6 must put its pixels in the right half
// and none in the left. The colour appears nowhere else in the scene, so counting it finds the
// sphere alone.
TEST_F(RendererTest, PlusXIsOnTheRightOfTheScreen) {
  FrameDescription f = roadScene();
  f.draws.push_back(draw(MeshKind::Sphere, {6, 1, 12}, glm::vec3(2), {1, 0, 1, 1}, true));
  const Image img = render(f);
  EXPECT_GT(img.count({kWidth / 2, 0}, {kWidth, kHeight}, {255, 0, 255}, 3), 1000);
  EXPECT_EQ(img.count({0, 0}, {kWidth / 2, kHeight}, {255, 0, 255}, 3), 0);
}

TEST_F(RendererTest, LightingFollowsTheLightDirection) {
  FrameDescription f = roadScene();
  // Ambient and light add up to 1, so a white surface facing the light can come close to full
  // brightness without going over.
  f.ambient = glm::vec3(0.2f);
  f.lightColour = glm::vec3(0.8f);
  f.lightDirection = {1, 0, 0};  // travelling towards +x: lights the sphere's -x side
  f.draws.push_back(draw(MeshKind::Sphere, {0, 2, 10}, {4, 4, 4}, {1, 1, 1, 1}));
  const Image img = render(f);
  const glm::vec2 c = project(f, {0, 2, 10});
  // Both samples are 60 pixels from the centre at the same height, and must stay on the sphere if
  // the scene or camera is changed.
  const glm::ivec4 left = img.at(c - glm::vec2(60, 0));
  const glm::ivec4 right = img.at(c + glm::vec2(60, 0));
  EXPECT_GT(left.r, right.r + 30) << "the side facing the light is brighter";
  EXPECT_GT(right.r, 40) << "wrap lighting keeps the far side from going black";
}

TEST_F(RendererTest, ShadowsDarkenTheGroundUnderCasters) {
  FrameDescription f = roadScene();
  DrawItem slab = draw(MeshKind::Box, {0, 1.0f, 12}, {3, 0.2f, 3}, {0.9f, 0.2f, 0.2f, 1});
  f.draws.push_back(slab);
  // This ground point lies beneath the slab yet can be seen. The line from the camera at (0, 8,
  // -12) to it passes y = 1 at z = 9, in front of the slab's near edge at z = 10.5.
  const glm::vec2 under = project(f, {0, 0, 12});
  const int without = render(f).at(under).r;
  // Just the flag changes between the two renders, so a difference at this pixel comes from the
  // shadow.
  f.draws.back().castShadow = true;
  const int with = render(f).at(under).r;
  EXPECT_LT(with, without - 15) << "blob under the slab";
  EXPECT_GT(with, 10) << "soft blob, not a hole";
}

TEST_F(RendererTest, CrowdsDrawInAFewInstancedCalls) {
  FrameDescription f = roadScene();
  const MeshKind meshes[] = {MeshKind::Box, MeshKind::Capsule, MeshKind::Sphere};
  const glm::vec4 colours[] = {{0.3f, 0.6f, 0.3f, 1}, {0.5f, 0.3f, 0.2f, 1}, {0.2f, 0.2f, 0.6f, 1}, {0.8f, 0.7f, 0.6f, 1}};
  for (int z = 0; z < 300; ++z) {
    // 20 columns from x = -9.5 to 9.5 and 15 rows, 1.5 apart, from z = 6 to 27. The nearest rows
    // may stick out at the sides, so some culling is allowed below.
    const glm::vec3 base(float(z % 20) - 9.5f, 0.0f, 6.0f + float(z / 20) * 1.5f);
    for (int limb = 0; limb < 10; ++limb) {
      DrawItem d = draw(meshes[limb % 3], base + glm::vec3(0.1f * float(limb % 3), 0.2f + 0.18f * float(limb), 0),
                        glm::vec3(0.25f, 0.15f, 0.25f), colours[(z + limb) % 4]);
      // One limb per body casts a shadow, giving at most 300 blobs for the crowd.
      d.castShadow = limb == 0;
      f.draws.push_back(d);
    }
  }
  RenderStats stats;
  render(f, &stats);
  EXPECT_LT(stats.drawCalls, 40);
  // That makes 1 + 3 + 1 = 5 calls, with one to spare. A renderer that drew items one by one would
  // need thousands.
  EXPECT_LE(stats.drawCalls, 6) << "road, three limb meshes, shadows";
  // 3000 limbs and the road. Shadows must not be counted here.
  EXPECT_EQ(stats.instances + stats.culled, 3001);
  EXPECT_GT(stats.instances, 2500);
}

TEST_F(RendererTest, MissingFilesDrawPlainAndAreReportedOnce) {
  FrameDescription f = roadScene();
  DrawItem box = draw(MeshKind::Box, {0, 1, 10}, glm::vec3(2), {0, 0, 1, 1}, true);
  box.texture = "Textures/does-not-exist.png";
  // The kind is still set although the item names a file: it is the shape drawn when the file
  // cannot be loaded.
  DrawItem model = draw(MeshKind::Sphere, {-4, 1, 12}, glm::vec3(2), {1, 1, 0, 1}, true);
  model.mesh.file = "Models/does-not-exist.obj";
  f.draws.push_back(box);
  f.draws.push_back(model);
  UiItem splash;
  splash.kind = UiItem::Kind::Image;
  splash.sprite = "UI/does-not-exist.png";
  splash.min = {0, 1100};
  splash.max = {720, 1280};
  splash.colour = {0, 1, 0, 1};
  f.ui = {splash};

  // Earlier tests may already have added misses to the shared list, so just the growth is checked.
  const std::size_t before = renderer_->missingAssets().size();
  // Rendering twice is the point: misses reported per frame would give six new entries instead of
  // three.
  render(f);
  const Image img = render(f);
  EXPECT_TRUE(near(img.at(project(f, {0, 1, 10})), {0, 0, 255}, 3));
  EXPECT_TRUE(near(img.at(project(f, {-4, 1, 12})), {255, 255, 0}, 3)) << "drawn as its fallback kind";
  EXPECT_TRUE(near(img.at({360, 1200}), {0, 255, 0}, 3));
  const auto& missing = renderer_->missingAssets();
  ASSERT_EQ(missing.size(), before + 3);
  // Entries keep the order in which they were found, and the box comes first in the draw list.
  EXPECT_EQ(missing[before], "Textures/does-not-exist.png");
}

// The renderer finds files through the content folder's resolver, like every other loader, and
// says what it refused through the engine's log.
TEST_F(RendererTest, FilesOutsideTheContentFolderAreRefusedAndLogged) {
  const std::string outside = testing::TempDir() + "/renderer_test_outside_" + std::to_string(getpid()) + ".png";
  // The file exists and is a valid image, so a plain box proves a refusal and not a failed load.
  ASSERT_TRUE(writePngRgba(outside, 1, 1, {255, 0, 0, 255}));
  FrameDescription f = roadScene();
  DrawItem box = draw(MeshKind::Box, {0, 1, 10}, glm::vec3(2), {0, 0, 1, 1}, true);
  box.texture = outside;
  DrawItem climber = draw(MeshKind::Box, {-4, 1, 12}, glm::vec3(2), {0, 1, 0, 1}, true);
  // The content folder sits directly in the temporary folder, so one step up leads to the very
  // same file.
  climber.texture = "../" + std::filesystem::path(outside).filename().string();
  f.draws = {box, climber};
  // Set up before render(), since the paths are looked up, and the refusals logged, while drawing.
  LogCapture log;
  const std::size_t before = renderer_->missingAssets().size();
  // The absolute path and the one that steps out are refused for different reasons, so two misses
  // and two different messages are expected.
  const Image img = render(f);
  EXPECT_TRUE(near(img.at(project(f, {0, 1, 10})), {0, 0, 255}, 3)) << "drawn plain, not with the outside file";
  EXPECT_EQ(renderer_->missingAssets().size(), before + 2);
  EXPECT_TRUE(log.contains("absolute"));
  EXPECT_TRUE(log.contains("climbs out"));
}

// A damaged or missing glyph atlas costs the text, with one error, and nothing else.
TEST_F(RendererTest, ADamagedFontAtlasMeansNoTextAndOneError) {
  namespace fs = std::filesystem;
  const std::string fonts = std::string(GATECRASH_CONTENT_DIR) + "/Fonts/";
  std::ifstream in(fonts + "Atlas.png", std::ios::binary);
  // The extra brackets around the first argument keep this from being read as a function
  // declaration.
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cases take away both files, then spoil the metrics, then spoil the image, so each half of
  // the atlas is tested as the broken one.
  struct Case {
    const char* name;
    std::string metrics, image;  // empty: the file is left out
    bool writeMetrics, writeImage;
  } cases[] = {
      {"no atlas", "", "", false, false},
      {"empty metrics", "", png, true, true},
      {"image cut to a tenth", "", png.substr(0, png.size() / 10), false, true},
  };
  for (const Case& c : cases) {
    // The position of the case within the array gives it a folder of its own.
    const std::string dir = testing::TempDir() + "/renderer_test_font_" + std::to_string(getpid()) + "_" +
                            std::to_string(&c - cases);
    fs::remove_all(dir);
    fs::create_directories(dir + "/Fonts");
    // Empty metrics are written as given. When the image is the damaged half, the real metrics are
    // copied beside it, so the image is the one thing wrong.
    if (c.writeMetrics) std::ofstream(dir + "/Fonts/Atlas.json", std::ios::binary) << c.metrics;
    else if (c.writeImage) fs::copy(fonts + "Atlas.json", dir + "/Fonts/Atlas.json");
    if (c.writeImage) std::ofstream(dir + "/Fonts/Atlas.png", std::ios::binary) << c.image;
    RendererConfig files;
    files.contentDir = dir;
    LogCapture log;
    // A separate renderer for each case, on the same GL context, because the shared one has its
    // font loaded from intact files. The log capture comes first so that errors raised during
    // init() are caught.
    Renderer plain(files);
    ASSERT_TRUE(plain.init()) << c.name;
    EXPECT_EQ(plain.textWidth("Level 1", 40.0f), 0.0f) << c.name;
    // Counted after init() and a width request together, so an error repeated by the request would
    // fail here.
    ASSERT_EQ(log.errors().size(), 1u) << c.name;
    EXPECT_NE(log.errors()[0].find("font"), std::string::npos) << c.name << ": " << log.errors()[0];
    FrameDescription f = roadScene();
    UiItem label;
    label.kind = UiItem::Kind::Text;
    label.text = "Level 1";
    label.min = {0, 0};
    label.max = {720, 100};
    f.ui = {label};
    plain.setViewportSize(0, 0);
    plain.renderFrame(f);  // draws, without text
  }
  // The counterpart to the zeros above: with an intact atlas the same call gives a width.
  EXPECT_GT(renderer_->textWidth("Level 1", 40.0f), 0.0f) << "the shipped atlas draws text";
}

TEST_F(RendererTest, PreloadTakesTheMissesBeforeTheFirstFrame) {
  FrameDescription f = roadScene();
  DrawItem box = draw(MeshKind::Box, {0, 1, 10}, glm::vec3(1), {1, 1, 1, 1});
  // Use names here that no other test uses: a miss already known to the shared renderer is not
  // reported again, and the count would not grow.
  box.texture = "Textures/preload-missing.png";
  f.draws.push_back(box);
  UiItem panel;
  panel.kind = UiItem::Kind::Image;
  panel.sprite = "UI/preload-missing.png";
  f.ui = {panel};
  const std::size_t before = renderer_->missingAssets().size();
  // Must find both misses, the mesh texture and the interface image, without drawing. The render
  // that follows uses the same frame and has to add nothing.
  renderer_->preload(f);
  EXPECT_EQ(renderer_->missingAssets().size(), before + 2);
  render(f);
  EXPECT_EQ(renderer_->missingAssets().size(), before + 2) << "nothing new to load while playing";
}

TEST_F(RendererTest, UiBarsImagesAndAlpha) {
  // A 4x4 sprite: top half red, bottom half blue, right column half transparent.
  RgbaImage sprite;
  sprite.width = sprite.height = 4;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool top = y < 2;
      // Rows are appended top first. Alpha is 128 in the last column and 255 elsewhere.
      sprite.pixels.insert(sprite.pixels.end(),
                           {std::uint8_t(top ? 255 : 0), 0, std::uint8_t(top ? 0 : 255), std::uint8_t(x == 3 ? 128 : 255)});
    }
  }
  const std::string path = "renderer_test_sprite.png";
  // Written into the content folder because sprite names are looked up from there, and before the
  // first render that asks for it.
  ASSERT_TRUE(writePngRgba(contentDir_ + "/" + path, sprite.width, sprite.height, sprite.pixels));

  FrameDescription f = roadScene();
  // A white area behind the bar and image gives the blended pixels a known colour to mix with.
  UiItem backdrop;
  backdrop.kind = UiItem::Kind::Rect;
  backdrop.min = {0, 0};
  backdrop.max = {720, 400};
  backdrop.colour = {1, 1, 1, 1};
  UiItem bar = backdrop;
  bar.min = {100, 20};
  bar.max = {300, 60};
  bar.colour = {0, 0.8f, 0, 1};
  // Half of the 200 pixel width is filled, so the colour ends at x = 200. The samples at 150 and
  // 250 lie on either side.
  bar.fill = 0.5f;
  UiItem image = backdrop;
  image.kind = UiItem::Kind::Image;
  image.sprite = path;
  image.min = {400, 100};
  image.max = {600, 300};
  f.ui = {backdrop, bar, image};

  const Image img = render(f);
  EXPECT_TRUE(near(img.at({150, 40}), {0, 204, 0}, 3)) << "filled half of the bar";
  EXPECT_TRUE(near(img.at({250, 40}), {255, 255, 255}, 3)) << "empty half shows what is behind";
  EXPECT_TRUE(near(img.at({450, 130}), {255, 0, 0}, 12)) << "top of the image is its first row";
  EXPECT_TRUE(near(img.at({450, 270}), {0, 0, 255}, 12));
  // The image is 200 pixels wide for 4 columns, so the last one covers x = 550 to 600. Red at
  // alpha 128 over white leaves 255 * 127 / 255 = 127 of the green, while red stays at 255.
  const glm::ivec4 faded = img.at({590, 130});
  EXPECT_NEAR(faded.g, 127, 20) << "half-transparent column blends over white";
  EXPECT_NEAR(faded.r, 255, 12);
}

TEST_F(RendererTest, MeshTexturesReadTheRightWayRound) {
  RgbaImage tex;
  tex.width = tex.height = 2;
  // Rows top to bottom: red green / blue white.
  tex.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const std::string path = "renderer_test_texture.png";
  ASSERT_TRUE(writePngRgba(contentDir_ + "/" + path, 2, 2, tex.pixels));

  FrameDescription f;
  // The quad faces -z, so the camera stands at z = -3 and looks along +z. Seen from there, +x is
  // on the right.
  f.cameraPosition = {0, 0, -3};
  f.cameraRotation = lookRotation({0, 0, 1});
  // White and unlit, so the texture's own colours come through. Scale 2 makes the quad span -1 to
  // 1, which puts the samples at plus and minus 0.5 in the middle of the four texels.
  DrawItem quad = draw(MeshKind::Quad, {0, 0, 0}, glm::vec3(2), {1, 1, 1, 1}, true);
  quad.texture = path;
  f.draws = {quad};
  const Image img = render(f);
  EXPECT_TRUE(near(img.at(project(f, {-0.5f, 0.5f, 0})), {255, 0, 0}, 40)) << "top-left";
  EXPECT_TRUE(near(img.at(project(f, {0.5f, 0.5f, 0})), {0, 255, 0}, 40)) << "top-right";
  EXPECT_TRUE(near(img.at(project(f, {-0.5f, -0.5f, 0})), {0, 0, 255}, 40)) << "bottom-left";

  // Scrolling by half a texture swaps left and right.
  f.draws[0].uvOffset = {0.5f, 0.0f};
  // The top-left sample had u = 0.25; with the offset it reads 0.75, the green texel on the right.
  const Image scrolled = render(f);
  EXPECT_TRUE(near(scrolled.at(project(f, {-0.5f, 0.5f, 0})), {0, 255, 0}, 40));
}

TEST_F(RendererTest, ParticlesAndLabelsFaceTheCamera) {
  FrameDescription f = roadScene();
  ParticleItem spark;
  spark.position = {-4, 2, 10};
  spark.size = 2.0f;
  spark.colour = {1, 0.5f, 0, 1};
  f.particles = {spark};
  LabelItem label;
  label.worldPosition = {4, 2, 10};
  label.text = "+35";
  label.pixelSize = 64;
  label.colour = {1, 1, 0, 1};
  f.labels = {label};
  RenderStats stats;
  const Image img = render(f, &stats);
  // A colour of 0.5 becomes byte 128. The spark is flat, so finding its full colour at its centre
  // means it is turned to the camera.
  EXPECT_TRUE(near(img.at(project(f, spark.position)), {255, 128, 0}, 4));
  // The label is centred on its projected point, so its glyphs are looked for in a box of 140 by
  // 80 pixels around that pixel.
  const glm::ivec2 at(project(f, label.worldPosition));
  EXPECT_GT(img.count(at - glm::ivec2(70, 40), at + glm::ivec2(70, 40), {255, 255, 0}, 30), 300);
  EXPECT_EQ(stats.drawCalls, 3);  // road, particles, label text
}

TEST_F(RendererTest, BlendedItemsShowWhatIsBehind) {
  FrameDescription f = roadScene();
  f.draws.push_back(draw(MeshKind::Box, {0, 1, 14}, glm::vec3(2), {1, 0, 0, 1}, true));
  // Listed before an opaque item on purpose: blending shows what lies behind just when opaque
  // things have been drawn first, whatever the list order.
  f.draws.push_back(draw(MeshKind::Box, {0, 1, 10}, glm::vec3(2), {0, 0, 1, 0.5f}, true));
  f.draws.push_back(draw(MeshKind::Box, {0, 1, 20}, glm::vec3(0.1f), {0, 1, 0, 1}, true));  // after, opaque
  const Image img = render(f);
  // Half blue over red gives 0.5 * 255 = 127.5 in both channels. The line of sight through this
  // point reaches the red box's front face, z = 13, at about y = 0.05, barely above its lower edge
  // at 0, so small changes to the boxes or camera can make it miss.
  const glm::ivec4 mix = img.at(project(f, {0, 1, 10}));
  EXPECT_NEAR(mix.r, 128, 10);
  EXPECT_NEAR(mix.b, 128, 10);
}

TEST_F(RendererTest, ViewportOverrideAndPng) {
  // The override stays on the shared renderer until the next SetUp() removes it. Half of 720 by
  // 1280 keeps the aspect ratio, so the view is framed the same.
  renderer_->setViewportSize(360, 640);
  FrameDescription f = roadScene();
  f.draws.push_back(draw(MeshKind::Box, {0, 1, 10}, glm::vec3(2), {1, 0, 0, 1}, true));
  const Image img = render(f);
  EXPECT_EQ(img.w, 360);
  EXPECT_EQ(img.h, 640);
  // project() has to be told the smaller size, as its defaults are for the full one.
  EXPECT_TRUE(near(img.at(project(f, {0, 1, 10}, 360, 640)), {255, 0, 0}, 3));

  const std::string path = testing::TempDir() + "/renderer_test_frame.png";
  ASSERT_TRUE(renderer_->savePng(path));
  RgbaImage back;
  std::string error;
  ASSERT_TRUE(loadImageRgba(path, back, error)) << error;
  EXPECT_EQ(back.width, 360);
  EXPECT_EQ(back.height, 640);
  // PNG loses nothing, so the saved file must match the read-back byte for byte, with its rows in
  // the same order.
  EXPECT_EQ(back.pixels, img.rgba);
  EXPECT_FALSE(renderer_->savePng("/nonexistent-dir/frame.png"));
}

TEST_F(RendererTest, TextWidthMatchesTheFont) {
  const float w = renderer_->textWidth("PLAY", 40.0f, true);
  EXPECT_GT(w, 60.0f);
  // Width grows in step with the font size, so doubling 40 to 80 doubles the result, give or take
  // half a pixel.
  EXPECT_NEAR(renderer_->textWidth("PLAY", 80.0f, true), 2 * w, 0.5f);
}

TEST_F(RendererTest, WithoutAContextNothingHappens) {
  // Detaches the context from this thread without destroying it, so the shared renderer's objects
  // survive.
  SDL_GL_MakeCurrent(window_->sdlWindow(), nullptr);
  {
    // Lives in an inner block so that it is also destroyed while no context is current.
    Renderer orphan;
    EXPECT_FALSE(orphan.init());
    EXPECT_FALSE(orphan.ready());
    const RenderStats stats = orphan.renderFrame(roadScene());
    EXPECT_EQ(stats.drawCalls, 0);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(orphan.readPixels(rgba, w, h));
  }
  // Has to come before the shared renderer is used again, here and in later tests, as its GL calls
  // need the context to be current.
  ASSERT_TRUE(window_->makeCurrent());
  EXPECT_TRUE(near(render(roadScene()).at({360, 300}), {51, 102, 230}, 3)) << "the shared renderer still works";
}

}  // namespace
}  // namespace engine
