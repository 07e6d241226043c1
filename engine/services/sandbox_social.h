#pragma once
// A local stand-in for the social SDK: initialisation completes on a later frame (it can be made
// to fail, for tests), and each app activation is appended as one JSON line to events.jsonl in
// the data directory: {"event":"activate_app","time":<Unix seconds>,"version":"<app version>"}.
// Each line goes out in one write and is flushed to disk before the call returns, so a crash
// loses at most the line being written; a torn last line is closed before the next one. A data
// directory that cannot be written is logged once and the game plays on.
// Whatever covers the game through the platform services (the sandbox ad too) reaches the
// game-shown callback.
#include <functional>
#include <memory>
#include <string>

#include "engine/services/social.h"

namespace engine {

struct SandboxSocialConfig {
    std::string dataDir;          // where events.jsonl is kept
    std::string appVersion = "0";
    double initDelay = 0.0;       // seconds; the completion still comes on a later frame
    bool initSucceeds = true;
};

class SandboxSocial : public SocialSdk {
public:
    SandboxSocial(PlatformServices& services, SandboxSocialConfig config);
    ~SandboxSocial() override;
    // Installs a sandbox as the host's social SDK (platform services installed as needed).
    static SandboxSocial& install(Host& host, SandboxSocialConfig config);

    bool isInitialized() const override { return initialized_; }
    void initialize(std::function<void()> initComplete, std::function<void(bool)> gameShown) override;
    void activateApp() override;

    // ---- for tests ----
    int initializeCalls() const { return initializeCalls_; }
    int activations() const { return activations_; }
    std::string eventsFile() const;
    void setInitSucceeds(bool succeeds) { config_.initSucceeds = succeeds; }

private:
    bool appendLine(const std::string& line);
    PlatformServices& services_;
    SandboxSocialConfig config_;
    int listenerId_ = 0;
    bool initialized_ = false;
    bool initializing_ = false;
    int initializeCalls_ = 0;
    int activations_ = 0;
    bool writeWarned_ = false;
    std::function<void(bool)> gameShown_;
};

}  // namespace engine
