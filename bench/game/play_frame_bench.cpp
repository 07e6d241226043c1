// Cost of one frame of the play scene on the CPU: turning the scene into the renderer's frame
// (SceneView) and submitting it (Renderer), with the whole route of a level and 300 zombies of
// the project's template. Renders offscreen (SDL_VIDEODRIVER=offscreen) on whatever GL ES 3
// driver is there; on Mesa's software renderer the submit time includes its vertex work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "support/bench_folder.h"
#include "apps/gatecrash/game_app.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/media.h"
#include "engine/platform/renderer.h"
#include "engine/platform/scene_view.h"
#include "engine/platform/window.h"

using namespace engine;

namespace {

struct PlayScene {
    Window window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Host> host;
    SceneView* view = nullptr;
    bool ok = false;

    PlayScene() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        log::setQuiet(true);
        if (!window.open()) return;
        renderer = std::make_unique<Renderer>();
        if (!renderer->init()) return;
        registerAllComponents();
        auto data = benchFolder("gatecrash-bench-frame");
        std::filesystem::create_directories(data);
        host = std::make_unique<Host>(HostOptions{"", data.string()});
        installSystems(*host);
        view = &host->addSystem<SceneView>(*host);
        if (!host->loadScene("0.StartScene")) return;
        // Through the splash and the loading screen into the play scene with its route and car.
        for (int i = 0; i < 70 * 12 && host->activeScene().name() != "2.GamePlayScene"; ++i) host->runFrame(1.f / 70.f);
        for (int i = 0; i < 70; ++i) host->runFrame(1.f / 70.f);
        addCrowd();
        ok = host->activeScene().name() == "2.GamePlayScene";
    }

    // 300 zombies of the project's template standing along the road ahead of the car, each a
    // body with ten limbs, animated.
    void addCrowd() {
        for (int z = 0; z < 300; ++z) {
            const Vec3 at(float(z % 10) * 2.f - 9.f, 0.f, 40.f + float(z / 10) * 6.f);
            host->instantiate("Zombies/Zombie", at, kIdentityRotation);
        }
        for (int i = 0; i < 70; ++i) host->runFrame(1.f / 70.f);
    }
};

PlayScene& scene() {
    static PlayScene s;
    return s;
}

void BM_PlayFrameBuild(benchmark::State& state) {
    PlayScene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL ES 3 context or the play scene did not load");
    FrameDescription f;  // as the windowed loop does: one description refilled every frame
    for (auto _ : state) {
        s.view->build(720, 1280, f);
        benchmark::DoNotOptimize(f);
    }
    const size_t draws = f.draws.size();
    state.counters["draw_items"] = double(draws);
}
BENCHMARK(BM_PlayFrameBuild)->Unit(benchmark::kMillisecond);

// What the scene view adds to every fixed step of the windowed game: recording the placement of
// every drawn node for drawing between steps (here nothing moves between the calls: the cost of
// walking the scene and of the nodes at rest, most of the road).
void BM_PlayFixedStepRecord(benchmark::State& state) {
    PlayScene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL ES 3 context or the play scene did not load");
    for (auto _ : state) s.view->fixedStep();
}
BENCHMARK(BM_PlayFixedStepRecord)->Unit(benchmark::kMicrosecond);

void BM_PlayFrameBuildAndSubmit(benchmark::State& state) {
    PlayScene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL ES 3 context or the play scene did not load");
    RenderStats stats;
    FrameDescription f;
    for (auto _ : state) {
        s.view->build(720, 1280, f);
        stats = s.renderer->renderFrame(f);
        s.window.present();
    }
    const size_t draws = f.draws.size();
    state.counters["draw_items"] = double(draws);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
}
BENCHMARK(BM_PlayFrameBuildAndSubmit)->Unit(benchmark::kMillisecond);

}  // namespace
