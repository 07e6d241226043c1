#pragma once
// The game application: the host with every system and registration, one frame function that
// both the native loop and a browser's animation-frame callback can drive, the headless run,
// autoplay, recording and replay, and the trace.
#include <functional>
#include <memory>
#include <string>

#include "apps/gatecrash/casual_bot.h"
#include "apps/gatecrash/options.h"
#include "apps/gatecrash/replay.h"
#include "apps/gatecrash/trace.h"
#include "engine/host/host.h"

namespace engine {
struct PointerState;
}

class GameApp {
public:
    explicit GameApp(AppOptions options);
    ~GameApp();

    // Builds the host and loads the start scene. Returns false with a message on failure.
    bool init(std::string& error);
    // One frame of `realSeconds`: input (replay, bot, or `live` from the window), the host's frame,
    // then trace and recording. Never blocks. Returns false once the run is over.
    bool runOneFrame(float realSeconds, const engine::PointerState* live);
    // Frames as fast as the machine allows, each the target frame time of the game.
    int runHeadless();
    // Saves the recording if one was asked for; returns false (logged) on failure.
    bool finish();

    engine::Host& host() { return *host_; }
    // Runs before each frame of the host, after the input is set (tests and tools script the
    // game through it, for example to open the pause menu for a picture).
    std::function<void(engine::Host&)> beforeFrame;
    TraceWriter& trace() { return trace_; }
    const AppOptions& options() const { return options_; }
    // The frame time the headless loop and the recording use: 1 / target frame rate.
    float headlessFrameTime() const;

private:
    void applyInput(const engine::PointerState* live);
    AppOptions options_;
    std::unique_ptr<engine::Host> host_;
    TraceWriter trace_;
    Recording recording_;
    Recording replay_;
    size_t replayIndex_ = 0;
    std::string replayDataDir_;  // private data folder of a replay, removed at the end
    bool over_ = false;
    std::unique_ptr<CasualBot> casual_;  // the casual bot's state, seeded with the run
};

// Registers every engine and game component type (once per process).
void registerAllComponents();
// Adds the engine's systems (physics, media) to a host.
void installSystems(engine::Host& host);
// The outside SDKs of this build: the local advertising and social sandboxes, tuned by
// "Settings/Ads"; the social one keeps its events in the data directory.
void installPlatformServices(engine::Host& host);
// Reported to the social SDK with each app activation.
inline constexpr const char* kGameVersion = "1.0.0";
