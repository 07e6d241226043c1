/*
 * Plays the part of a social SDK on the platform services. Initialisation completes in a queued
 * event, notices that the game is covered or shown again pass to the game's callback, and
 * activations are appended to a local file once initialisation has succeeded.
 */
#include "engine/services/sandbox_social.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/file_write.h"
#include "engine/log/log.h"

namespace engine {

SandboxSocial::SandboxSocial(PlatformServices& services, SandboxSocialConfig config)
    : services_(services), config_(std::move(config)) {
    // Registered before initialize supplies a callback, so gameShown_ is looked up at each notice
    // and an empty one is passed over.
    listenerId_ = services_.addGameShownListener([this](bool shown) {
        if (gameShown_) gameShown_(shown);
    });
}

SandboxSocial::~SandboxSocial() {
    services_.removeGameShownListener(listenerId_);
    // A queued completion captures this, so it must not outlive the object.
    services_.cancelPosted(this);
}

SandboxSocial& SandboxSocial::install(Host& host, SandboxSocialConfig config) {
    PlatformServices& services = PlatformServices::install(host);
    auto sdk = std::make_unique<SandboxSocial>(services, std::move(config));
    SandboxSocial& ref = *sdk;
    services.setSocial(std::move(sdk));
    return ref;
}

void SandboxSocial::initialize(std::function<void()> initComplete, std::function<void(bool)> gameShown) {
    ++initializeCalls_;
    // Taken before the early return, so a call made while initialisation runs still replaces the
    // callback.
    gameShown_ = std::move(gameShown);
    if (initializing_) return;
    initializing_ = true;
    services_.post(
        [this, done = std::move(initComplete)] {
            initializing_ = false;
            // Success sticks: a later run set to fail leaves it true, while a failed one can be
            // repeated. The completion is called either way, so the caller has to ask
            // isInitialized.
            initialized_ = initialized_ || config_.initSucceeds;
            if (done) done();
        },
        config_.initDelay, this);
}

std::string SandboxSocial::eventsFile() const {
    return (std::filesystem::path(config_.dataDir) / "events.jsonl").string();
}

void SandboxSocial::activateApp() {
    if (!initialized_) {
        log::warn("social sandbox: activate app before the SDK is initialised; not recorded");
        return;
    }
    using namespace std::chrono;
    const auto seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    nlohmann::json line = {{"event", "activate_app"}, {"time", seconds}, {"version", config_.appVersion}};
    // dump without an indent puts the record on one line and escapes line breaks inside strings.
    // Only lines that were written are counted.
    if (appendLine(line.dump() + "\n")) ++activations_;
}

bool SandboxSocial::appendLine(const std::string& line) {
    auto fail = [&](const std::string& what) {
        if (!writeWarned_) {
            writeWarned_ = true;
            log::warn("social sandbox: cannot record app events in " + config_.dataDir + " (" + what +
                      "); the game goes on without them");
        }
        return false;
    };
    std::error_code ec;
    // The error code keeps this from throwing and is not read: if the directory is still missing,
    // the append below fails and gives the reason.
    std::filesystem::create_directories(config_.dataDir, ec);
    std::string error;
    return appendLineToFile(eventsFile(), line, error) || fail(error);
}

}  // namespace engine
