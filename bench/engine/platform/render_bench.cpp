// CPU cost of one game frame in the renderer: grouping 300 ten-limb zombies
// and a road of boxes into instanced calls, laying out the HUD, and submitting
// it all to GL ES offscreen.
#include "engine/core/maths.h"
#include "engine/platform/font_atlas.h"
#include "engine/platform/instance_batcher.h"
#include "engine/platform/renderer.h"
#include "engine/platform/ui_batcher.h"
#include "engine/platform/window.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <memory>

namespace engine {
namespace {

DrawItem part(MeshKind kind, glm::vec3 at, glm::vec3 scale, glm::vec4 colour) {
  DrawItem d;
  d.mesh.kind = kind;
  // The scale applies first and the translation after it, so the position is not stretched: a road
  // box at z = 5 with length 5 stays centred on 5, not 25.
  d.model = glm::scale(glm::translate(glm::mat4(1), at), scale);
  d.colour = colour;
  return d;
}

UiItem uiItem(UiItem::Kind kind, glm::vec2 min, glm::vec2 max, glm::vec4 colour, std::string text = {}) {
  UiItem u;
  u.kind = kind;
  u.min = min;
  u.max = max;
  u.colour = colour;
  u.text = std::move(text);
  return u;
}

// The busiest frame the game expects: a full crowd ahead of the car on the road.
FrameDescription busyFrame() {
  FrameDescription f;
  f.cameraPosition = {0, 8, -12};
  f.cameraRotation = lookRotation(glm::vec3(0, 0, 12) - f.cameraPosition);
  // The centres lie 5 apart and each box is scaled to 5 along z, so neighbours meet without a gap,
  // the last one centred on z = 195.
  for (int b = 0; b < 40; ++b) {
    f.draws.push_back(part(MeshKind::Box, {0, -0.5f, float(b) * 5.0f}, {20, 1, 5}, {0.45f, 0.45f, 0.5f, 1}));
  }
  const MeshKind limbs[] = {MeshKind::Capsule, MeshKind::Box, MeshKind::Sphere};
  const glm::vec4 skins[] = {{0.4f, 0.6f, 0.3f, 1}, {0.5f, 0.3f, 0.2f, 1}, {0.2f, 0.2f, 0.6f, 1}, {0.8f, 0.7f, 0.6f, 1}};
  for (int z = 0; z < 300; ++z) {
    // Rows of 20, one unit apart across the road and 1.5 along it: zombie 45 is column 5 of row 2,
    // so it stands at x = -4.5, z = 11. The 15 rows reach z = 29.
    const glm::vec3 base(float(z % 20) - 9.5f, 0.0f, 8.0f + float(z / 20) * 1.5f);
    for (int limb = 0; limb < 10; ++limb) {
      // Mesh kinds repeat every three limbs and colours every four, shifted by the zombie's
      // number, so consecutive draws differ in both and the batcher has to gather equal meshes
      // from all over the list.
      DrawItem d = part(limbs[limb % 3], base + glm::vec3(0.1f * float(limb % 3), 0.2f + 0.18f * float(limb), 0),
                        {0.25f, 0.15f, 0.25f}, skins[(z + limb) % 4]);
      // One shadow caster per zombie, 300 among the 3000 limbs.
      d.castShadow = limb == 0;
      f.draws.push_back(d);
    }
  }
  LabelItem gate;
  gate.worldPosition = {-5, 3, 30};
  gate.text = "+35";
  // Both entries are copies, so the edits below change the second label and leave the first at x =
  // -5 with its own text.
  f.labels = {gate, gate};
  f.labels[1].worldPosition.x = 5;
  f.labels[1].text = "x2";
  f.ui.push_back(uiItem(UiItem::Kind::Rect, {20, 20}, {700, 60}, {0, 0, 0, 0.5f}));
  f.ui.push_back(uiItem(UiItem::Kind::Rect, {24, 24}, {696, 56}, {0.9f, 0.2f, 0.2f, 1}));
  // Applies to the item pushed last, the inner bar set 4 pixels inside its backing, so it has to
  // come before the next push.
  f.ui.back().fill = 0.7f;
  f.ui.push_back(uiItem(UiItem::Kind::Text, {20, 70}, {700, 130}, {1, 1, 1, 1}, "HP 250"));
  f.ui.push_back(uiItem(UiItem::Kind::Text, {20, 130}, {700, 180}, {1, 1, 1, 1}, "LEVEL 12"));
  return f;
}

// Stands in for real assets so that grouping runs without GL: the slot is the mesh kind itself,
// and each texture name gets the same slot, so textures never split a group here.
class BenchSlots : public AssetSlots {
 public:
  std::uint32_t meshSlot(const MeshRef& ref) override { return std::uint32_t(ref.kind); }
  MeshBounds meshBounds(std::uint32_t) const override { return {}; }
  std::uint32_t textureSlot(const std::string&) override { return 1; }
};

class BenchSprites : public UiSprites {
 public:
  std::uint32_t spriteSlot(const std::string&) override { return 1; }
};

void BM_GroupInstances(benchmark::State& state) {
  const FrameDescription frame = busyFrame();
  BenchSlots slots;
  // Kept across iterations, so storage it holds on to is reused as it would be from frame to
  // frame.
  InstanceBatcher batcher;
  for (auto _ : state) {
    batcher.build(frame, 720.0f / 1280.0f, slots);
    benchmark::DoNotOptimize(batcher.instances().data());
  }
  state.counters["groups"] = double(batcher.groups().size());
  state.counters["instances"] = double(batcher.instances().size());
  // Counts the 3040 draw items of the frame (40 road boxes and 3000 limbs) per iteration, which
  // makes the reported rate draw items per second.
  state.SetItemsProcessed(state.iterations() * std::int64_t(frame.draws.size()));
}
BENCHMARK(BM_GroupInstances);

void BM_LayOutHud(benchmark::State& state) {
  static FontAtlas font;
  // Static because the library may call this function several times while it settles on an
  // iteration count; the atlas is loaded once, and a failed load is remembered too.
  static const bool built = font.load(std::string(GATECRASH_CONTENT_DIR) + "/Fonts/Atlas.json",
                                      std::string(GATECRASH_CONTENT_DIR) + "/Fonts/Atlas.png");
  if (!built) {
    state.SkipWithError("font missing");
    return;
  }
  const FrameDescription frame = busyFrame();
  BenchSprites sprites;
  UiBatcher ui;
  for (auto _ : state) {
    ui.build(frame, 720, 1280, font, sprites);
    benchmark::DoNotOptimize(ui.vertices().data());
  }
  // Four vertices make one quad.
  state.counters["quads"] = double(ui.vertices().size() / 4);
}
BENCHMARK(BM_LayOutHud);

// One offscreen window and renderer for every GL benchmark in the run.
struct Offscreen {
  Window window;
  std::unique_ptr<Renderer> renderer;
  bool ok = false;

  Offscreen() {
    // Has to be set before the window opens; the final 0 keeps a driver already chosen in the
    // environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig config;
    config.vsync = false;
    // On failure ok stays false and renderer stays null, so callers must check ok before using the
    // renderer.
    if (!window.open(config)) return;
    renderer = std::make_unique<Renderer>();
    ok = renderer->init();
  }
  // Drops the renderer while the window is still open, since members are destroyed only after this
  // body.
  ~Offscreen() { renderer.reset(); }
};

Offscreen& offscreen() {
  // Built on the first call, so a run limited to the benchmarks without GL opens no window.
  static Offscreen instance;
  return instance;
}

void reportStats(benchmark::State& state, const RenderStats& stats) {
  state.counters["drawCalls"] = stats.drawCalls;
  state.counters["instances"] = stats.instances;
  state.counters["triangles"] = stats.triangles;
}

// CPU side only: the GPU (llvmpipe here) finishes outside the timed part.
void BM_SubmitFrame(benchmark::State& state) {
  Offscreen& gl = offscreen();
  if (!gl.ok) {
    state.SkipWithError("no GL ES 3 context");
    return;
  }
  const FrameDescription frame = busyFrame();
  RenderStats stats;
  for (auto _ : state) {
    stats = gl.renderer->renderFrame(frame);
    // Waiting for the GPU here, off the clock, empties the queue, so that the next submission is
    // not held up by this frame's drawing.
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  // These are the last frame's figures, not a sum; each iteration draws the same description.
  reportStats(state, stats);
}
BENCHMARK(BM_SubmitFrame)->Unit(benchmark::kMillisecond);

// Submit plus the software rasteriser's work, for comparing shader or mesh
// changes on machines without a GPU.
void BM_SubmitAndFinishFrame(benchmark::State& state) {
  Offscreen& gl = offscreen();
  if (!gl.ok) {
    state.SkipWithError("no GL ES 3 context");
    return;
  }
  const FrameDescription frame = busyFrame();
  RenderStats stats;
  for (auto _ : state) {
    stats = gl.renderer->renderFrame(frame);
    // Inside the timed part here, so an iteration ends only when the drawing is done.
    glFinish();
  }
  reportStats(state, stats);
}
// Wall time, because a software rasteriser can work on threads of its own, which this thread's CPU
// time would miss.
BENCHMARK(BM_SubmitAndFinishFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace engine
