// A level change as the player meets it: the retry of a level (the route cleared, rebuilt 0.1 s
// later under the loading overlay, the car placed), through the game as the app runs it, with the
// scene view's CPU work of a windowed frame (the record after each fixed step, the frame's
// description for a 720 x 1280 screen) but not the GL submit. Reports the worst frame of CPU time between the retry and the end of its load sequence
// (median over the retries, and the worst of all), the frames of that stretch, and the heap
// allocations of one retry. GATECRASH_BENCH_FRAMES=1 prints every frame of the last retry.
// Under callgrind (--collect-atstart=no), GATECRASH_BENCH_PROFILE_FRAME=N collects frame N of
// every change only, so that the profile shows what that frame of a level change costs.
// GATECRASH_BENCH_ALLOCATIONS=1 prints where the allocations of the retries were made (the most
// frequent call stacks; `addr2line -f -C -i -e build/bench/bench_game OFFSET` names the frames
// shown as offsets).
#include <benchmark/benchmark.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "support/bench_folder.h"
#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/platform/render_frame.h"
#include "engine/platform/scene_view.h"
#include "game/levels/GamePlayManager.h"
#include "support/allocation_counter.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

// Call stacks of allocations, counted while recording (the hook's own allocations are not seen).
std::map<std::vector<void*>, int>* g_allocationStacks = nullptr;

void recordStack() {
    void* at[14];
    const int depth = backtrace(at, 14);
    ++(*g_allocationStacks)[std::vector<void*>(at + 2, at + depth)];  // without the counter's frames
}

void printStacks(const std::map<std::vector<void*>, int>& stacks, int retries) {
    std::vector<std::pair<int, const std::vector<void*>*>> order;
    for (auto& [stack, count] : stacks) order.push_back({count, &stack});
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < order.size() && i < 30; ++i) {
        std::printf("---- %.1f allocations per retry\n", double(order[i].first) / retries);
        char** names = backtrace_symbols(order[i].second->data(), int(order[i].second->size()));
        for (size_t k = 0; k < order[i].second->size(); ++k) std::printf("    %s\n", names[k]);
        std::free(names);
    }
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A headless game on fresh progress in the temporary folder `folder`, with the saved level
// counter at `level` and the scene view's CPU work as a window pays it; nothing run yet.
std::unique_ptr<GameApp> freshGame(const char* folder, int level, std::string& error) {
    auto data = benchFolder(folder);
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

// The game started at `level`, its route built and the next level's templates loaded (as they
// are once the player has been on the road for a while).
std::unique_ptr<GameApp> startAt(int level, std::string& error) {
    auto app = freshGame("gatecrash-bench-level-change", level, error);
    if (!app) return nullptr;
    const float frame = app->headlessFrameTime();
    for (int i = 0; i < 70 * 20 && !GamePlayManager::_Instance; ++i) app->runOneFrame(frame, nullptr);
    if (!GamePlayManager::_Instance) {
        error = "the play scene did not start";
        return nullptr;
    }
    for (int i = 0; i < 2 * 70; ++i) app->runOneFrame(frame, nullptr);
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
    static const int profiled = std::getenv("GATECRASH_BENCH_PROFILE_FRAME") ? std::atoi(std::getenv("GATECRASH_BENCH_PROFILE_FRAME")) : -1;
    for (int i = 0; i < frames; ++i) {
        if (i == profiled) CALLGRIND_TOGGLE_COLLECT;
        const double t0 = threadSeconds();
        frame(app, description);
        r.frames.push_back(threadSeconds() - t0);
        if (i == profiled) CALLGRIND_TOGGLE_COLLECT;
    }
    r.allocations = allocationCount() - before;
    return r;
}

// The player's first second on the new road, waiting to touch: the game loads the next level's
// templates in it. Its worst frame.
double waitForTouch(GameApp& app) {
    static engine::FrameDescription description;
    double worst = 0;
    const int frames = int(1.5f / app.headlessFrameTime());
    for (int i = 0; i < frames; ++i) {
        const double t0 = threadSeconds();
        frame(app, description);
        worst = std::max(worst, threadSeconds() - t0);
    }
    return worst;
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
    std::map<std::vector<void*>, int> stacks;
    if (std::getenv("GATECRASH_BENCH_ALLOCATIONS")) {
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder now, not inside the hook
        g_allocationStacks = &stacks;
    }
    for (auto _ : state) {
        if (g_allocationStacks) setAllocationHook(recordStack);
        last = levelChange(*app, &GamePlayManager::TryAgain);
        setAllocationHook(nullptr);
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
    if (g_allocationStacks) {
        printStacks(stacks, int(state.iterations()));
        g_allocationStacks = nullptr;
    }
    app.reset();
}

// From level 1 to the last level and round to the first, one change a level, each followed by
// the wait for the first touch (in which the next level's templates are loaded): the worst frame
// of all changes, the level it built, the most allocations of one change, and the worst frame
// of the waits.
void BM_LevelChangeEveryLevel(benchmark::State& state) {
    engine::log::setQuiet(true);
    std::string error;
    auto app = startAt(1, error);
    if (!app) return state.SkipWithError(error.c_str());
    double worst = 0, worstLevel = 0, mostAllocations = 0, changes = 0, worstWait = 0, worstWaitLevel = 0;
    for (auto _ : state) {
        const int levels = int(GamePlayManager::_Instance->_LevelData.levelInfo.size());
        for (int i = 0; i < levels; ++i) {
            const Retry r = levelChange(*app, &GamePlayManager::NextLevel);
            const double wait = waitForTouch(*app);
            if (wait > worstWait) {
                worstWait = wait;
                worstWaitLevel = GamePlayManager::_Instance->_CurrentLevel;
            }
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
                std::printf(", %llu allocations; waiting for the touch %.2f ms\n", (unsigned long long)r.allocations, wait * 1e3);
            }
        }
    }
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["worst_level"] = worstLevel;
    state.counters["most_allocations"] = mostAllocations;
    state.counters["changes"] = changes;
    state.counters["worst_wait_frame_ms"] = worstWait * 1e3;
    state.counters["worst_wait_level"] = worstWaitLevel;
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

// The largest authored level (29), the largest generated one (84), and a small one for comparison.
BENCHMARK(BM_LevelRetry)->Arg(29)->Arg(84)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelChangeEveryLevel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameStart)->Arg(29)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
