/*
 * Sets up a run and drives it frame by frame. init() settles the seed, start scene and data
 * folder, then builds the host and loads the scene; runOneFrame() picks the frame time, fills the
 * shared pointer and keys, records them and runs the host. A replay feeds the recorded frames
 * through this same path, which is why seed, saved values, input and frame times must all come
 * from the recording. finish() has to follow the last frame, since the recording stays in memory
 * until then.
 */
#include "apps/gatecrash/game_app.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "apps/gatecrash/autoplay.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/media/input.h"
#include "engine/media/media.h"
#include "engine/physics/physics.h"
#include "engine/platform/stop_signal.h"
#include "engine/services/sandbox_ads.h"
#include "engine/services/sandbox_social.h"
#include "engine/storage/store.h"
#include "game/foundation/game_components.h"
#include "game/services/AdSettings.h"

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::registerPhysicsComponents();
    engine::registerMediaComponents();
    registerGameComponents();
}

void installSystems(engine::Host& host) {
    host.addSystem<engine::PhysicsSystem>();
    engine::installMedia(host);
}

void installPlatformServices(engine::Host& host) {
    engine::SandboxAdConfig ads = engine::SandboxAdConfig::load(host, "Settings/Ads");
    // The ad units come from AdSettings and replace whatever the loaded configuration held.
    ads.adUnits = AdSettings::load(host, false).adUnits();
    engine::SandboxAdMediation::install(host, std::move(ads));
    engine::SandboxSocialConfig social;
    social.dataDir = std::filesystem::path(host.store().path()).parent_path().string();
    social.appVersion = kGameVersion;
    engine::SandboxSocial::install(host, social);
}

GameApp::GameApp(AppOptions options) : options_(std::move(options)), trace_(options_.trace ? stdout : nullptr) {}

GameApp::~GameApp() {
    // The host is destroyed first, so it no longer uses the replay's data folder when that folder
    // is removed.
    host_.reset();
    if (!replayDataDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replayDataDir_, ec);
    }
}

bool GameApp::init(std::string& error) {
    if (!options_.contentDir.empty()) {
        // Said of the folder itself, before any file in it is looked for.
        std::error_code ec;
        // One status serves both checks, so a missing path and a path that is a file get different
        // messages.
        const auto status = std::filesystem::status(options_.contentDir, ec);
        if (!std::filesystem::exists(status))
            return error = "--content " + options_.contentDir + ": no such folder", false;
        if (!std::filesystem::is_directory(status))
            return error = "--content " + options_.contentDir + ": not a folder", false;
        if (!std::filesystem::is_directory(std::filesystem::path(options_.contentDir) / "Scenes", ec))
            return error = "--content " + options_.contentDir + ": not a content folder (it has no Scenes folder)", false;
    }
    if (!options_.replayFile.empty()) {
        if (!loadRecording(options_.replayFile, replay_, error)) return false;
        // The recorded seed and scene override the ones given on the command line, because the
        // recorded input only fits the run it was made in.
        options_.seed = replay_.seed;
        options_.startScene = replay_.startScene;
        // Every replay runs in a folder of its own, so it neither depends on nor changes the
        // player's progress: from the saved values the run started from, or (a version-1 file,
        // which kept none) from none.
        std::error_code ec;
        // mkdtemp() replaces the X's in place with a unique ending, so the string must be writable
        // and holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "gatecrash-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return error = "cannot make a data folder for the replay", false;
        replayDataDir_ = pattern;
        // This store is filled and goes out of scope before the host is made on the same folder,
        // so the host starts from the recorded values.
        engine::Store store(replayDataDir_);
        for (auto& [key, value] : replay_.store) store.setInt(key, value);
        options_.dataDir = replayDataDir_;
    }
    // A seed of 0 given by the user counts as a seed; only an absent one falls back to the clock.
    // Whichever is used is kept in recording_, so a clock-seeded run can be replayed too.
    uint64_t seed = options_.seed ? *options_.seed
                                  : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    engine::random::seed(seed);
    recording_.seed = seed;
    if (options_.autoplay && options_.bot == BotKind::Casual) casual_ = std::make_unique<CasualBot>(seed);
    recording_.startScene = options_.startScene;

    registerAllComponents();
    host_ = std::make_unique<engine::Host>(engine::HostOptions{options_.contentDir, options_.dataDir});
    installSystems(*host_);
    installPlatformServices(*host_);
    // The saved values are copied before the scene loads, so they show the state the run began
    // with and not what the scene's code writes.
    recording_.store = host_->store().values();
    trace_.addProvider(addGameTraceFields);
    trace_.addLineTrigger(adsTraceTrigger());
    if (!host_->loadScene(options_.startScene)) {
        error = "cannot load the start scene \"" + options_.startScene + "\"";
        return false;
    }
    return true;
}

float GameApp::headlessFrameTime() const {
    int fps = host_->time().targetFrameRate();
    // A target of 0 or less means none is set, and 60 is used: the frame then takes 1/60 s,
    // against 1/30 s for a target of 30.
    return 1.f / float(fps > 0 ? fps : 60);
}

void GameApp::applyInput(const engine::PointerState* live) {
    engine::PointerState& p = engine::pointer();
    if (!replay_.frames.empty() || !options_.replayFile.empty()) {
        // The index is in range because runOneFrame() ends the run before it gets here with no
        // frames left.
        const RecordedFrame& f = replay_.frames[replayIndex_];
        p.held = f.held;
        p.releasedThisFrame = f.released;
        p.pressedThisFrame = f.pressed;
        p.x = f.x;
        // Version 1 recordings have no y, so the pointer keeps the one it has.
        if (f.hasY) p.y = f.y;
        p.screenWidth = f.screenWidth;
        p.screenHeight = f.screenHeight;
        engine::SystemKeys& keys = engine::systemKeys();
        // The keys are packed as bits in the order runOneFrame() records them: 5 means back and
        // mute in the same frame.
        keys.backPressed = (f.keys & 1) != 0;
        keys.focusLost = (f.keys & 2) != 0;
        keys.mutePressed = (f.keys & 4) != 0;
        // Returning here keeps the live pointer and the bot out of a replay; what the bot did is
        // already in the recorded pointer.
        return;
    }
    if (live) {
        p.held = live->held;
        p.pressedThisFrame = live->pressedThisFrame;
        p.releasedThisFrame = live->releasedThisFrame;
        p.x = live->x;
        p.y = live->y;
        // A size of 0 leaves the last known one in place.
        if (live->screenWidth > 0) p.screenWidth = live->screenWidth;
        if (live->screenHeight > 0) p.screenHeight = live->screenHeight;
    }
    // The bot comes after the live input and works on the same pointer, so its touch is what gets
    // recorded.
    if (options_.autoplay) driveAutoplay(*host_, p, options_.bot, casual_.get());
}

bool GameApp::runOneFrame(float realSeconds, const engine::PointerState* live) {
    if (engine::stopRequested()) over_ = true;  // SIGTERM or SIGINT: end like a finished run
    if (over_) return false;
    bool replaying = !options_.replayFile.empty();
    if (replaying && replayIndex_ >= replay_.frames.size()) {
        over_ = true;
        return false;
    }
    float dt = replaying ? replay_.frames[replayIndex_].dt : realSeconds;
    applyInput(live);
    if (!options_.recordFile.empty()) {
        const engine::PointerState& p = engine::pointer();
        const engine::SystemKeys& k = engine::systemKeys();
        const int keys = (k.backPressed ? 1 : 0) | (k.focusLost ? 2 : 0) | (k.mutePressed ? 4 : 0);
        // The input is recorded before beforeFrame and the host's frame run, so a change they make
        // to the pointer or keys is not taken for input.
        recording_.frames.push_back(
            {dt, p.held, p.releasedThisFrame, p.pressedThisFrame, p.x, p.screenWidth, p.screenHeight, p.y, true, keys});
    }
    if (beforeFrame) beforeFrame(*host_);
    host_->runFrame(dt);
    // The index moves on only after the frame, as both the frame time and applyInput() read the
    // current entry.
    if (replaying) ++replayIndex_;
    trace_.onFrame(*host_);
    // The small margin absorbs rounding in the summed frame times, which could leave the clock
    // just short of the limit and cost one more frame.
    if (options_.seconds && host_->time().time() + 1e-9 >= *options_.seconds) over_ = true;
    return !over_;
}

int GameApp::runHeadless() {
    // The frame that reaches the time limit is run in full before the loop ends, and a stop signal
    // ends it the same way, so finish() still saves the recording.
    while (runOneFrame(headlessFrameTime(), nullptr)) {
    }
    return finish() ? 0 : 1;
}

bool GameApp::finish() {
    if (options_.recordFile.empty()) return true;
    std::string error;
    if (!saveRecording(options_.recordFile, recording_, error)) {
        engine::log::error("record: " + error);
        return false;
    }
    return true;
}
