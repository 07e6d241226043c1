// A stretch of autoplay through the headless game as the app runs it (seed 3, fresh saved
// progress): fixed steps per second of wall time, and heap allocations per fixed step, over the
// whole run and over its steady frames (see steady() below: no level change, no zombie arriving
// or thrown, no projectile). GATECRASH_BENCH_ALLOCATIONS=1 prints where the allocations of the
// steady frames were made (the most frequent call stacks).
#include <benchmark/benchmark.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "support/bench_folder.h"
#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "game/weapons/GrenateBulletController.h"
#include "game/zombies/ZombieController.h"
#include "support/allocation_counter.h"

namespace {

// Call stacks of the allocations of the current frame, in storage reserved up front.
struct FrameStacks {
    static constexpr int kDepth = 16;
    struct Stack {
        void* at[kDepth];
        int depth;
    };
    std::vector<Stack> stacks;
    size_t used = 0;
    std::map<std::vector<void*>, int> steady;  // over the steady frames of the run
};
FrameStacks* g_stacks = nullptr;

void recordStack() {
    FrameStacks& s = *g_stacks;
    if (s.used == s.stacks.size()) return;
    FrameStacks::Stack& st = s.stacks[s.used++];
    st.depth = backtrace(st.at, FrameStacks::kDepth);
}

void keepStacks() {
    for (size_t i = 0; i < g_stacks->used; ++i) {
        const auto& st = g_stacks->stacks[i];
        ++g_stacks->steady[std::vector<void*>(st.at + 2, st.at + st.depth)];  // without the counter's frames
    }
}

void printStacks() {
    std::vector<std::pair<int, const std::vector<void*>*>> order;
    for (auto& [stack, count] : g_stacks->steady) order.push_back({count, &stack});
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < order.size() && i < 25; ++i) {
        std::printf("---- %d allocations in steady frames\n", order[i].first);
        const auto& stack = *order[i].second;
        char** names = backtrace_symbols(stack.data(), int(stack.size()));
        for (size_t k = 0; k < stack.size(); ++k) std::printf("    %s\n", names[k]);
        std::free(names);
    }
}

// A frame of steady play: in the play scene, nothing cloned or destroyed, nothing loaded ahead
// (the next level's road), no body made in the physics (a zombie's limbs switching between
// ragdoll and idle), no ragdoll and no projectile about.
bool steady(engine::Host& host, size_t objectsBefore, uint64_t rebuildsBefore, bool preparingBefore) {
    if (host.activeScene().name() != "2.GamePlayScene" || host.objectCount() != objectsBefore) return false;
    if (preparingBefore || host.resources().preparing()) return false;
    if (host.system<engine::PhysicsSystem>()->counts().rebuilds != rebuildsBefore) return false;
    if (host.findFirst<GrenateBulletController>()) return false;
    for (ZombieController* z : host.findAll<ZombieController>())
        if (z->OnDead()) return false;
    return true;
}

void BM_AutoplayRun(benchmark::State& state) {
    engine::log::setQuiet(true);
    const double seconds = double(state.range(0));
    double steps = 0, steadySteps = 0, allocations = 0, steadyAllocations = 0, frames = 0, quietFrames = 0;
    std::unique_ptr<GameApp> app;  // outlives the timed loop, so its teardown is not timed
    FrameStacks stacks;
    if (std::getenv("GATECRASH_BENCH_ALLOCATIONS")) {
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder now, not inside the hook
        stacks.stacks.resize(1 << 16);
        g_stacks = &stacks;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto data = benchFolder("gatecrash-bench-autoplay");
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        AppOptions options;
        options.headless = options.autoplay = true;
        options.seed = 3;
        options.seconds = seconds;
        options.dataDir = data.string();
        app = std::make_unique<GameApp>(options);
        std::string error;
        if (!app->init(error)) return state.SkipWithError(error.c_str());
        engine::Host& host = app->host();
        const float frameTime = app->headlessFrameTime();
        state.ResumeTiming();
        bool more = true;
        while (more) {
            const double fixedBefore = host.time().fixedTime();
            const size_t objectsBefore = host.objectCount();
            const uint64_t rebuildsBefore = host.system<engine::PhysicsSystem>()->counts().rebuilds;
            const bool preparingBefore = host.resources().preparing();
            const uint64_t allocationsBefore = allocationCount();
            if (g_stacks) {
                g_stacks->used = 0;
                setAllocationHook(recordStack);
            }
            more = app->runOneFrame(frameTime, nullptr);
            setAllocationHook(nullptr);
            const double made = double(allocationCount() - allocationsBefore);
            const double ran = (host.time().fixedTime() - fixedBefore) / double(host.time().fixedDeltaTime());
            const double frameSteps = double(int(ran + 0.5));
            steps += frameSteps;
            allocations += made;
            frames += 1;
            quietFrames += made == 0 ? 1 : 0;
            state.PauseTiming();
            if (steady(host, objectsBefore, rebuildsBefore, preparingBefore)) {
                steadySteps += frameSteps;
                steadyAllocations += made;
                if (g_stacks) keepStacks();
            }
            state.ResumeTiming();
        }
    }
    if (g_stacks) {
        printStacks();
        g_stacks = nullptr;
    }
    state.counters["steps_per_second"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["allocations_per_step"] = steps > 0 ? allocations / steps : 0;
    state.counters["steady_allocations_per_step"] = steadySteps > 0 ? steadyAllocations / steadySteps : 0;
    state.counters["steady_share"] = steps > 0 ? steadySteps / steps : 0;
    state.counters["frames_without_allocation"] = frames > 0 ? quietFrames / frames : 0;
}

}  // namespace

// One minute of play, and the two minutes of the project's reference trace.
BENCHMARK(BM_AutoplayRun)->Arg(60)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);
