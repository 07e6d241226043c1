#pragma once
// The advertising service on a private content folder holding the project's ad settings, service
// template and ad overlay, over a sandbox SDK tuned for tests. Every log line of the test is kept,
// so that a test can show that no line carries the key or the ad unit ids.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/log/log.h"
#include "engine/services/sandbox_ads.h"
#include "game/services/AdSettings.h"
#include "game/services/AdsManager.h"
#include "support/game_host.h"

namespace ads_testing {

inline std::string shipped(const std::string& relative) {
    std::ifstream in(engine::defaultContentDir() + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct AdsRig {
    engine::LogCapture log;
    testing_support::GameHost g;
    engine::SandboxAdMediation* sdk = nullptr;
    AdsManager* ads = nullptr;
    engine::Json settings = engine::Json::parse(shipped("Settings/Ads.json"));

    AdsRig() {
        g.writeContent("Managers/AdsManager.json", shipped("Managers/AdsManager.json"));
        g.writeContent("UI/SandboxAd.json", shipped("UI/SandboxAd.json"));
    }
    // Writes the settings, installs the sandbox as the app does, and creates the service.
    void start(double loadDelay = 1.0) {
        g.writeContent("Settings/Ads.json", settings.dump());
        engine::SandboxAdConfig c = engine::SandboxAdConfig::load(g.host, "Settings/Ads");
        c.adUnits = AdSettings::load(g.host, false).adUnits();
        c.loadDelay = loadDelay;
        sdk = &engine::SandboxAdMediation::install(g.host, c);
        ads = AdsManager::Instance();
        ASSERT_NE(ads, nullptr);
    }
    // InitAds, then frames until both ads are loaded.
    void startLoaded() {
        start();
        ads->InitAds();
        seconds(1.6);
        ASSERT_TRUE(ads->isRewardVideoAvaiable());
        ASSERT_TRUE(ads->isInterstitialReady());
    }
    void seconds(double s, float dt = 0.02f) {
        for (int n = int(std::ceil(s / dt - 1e-6)); n > 0; --n) g.host.runFrame(dt);
    }
    // Frames until the ad on screen can be closed, then closes it and lets hidden arrive.
    void watchToTheEnd() {
        for (int n = 0; n < 1000 && !sdk->closable(); ++n) g.host.runFrame(0.02f);
        ASSERT_TRUE(sdk->closable());
        sdk->requestClose();
        g.host.runFrame(0.02f);
        ASSERT_EQ(sdk->showing(), engine::AdFormat::None);
    }
    const std::string& rewardedUnit() const { return ads->settings().RewardedAdUnitId; }
    const std::string& interUnit() const { return ads->settings().InterstitialAdUnitId; }
    // True when some log line holds the key or either ad unit id.
    bool logLeaksASecret() const {
        for (const char* name : {"AdSdkKey", "InterstitialAdUnitId", "RewardedAdUnitId"})
            if (settings[name].is_string() && log.contains(settings[name].get<std::string>())) return true;
        return false;
    }
};

struct AdsTest : ::testing::Test, AdsRig {};

// Counts how often a callback ran.
struct Calls {
    int count = 0;
    Callback callback() {
        return Callback::of([this] { ++count; });
    }
};

}  // namespace ads_testing
