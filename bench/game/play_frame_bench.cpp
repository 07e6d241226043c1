// Cost of one frame of the play scene on the CPU: turning the scene into the renderer's frame
// (SceneView) and submitting it (Renderer), with the whole route of a level and 300 zombie-like
// models of ten limbs each. Renders offscreen (SDL_VIDEODRIVER=offscreen) on whatever GL ES 3
// driver is there; on Mesa's software renderer the submit time includes its vertex work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "apps/gatecrash/game_app.h"
#include "engine/core/host.h"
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
        auto data = std::filesystem::temp_directory_path() / "gatecrash-bench-frame";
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

    // 300 models along the road, each a body with nine more limbs, in three meshes and four colours.
    void addCrowd() {
        const char* meshes[] = {"Capsule", "Box", "Sphere"};
        const Colour colours[] = {{0.4f, 0.6f, 0.3f, 1}, {0.5f, 0.4f, 0.3f, 1}, {0.3f, 0.3f, 0.5f, 1}, {0.6f, 0.2f, 0.2f, 1}};
        for (int z = 0; z < 300; ++z) {
            SceneObject* root = host->createObject("Zombie");
            root->node().setPosition({float(z % 10) * 2.f - 9.f, 1.f, 40.f + float(z / 10) * 6.f});
            auto* body = root->addComponent<MeshRenderer>();
            body->setMesh("Capsule");
            body->ownMaterial().colour = colours[z % 4];
            for (int limb = 0; limb < 9; ++limb) {
                SceneObject* l = host->createObject("Limb", &root->node());
                l->node().setLocalPosition({float(limb % 3) * 0.4f - 0.4f, float(limb / 3) * 0.5f, 0.f});
                l->node().setLocalScale(Vec3(0.3f));
                auto* r = l->addComponent<MeshRenderer>();
                r->setMesh(meshes[limb % 3]);
                r->ownMaterial().colour = colours[(z + limb) % 4];
            }
        }
        host->runFrame(1.f / 70.f);
    }
};

PlayScene& scene() {
    static PlayScene s;
    return s;
}

void BM_PlayFrameBuild(benchmark::State& state) {
    PlayScene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL ES 3 context or the play scene did not load");
    size_t draws = 0;
    for (auto _ : state) {
        FrameDescription f = s.view->build(720, 1280);
        draws = f.draws.size();
        benchmark::DoNotOptimize(f);
    }
    state.counters["draw_items"] = double(draws);
}
BENCHMARK(BM_PlayFrameBuild)->Unit(benchmark::kMillisecond);

void BM_PlayFrameBuildAndSubmit(benchmark::State& state) {
    PlayScene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL ES 3 context or the play scene did not load");
    RenderStats stats;
    size_t draws = 0;
    for (auto _ : state) {
        FrameDescription f = s.view->build(720, 1280);
        draws = f.draws.size();
        stats = s.renderer->renderFrame(f);
        s.window.present();
    }
    state.counters["draw_items"] = double(draws);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
}
BENCHMARK(BM_PlayFrameBuildAndSubmit)->Unit(benchmark::kMillisecond);

}  // namespace
