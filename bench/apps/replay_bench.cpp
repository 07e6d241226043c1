// Cost of replaying a recorded run: 20 s of frames from the start scene into the play scene, with
// no keys or with the mute key pressed on every frame. A key press must cost no more than a frame
// (a store write per press once made the second run a hundred times slower).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "support/bench_folder.h"
#include "apps/gatecrash/game_app.h"
#include "apps/gatecrash/replay.h"
#include "engine/log/log.h"

namespace {

std::string recordingWithKeys(int keys) {
    Recording r;
    r.seed = 3;
    r.startScene = "0.StartScene";
    for (int i = 0; i < 70 * 20; ++i) {
        RecordedFrame f;
        f.dt = 1.f / 70.f;
        f.keys = keys;
        r.frames.push_back(f);
    }
    const auto folder = benchFolder("gatecrash-bench-replay");
    std::filesystem::create_directories(folder);
    const std::string file = (folder / ("replay-" + std::to_string(keys) + ".rec")).string();
    std::string error;
    if (!saveRecording(file, r, error)) return "";
    return file;
}

void BM_ReplayTwentySeconds(benchmark::State& state) {
    engine::log::setQuiet(true);
    const std::string file = recordingWithKeys(int(state.range(0)));
    if (file.empty()) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    for (auto _ : state) {
        AppOptions o;
        o.headless = true;
        o.replayFile = file;
        GameApp app(o);
        std::string error;
        if (!app.init(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        app.runHeadless();
    }
    std::filesystem::remove(file);
}
// 0: no keys; 4: the mute key on every frame.
BENCHMARK(BM_ReplayTwentySeconds)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
