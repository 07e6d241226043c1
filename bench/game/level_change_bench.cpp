// A level change as the player meets it: the retry of a level (the route cleared, rebuilt 0.1 s
// later under the loading overlay, the car placed), through the game as the app runs it, with the
// scene view's CPU work of a windowed frame (the record after each fixed step, the frame's
// description for a 720 x 1280 screen) but not the GL submit. Reports the worst frame of CPU time between the retry and the end of its load sequence
// (median over the retries, and the worst of all), the frames of that stretch, and the heap
// allocations of one retry. GATECRASH_BENCH_FRAMES=1 prints every frame of the last retry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/platform/render_frame.h"
#include "engine/platform/scene_view.h"
#include "game/levels/GamePlayManager.h"
#include "support/allocation_counter.h"

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A headless game on fresh progress in the temporary folder `folder`, with the saved level
// counter at `level` and the scene view's CPU work as a window pays it; nothing run yet.
std::unique_ptr<GameApp> freshGame(const char* folder, int level, std::string& error) {
    auto data = std::filesystem::temp_directory_path() / folder;
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    AppOptions options;
    options.headless = true;
    options.seed = 7;
    options.seconds = 1e6;
    options.dataDir = data.string();
    auto app = std::make_unique<GameApp>(options);
    if (!app->init(error)) return nullptr;
    app->host().addSystem<engine::SceneView>(app->host());
    app->host().store().setInt("ShowLevel", level);
    return app;
}

// The game started at `level`, its route built.
std::unique_ptr<GameApp> startAt(int level, std::string& error) {
    auto app = freshGame("gatecrash-bench-level-change", level, error);
    if (!app) return nullptr;
    const float frame = app->headlessFrameTime();
    for (int i = 0; i < 70 * 20 && !GamePlayManager::_Instance; ++i) app->runOneFrame(frame, nullptr);
    if (!GamePlayManager::_Instance) {
        error = "the play scene did not start";
        return nullptr;
    }
    for (int i = 0; i < 70; ++i) app->runOneFrame(frame, nullptr);
    return app;
}

// One retry: frame times (seconds of CPU) until the load sequence is over (0.2 s after the
// rebuild, plus a few frames for the crowds' first batches), and the allocations made.
struct Retry {
    std::vector<double> frames;
    uint64_t allocations = 0;
};

// One frame as the windowed game runs it, without drawing.
void frame(GameApp& app, engine::FrameDescription& description) {
    app.runOneFrame(app.headlessFrameTime(), nullptr);
    app.host().system<engine::SceneView>()->build(720, 1280, description);
}

// `change` is the end screen's button: TryAgain or NextLevel.
Retry levelChange(GameApp& app, void (GamePlayManager::*change)()) {
    Retry r;
    static engine::FrameDescription description;
    const uint64_t before = allocationCount();
    (GamePlayManager::_Instance.get()->*change)();
    // 0.1 s wait, the rebuild, two 0.1 s waits, then half a second of play under it.
    const int frames = int(0.9f / app.headlessFrameTime()) + 1;
    for (int i = 0; i < frames; ++i) {
        const double t0 = threadSeconds();
        frame(app, description);
        r.frames.push_back(threadSeconds() - t0);
    }
    r.allocations = allocationCount() - before;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_LevelRetry(benchmark::State& state) {
    engine::log::setQuiet(true);
    std::string error;
    auto app = startAt(int(state.range(0)), error);
    if (!app) return state.SkipWithError(error.c_str());
    std::vector<double> worst;
    double worstOfAll = 0, allocations = 0, objects = 0;
    Retry last;
    for (auto _ : state) {
        last = levelChange(*app, &GamePlayManager::TryAgain);
        const double w = *std::max_element(last.frames.begin(), last.frames.end());
        worst.push_back(w);
        worstOfAll = std::max(worstOfAll, w);
        allocations += double(last.allocations);
        objects = double(app->host().objectCount());
    }
    state.counters["worst_frame_ms"] = median(worst) * 1e3;
    state.counters["worst_frame_max_ms"] = worstOfAll * 1e3;
    state.counters["allocations_per_retry"] = allocations / double(state.iterations());
    state.counters["objects"] = objects;
    if (std::getenv("GATECRASH_BENCH_FRAMES"))
        for (size_t i = 0; i < last.frames.size(); ++i) std::printf("frame %zu: %.2f ms\n", i, last.frames[i] * 1e3);
    app.reset();
}

// From level 1 to the last level and round to the first, one change a level: the worst frame of
// all, the level it built, and the most allocations of one change.
void BM_LevelChangeEveryLevel(benchmark::State& state) {
    engine::log::setQuiet(true);
    std::string error;
    auto app = startAt(1, error);
    if (!app) return state.SkipWithError(error.c_str());
    double worst = 0, worstLevel = 0, mostAllocations = 0, changes = 0;
    for (auto _ : state) {
        const int levels = int(GamePlayManager::_Instance->_LevelData.levelInfo.size());
        for (int i = 0; i < levels; ++i) {
            const Retry r = levelChange(*app, &GamePlayManager::NextLevel);
            const double w = *std::max_element(r.frames.begin(), r.frames.end());
            if (w > worst) {
                worst = w;
                worstLevel = GamePlayManager::_Instance->_CurrentLevel;
            }
            mostAllocations = std::max(mostAllocations, double(r.allocations));
            changes += 1;
            if (std::getenv("GATECRASH_BENCH_FRAMES")) {
                std::printf("level %d:", GamePlayManager::_Instance->_CurrentLevel);
                for (size_t f = 0; f < r.frames.size(); ++f)
                    if (r.frames[f] > 2e-3) std::printf(" frame %zu %.2f ms", f, r.frames[f] * 1e3);
                std::printf(", %llu allocations\n", (unsigned long long)r.allocations);
            }
        }
    }
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["worst_level"] = worstLevel;
    state.counters["most_allocations"] = mostAllocations;
    state.counters["changes"] = changes;
    app.reset();
}

// The game's start: from the splash to the first level's route built and the car placed, with
// the worst frame on the way (the splash, the loading screen, the play scene's load and build).
// Frames are counted from the one in which the play scene became current (negative before it):
// worst_frame_at is where the worst frame was; GATECRASH_BENCH_FRAMES=1 prints the last start's
// frames over 2 ms.
void BM_GameStart(benchmark::State& state) {
    engine::log::setQuiet(true);
    double worst = 0;
    int worstAt = 0;
    std::vector<double> frames;
    int playFrame = -1;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        auto app = freshGame("gatecrash-bench-game-start", int(state.range(0)), error);
        if (!app) return state.SkipWithError(error.c_str());
        engine::FrameDescription description;
        state.ResumeTiming();
        frames.clear();
        playFrame = -1;
        // Through the splash and the loading screen, then the route's 0.3 s of load sequence.
        int after = -1;
        for (int i = 0; i < 70 * 20 && after != 0; ++i) {
            const double t0 = threadSeconds();
            frame(*app, description);
            frames.push_back(threadSeconds() - t0);
            if (after < 0 && GamePlayManager::_Instance) {
                after = 40;
                playFrame = i;
            } else if (after > 0) {
                --after;
            }
        }
        const auto w = std::max_element(frames.begin(), frames.end());
        if (*w > worst) {
            worst = *w;
            worstAt = int(w - frames.begin()) - playFrame;
        }
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["worst_frame_at"] = worstAt;
    if (std::getenv("GATECRASH_BENCH_FRAMES")) {
        std::printf("start at level %d:", int(state.range(0)));
        for (size_t f = 0; f < frames.size(); ++f)
            if (frames[f] > 2e-3) std::printf(" frame %d %.2f ms", int(f) - playFrame, frames[f] * 1e3);
        std::printf(" (%zu frames)\n", frames.size());
    }
}

}  // namespace

// The largest level of the catalogue (29), and a small one for comparison.
BENCHMARK(BM_LevelRetry)->Arg(29)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelChangeEveryLevel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameStart)->Arg(29)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
