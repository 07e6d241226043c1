#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "services_fixture.h"

using namespace services_testing;
using engine::AdErrorCode;
using engine::AdFormat;
using engine::SandboxAdConfig;

namespace {

// Initialisation and loads answer after their delays, on a later frame, never inside the call.
TEST_F(ServicesTest, InitialisationAndLoadsAnswerOnALaterFrameAfterTheirDelays) {
    sdk->setSdkKey("key");
    sdk->initialize();
    EXPECT_FALSE(sdk->isInitialized());
    frames(9);  // 0.45 s
    EXPECT_TRUE(events.empty());
    frames(1);
    ASSERT_EQ(events, (std::vector<std::string>{"initialized"}));
    EXPECT_TRUE(sdk->isInitialized());

    sdk->loadRewardedAd(kRewardedUnit);
    EXPECT_FALSE(sdk->isRewardedAdReady(kRewardedUnit));
    frames(19);  // 0.95 s of the 1 s load
    EXPECT_EQ(events.size(), 1u);
    frames(1);
    EXPECT_EQ(events.back(), std::string("rewarded.loaded ") + kRewardedUnit);
    EXPECT_TRUE(sdk->isRewardedAdReady(kRewardedUnit));
    EXPECT_FALSE(sdk->isInterstitialReady(kRewardedUnit)) << "a unit is ready for the format it loaded";

    // Even without any delay the answer waits for the next frame.
    SandboxAdConfig c = sdk->config();
    c.loadDelay = 0;
    sdk->setConfig(c);
    sdk->loadInterstitial(kInterUnit);
    EXPECT_FALSE(sdk->isInterstitialReady(kInterUnit));
    frames(1);
    EXPECT_TRUE(sdk->isInterstitialReady(kInterUnit));
}

// A load asked for while one is under way, or while an ad waits, changes nothing: one answer
// per load, at the first load's time.
TEST_F(ServicesTest, ALoadWhileOneRunsOrAnAdWaitsChangesNothing) {
    sdk->setSdkKey("key");
    sdk->initialize();
    frames(10);
    events.clear();
    sdk->loadRewardedAd(kRewardedUnit);
    frames(10);  // half way
    sdk->loadRewardedAd(kRewardedUnit);
    frames(10);
    ASSERT_EQ(events, (std::vector<std::string>{std::string("rewarded.loaded ") + kRewardedUnit}))
        << "answered at the first load's time";
    sdk->loadRewardedAd(kRewardedUnit);  // one is ready
    frames(40);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(sdk->isRewardedAdReady(kRewardedUnit));
}

// What a load comes to: the script first, then the fill rate; unknown units and loads before
// initialisation fail with their own codes.
TEST_F(ServicesTest, LoadOutcomesFollowTheScriptThenTheFillRate) {
    sdk->loadRewardedAd(kRewardedUnit);
    frames(1);
    EXPECT_EQ(events.back(), "rewarded.loadFailed NotInitialized");
    sdk->setSdkKey("key");
    sdk->initialize();
    frames(10);
    events.clear();

    sdk->scriptLoads({AdErrorCode::NetworkError, std::nullopt, AdErrorCode::Timeout});
    struct Case {
        const char* unit;
        AdFormat format;
        std::string expected;
    } cases[] = {
        {kRewardedUnit, AdFormat::Rewarded, "rewarded.loadFailed NetworkError"},
        {kRewardedUnit, AdFormat::Rewarded, std::string("rewarded.loaded ") + kRewardedUnit},
        {kInterUnit, AdFormat::Interstitial, "interstitial.loadFailed Timeout"},
        {"ffffffffffffffff", AdFormat::Interstitial, "interstitial.loadFailed InvalidAdUnit"},
    };
    for (const Case& c : cases) {
        if (c.format == AdFormat::Rewarded) sdk->loadRewardedAd(c.unit);
        else sdk->loadInterstitial(c.unit);
        frames(21);
        EXPECT_EQ(events.back(), c.expected);
    }
    SandboxAdConfig empty = sdk->config();
    empty.fillRate = 0.0;
    sdk->setConfig(empty);
    sdk->loadInterstitial(kInterUnit);
    frames(21);
    EXPECT_EQ(events.back(), "interstitial.loadFailed NoFill");
    EXPECT_FALSE(sdk->isInterstitialReady(kInterUnit));
}

// A rewarded ad covers the game: game time and audio stop, the close button waits for the
// countdown, the reward comes when it completes, and closing brings back the time scale it had.
TEST_F(ServicesTest, ARewardedAdCoversTheGameUntilItsCountdownHasRunAndItIsClosed) {
    initialiseAndLoad();
    std::vector<bool> shown;
    services->addGameShownListener([&](bool s) { shown.push_back(s); });
    t.host.time().setTimeScale(0.5f);
    sdk->showRewardedAd(kRewardedUnit);
    EXPECT_EQ(sdk->showing(), AdFormat::Rewarded);
    EXPECT_FALSE(sdk->isRewardedAdReady(kRewardedUnit)) << "an ad plays once";
    EXPECT_EQ(sdk->overlay(), nullptr) << "nothing is put on screen inside the call";
    frames(1);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"rewarded.displayed", "rewarded.revenuePaid"}));
    EXPECT_EQ(shown, (std::vector<bool>{false}));
    EXPECT_EQ(t.host.time().timeScale(), 0.f);
    EXPECT_TRUE(t.host.system<engine::AudioSystem>()->paused());
    EXPECT_EQ(overlay()->countdown()->text(), "Reward in 5");
    const double gameTime = t.host.time().time();

    engine::pointerDown(600, 100);  // a finger goes down where the close button will be
    frames(98);  // 4.9 s: the close button is still hidden and closing is refused
    EXPECT_EQ(overlay()->countdown()->text(), "Reward in 1");
    EXPECT_FALSE(overlay()->closeButton()->object().activeInHierarchy());
    sdk->requestClose();
    frames(1);
    EXPECT_NE(sdk->overlay(), nullptr);
    EXPECT_EQ(events.size(), 2u);

    frames(1);  // 5 s
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(events.back(), "rewarded.receivedReward");
    ASSERT_TRUE(overlay()->closeButton()->object().activeInHierarchy());
    EXPECT_DOUBLE_EQ(t.host.time().time(), gameTime) << "game time stood still";

    // A finger that went down before the close button showed closes nothing when it lifts there.
    const engine::Vec2 at = overlay()->closeButton()->object().getComponent<engine::UiRect>()->screenRect().centre();
    engine::pointerUp(at.x, at.y);
    frames(2);
    EXPECT_NE(sdk->overlay(), nullptr) << "a finger held from before the close button showed";
    // The player taps the close button where it is drawn.
    engine::pointerTap(at.x, at.y);
    frames(1);
    EXPECT_EQ(events.back(), "rewarded.receivedReward") << "hidden comes on the frame after the tap";
    frames(1);
    EXPECT_EQ(events.back(), "rewarded.hidden");
    EXPECT_EQ(sdk->overlay(), nullptr);
    EXPECT_EQ(sdk->showing(), AdFormat::None);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.host.time().timeScale(), 0.5f);
    EXPECT_FALSE(t.host.system<engine::AudioSystem>()->paused());
}

// An interstitial can be closed after 2 s and rewards nothing; a show that cannot play fails on
// a later frame with its reason.
TEST_F(ServicesTest, AnInterstitialClosesAfterTwoSecondsAndUnplayableShowsFail) {
    initialiseAndLoad();
    sdk->showInterstitial(kInterUnit);
    sdk->showRewardedAd(kRewardedUnit);  // one ad at a time
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial.displayed", "interstitial.revenuePaid",
                                                "rewarded.displayFailed AlreadyShowing"}));
    frames(39);
    EXPECT_FALSE(sdk->closable());
    frames(1);
    EXPECT_TRUE(sdk->closable());
    overlay()->close();
    frames(1);
    EXPECT_EQ(events.back(), "interstitial.hidden");
    EXPECT_FALSE(sdk->isInterstitialReady(kInterUnit));

    events.clear();
    sdk->showInterstitial(kInterUnit);
    sdk->showRewardedAd("ffffffffffffffff");
    EXPECT_TRUE(events.empty());
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial.displayFailed AdNotReady",
                                                "rewarded.displayFailed InvalidAdUnit"}));
}

// Without its overlay template an ad still runs its course; the missing template is logged once.
TEST_F(ServicesTest, AMissingOverlayTemplateIsLoggedOnceAndTheAdStillRuns) {
    initialiseAndLoad();
    SandboxAdConfig c = sdk->config();
    c.overlayTemplate = "Ads/Missing";
    sdk->setConfig(c);
    engine::LogCapture log;
    sdk->showRewardedAd(kRewardedUnit);
    frames(101);
    EXPECT_TRUE(sdk->closable());
    sdk->requestClose();
    frames(1);
    EXPECT_EQ(events.back(), "rewarded.hidden");
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.contains("Ads/Missing"));
}

// Each sandbox setting of the wrong type or range keeps its default with a warning naming the
// file and the setting; the others are still read.
TEST(SandboxAdConfigTest, ASettingOfTheWrongFormKeepsItsDefaultWithAWarning) {
    struct Case {
        std::string sandbox;
        const char* warning;
    } cases[] = {
        {R"("sandbox": 5)", "\"sandbox\" must be an object, not 5"},
        {R"("sandbox": {"initDelay": -1, "loadDelay": 3})", "sandbox.initDelay -1 must be a number from 0 to 600"},
        {R"("sandbox": {"initDelay": 1e300, "loadDelay": 3})", "sandbox.initDelay 1e+300 must be a number from 0 to 600"},
        {R"("sandbox": {"initDelay": "soon", "loadDelay": 3})", "sandbox.initDelay \"soon\" must be a number"},
        {R"("sandbox": {"fillRate": 2, "loadDelay": 3})", "sandbox.fillRate 2 must be a number from 0 to 1"},
        {R"("sandbox": {"overlay": 7, "loadDelay": 3})", "sandbox.overlay 7 must be a template path"},
        {R"("sandbox": {"initDelai": 1, "loadDelay": 3})", "unknown setting sandbox.initDelai"},
        {R"("sandbox": [)", "Settings/Ads.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        testing_support::TestHost t;
        t.writeContent("Settings/Ads.json", "{" + c.sandbox + "}");
        engine::LogCapture log;
        const SandboxAdConfig config = SandboxAdConfig::load(t.host, "Settings/Ads");
        const auto warnings = log.texts(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << c.sandbox;
        EXPECT_NE(warnings[0].find("Settings/Ads.json"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_EQ(config.initDelay, SandboxAdConfig{}.initDelay) << c.sandbox;
        EXPECT_EQ(config.fillRate, SandboxAdConfig{}.fillRate) << c.sandbox;
        if (c.sandbox.find("loadDelay") != std::string::npos) {
            EXPECT_EQ(config.loadDelay, 3.0) << c.sandbox << ": the good settings are still read";
        }
    }
}

}  // namespace
