/*
 * Gives the service tests a ready host and turns the SDK's callbacks into plain strings that can
 * be compared in order. The constructor registers the components, installs the media systems,
 * writes the overlay template, installs the SDK and then attaches the listeners, all before a test
 * body runs. Tests then call the SDK and step time with frames(), since its answers arrive while
 * frames run. Each callback appends to one shared list, so the order between rewarded and
 * interstitial events can be checked too.
 */
#pragma once
// A host with the media systems and the platform services, a sandbox ad SDK whose overlay is a
// tiny template, and a recorder of the SDK's events in the order they were raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/media.h"
#include "engine/services/sandbox_ads.h"
#include "support/test_host.h"

namespace services_testing {

// Both ids are listed in the fixture's config; tests use an id outside that list to provoke
// InvalidAdUnit.
inline const char* kRewardedUnit = "00000000000000b2";
inline const char* kInterUnit = "00000000000000a1";

// A full-screen ad with a countdown and a close button bound to the overlay.
inline const char* kOverlay = R"({"name": "Ad", "components": [{"type": "Canvas"},
  {"type": "SandboxAdOverlay", "title": "Title", "countdown": "Countdown", "closeButton": "Close"}], "children": [
  {"name": "Back", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]}, {"type": "Image"}]},
  {"name": "Title", "components": [{"type": "UiRect"}, {"type": "TextLabel"}]},
  {"name": "Countdown", "components": [{"type": "UiRect"}, {"type": "TextLabel"}]},
  {"name": "Close", "active": false, "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "offsetMin": [-100, -100], "offsetMax": [0, 0]}, {"type": "Image"},
    {"type": "Button", "onClick": {"target": ".", "component": "SandboxAdOverlay", "operation": "close"}}]}]})";

struct ServicesTest : ::testing::Test {
    ServicesTest() {
        // Component types are registered first because the overlay template names them as text,
        // such as "Canvas" and "SandboxAdOverlay".
        engine::registerMediaComponents();
        engine::registerPlatformServiceComponents();
        engine::installMedia(t.host);
        // The pointer state is reached through a free function and not through the host, so it is
        // reset here to keep a press from one test out of the next.
        engine::pointer() = engine::PointerState{};
        t.writeContent("Ads/Overlay.json", kOverlay);
        engine::SandboxAdConfig c;
        c.adUnits = {kInterUnit, kRewardedUnit};
        // The template is named without its extension: "Ads/Overlay" stands for the
        // Ads/Overlay.json written above.
        c.overlayTemplate = "Ads/Overlay";
        sdk = &engine::SandboxAdMediation::install(t.host, c);
        services = engine::PlatformServices::of(t.host);
        // Listening starts before any test can initialise the SDK, so the "initialized" event is
        // recorded as well.
        record();
    }
    // Records every event of the SDK as "<event> <detail>".
    void record() {
        // The listeners capture only this, not these local references, so they stay valid after
        // record() returns.
        auto& r = sdk->rewarded;
        auto& i = sdk->interstitial;
        sdk->initialized.add([this](const engine::AdSdkConfiguration&) { events.push_back("initialized"); });
        r.loaded.add([this](const std::string& u, const engine::AdInfo&) { events.push_back("rewarded.loaded " + u); });
        r.loadFailed.add([this](const std::string&, const engine::AdErrorInfo& e) {
            events.push_back(std::string("rewarded.loadFailed ") + engine::adErrorCodeName(e.code));
        });
        r.displayed.add([this](const std::string&, const engine::AdInfo&) { events.push_back("rewarded.displayed"); });
        r.revenuePaid.add([this](const std::string&, const engine::AdInfo& a) {
            // A payment of zero or less gets a different text, so a test comparing the exact event
            // list fails on it.
            events.push_back(a.revenue > 0 ? "rewarded.revenuePaid" : "rewarded.revenuePaid without revenue");
        });
        r.hidden.add([this](const std::string&, const engine::AdInfo&) { events.push_back("rewarded.hidden"); });
        r.displayFailed.add([this](const std::string&, const engine::AdErrorInfo& e, const engine::AdInfo&) {
            events.push_back(std::string("rewarded.displayFailed ") + engine::adErrorCodeName(e.code));
        });
        r.receivedReward.add([this](const std::string&, const engine::AdReward&, const engine::AdInfo&) {
            events.push_back("rewarded.receivedReward");
        });
        i.loaded.add([this](const std::string& u, const engine::AdInfo&) { events.push_back("interstitial.loaded " + u); });
        i.loadFailed.add([this](const std::string&, const engine::AdErrorInfo& e) {
            events.push_back(std::string("interstitial.loadFailed ") + engine::adErrorCodeName(e.code));
        });
        i.displayed.add([this](const std::string&, const engine::AdInfo&) { events.push_back("interstitial.displayed"); });
        i.revenuePaid.add([this](const std::string&, const engine::AdInfo&) { events.push_back("interstitial.revenuePaid"); });
        i.displayFailed.add([this](const std::string&, const engine::AdErrorInfo& e, const engine::AdInfo&) {
            events.push_back(std::string("interstitial.displayFailed ") + engine::adErrorCodeName(e.code));
        });
        i.hidden.add([this](const std::string&, const engine::AdInfo&) { events.push_back("interstitial.hidden"); });
    }
    // With the default step, 20 frames make one second of game host time, so 0.5 s takes 10 frames
    // and 5 s takes 100.
    void frames(int n, float dt = 0.05f) {
        for (int k = 0; k < n; ++k) t.host.runFrame(dt);
    }
    // Initialised, with one rewarded and one interstitial ad loaded.
    void initialiseAndLoad() {
        sdk->setSdkKey("key");
        sdk->initialize();
        // 12 frames are 0.6 s, past the 0.5 s initialisation delay; the 22 below are 1.1 s, past
        // the 1 s load. The spare frames keep the helper off the exact boundary.
        frames(12);
        sdk->loadRewardedAd(kRewardedUnit);
        sdk->loadInterstitial(kInterUnit);
        frames(22);
        // ASSERT macros return from the function they stand in, so this helper has to return void.
        ASSERT_TRUE(sdk->isRewardedAdReady(kRewardedUnit));
        ASSERT_TRUE(sdk->isInterstitialReady(kInterUnit));
        // Dropping the setup events lets a test compare the whole list with only what it caused
        // itself.
        events.clear();
    }
    // Looks the component up afresh on each call and gives null while no overlay is on screen, so
    // tests need not keep a pointer past the ad's closing.
    engine::SandboxAdOverlay* overlay() const {
        engine::SceneObject* o = sdk->overlay();
        return o ? o->getComponent<engine::SandboxAdOverlay>() : nullptr;
    }

    testing_support::TestHost t;
    engine::SandboxAdMediation* sdk = nullptr;
    engine::PlatformServices* services = nullptr;
    std::vector<std::string> events;
};

}  // namespace services_testing
