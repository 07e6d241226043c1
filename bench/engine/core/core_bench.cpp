// Costs of the engine core's hot paths: cloning, ticking components, resuming routines.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/fields.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "support/allocation_counter.h"

using namespace engine;

namespace {

class Ticker : public Component {
    ENGINE_COMPONENT(Ticker, Component)
public:
    float value = 0.f;
    // Serialized along with value, so every cloned component has a node reference to deal with as
    // well as a plain number.
    Ref<Node> _Peer;
    static void describe(TypeBuilder<Self>& t) {
        SERIALIZED(value);
        SERIALIZED(_Peer);
    }
    // The body is a single addition, so the fixed-step timing is almost all the engine's own cost
    // of reaching each component.
    void fixedUpdate() override { value += 1.f; }
};

class Waiter : public Component {
    ENGINE_COMPONENT(Waiter, Component)
public:
    int resumes = 0;
    Routine loop() {
        // One token, kept in the coroutine's frame, serves every wait, so the loop builds no new
        // awaiter per resume.
        NextFrame token;
        for (;;) {
            co_await token;
            ++resumes;
        }
    }
};

HostOptions options() {
    auto dir = std::filesystem::temp_directory_path() / "gatecrash-bench";
    std::filesystem::create_directories(dir);
    return {dir.string(), dir.string()};
}

void BM_Clone200NodeTemplate(benchmark::State& state) {
    registerComponent<Ticker>();
    Host host(options());
    // A root with 199 descendants in a few levels, each with a component referring to its parent.
    SceneObject* root = host.createObject("Root");
    std::vector<SceneObject*> all{root};
    for (int i = 1; i < 200; ++i) {
        // Gives each node up to four children: 1 to 4 hang under the root, 5 to 20 under those,
        // and node 199 under node 49, four levels below the root.
        SceneObject* parent = all[size_t(i - 1) / 4];
        SceneObject* o = host.createObject("N" + std::to_string(i), &parent->node());
        o->addComponent<Ticker>()->_Peer = Ref<Node>(&parent->node());
        all.push_back(o);
    }
    for (auto _ : state) {
        SceneObject* copy = host.clone(*root, {0, 0, 0}, kIdentityRotation);
        benchmark::DoNotOptimize(copy);
        // Removal stays off the clock, and it happens in every iteration so that copies do not
        // pile up and slow later clones.
        state.PauseTiming();
        host.destroyImmediate(copy);
        host.runFrame(0.f);  // frees it
        state.ResumeTiming();
    }
    state.counters["nodes"] = 200;
}
BENCHMARK(BM_Clone200NodeTemplate)->Unit(benchmark::kMicrosecond);

void BM_FixedStep10000Components(benchmark::State& state) {
    registerComponent<Ticker>();
    Host host(options());
    for (int i = 0; i < 10000; ++i) host.createObject("T")->addComponent<Ticker>();
    // One untimed step first, so that work done only on the components' first step stays out of
    // the figures.
    host.runFixedSteps(1);
    for (auto _ : state) host.runFixedSteps(1);
    state.counters["components"] = 10000;
}
BENCHMARK(BM_FixedStep10000Components)->Unit(benchmark::kMicrosecond);

void BM_Resume1000Routines(benchmark::State& state) {
    registerComponent<Waiter>();
    Host host(options());
    std::vector<Waiter*> waiters;
    for (int i = 0; i < 1000; ++i) {
        auto* w = host.createObject("W")->addComponent<Waiter>();
        w->startRoutine(w->loop());
        waiters.push_back(w);
    }
    for (int i = 0; i < 3; ++i) host.runFrame(0.f);  // warm up the wait lists
    // Read after the warm-up frames, so that creating the objects and first filling the lists do
    // not count as resume cost.
    uint64_t allocationsBefore = allocationCount();
    uint64_t frames = 0;
    for (auto _ : state) {
        host.runFrame(0.f);
        ++frames;
    }
    // Each frame resumes all 1000 routines once: 500 allocations over 10 frames would give 0.05.
    double perResume = double(allocationCount() - allocationsBefore) / double(frames * 1000);
    state.counters["allocations_per_resume"] = perResume;
    state.counters["routines"] = 1000;
}
BENCHMARK(BM_Resume1000Routines)->Unit(benchmark::kMicrosecond);

}  // namespace
