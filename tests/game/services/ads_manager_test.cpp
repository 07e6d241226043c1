#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ads_fixture.h"

using namespace ads_testing;
using engine::AdErrorCode;
using engine::AdFormat;

namespace {

// InitAds hands the SDK its key and initialises it; both formats load once it reports back.
TEST_F(AdsTest, InitAdsStartsTheSdkAndBothFormatsLoadOnceItReportsBack) {
    start();
    ads->InitAds();
    EXPECT_EQ(sdk->sdkKey(), settings["AdSdkKey"].get<std::string>());
    EXPECT_EQ(ads->isInitialize, 0);
    seconds(0.48);
    EXPECT_EQ(ads->isInitialize, 0);
    seconds(0.04);
    EXPECT_EQ(ads->isInitialize, 1);
    EXPECT_EQ(sdk->loadCalls(AdFormat::Rewarded).size(), 1u);
    EXPECT_EQ(sdk->loadCalls(AdFormat::Interstitial).size(), 1u);
    EXPECT_FALSE(ads->isRewardVideoAvaiable());
    seconds(1.02);
    EXPECT_TRUE(ads->isRewardVideoAvaiable());
    EXPECT_TRUE(ads->isInterstitialReady());
    // A reward seems long past: a day before the start.
    EXPECT_NEAR(ads->now() - ads->lastTimeCloseReward, 86400.0, 2.0);
    EXPECT_EQ(ads->lastTimeCloseInter, AdsManager::kMinDateTime);
}

// Until the SDK has reported its initialisation no rewarded ad is offered, even one it has ready.
TEST_F(AdsTest, NoRewardedAdIsAvailableBeforeTheInitialisedEventEvenWithOneReady) {
    start();
    sdk->setSdkKey("someone else's start");
    sdk->initialize();
    seconds(0.6);
    ads->RequestAds();
    seconds(1.1);
    ASSERT_TRUE(sdk->isRewardedAdReady(rewardedUnit()));
    EXPECT_EQ(ads->isInitialize, 0);
    EXPECT_FALSE(ads->isRewardVideoAvaiable());
}

// Each format retries failed loads after 2, 4, 8, 16, 32, 64 and 64 s; a fill resets the sequence.
TEST_F(AdsTest, FailedLoadsBackOffTo64SecondsAndAFillResetsTheSequence) {
    start(0.0);
    engine::SandboxAdConfig c = sdk->config();
    c.fillRate = 0.0;
    sdk->setConfig(c);
    ads->InitAds();
    seconds(0.5);
    seconds(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1, 0.1f);
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (AdFormat format : {AdFormat::Rewarded, AdFormat::Interstitial}) {
        const auto& calls = sdk->loadCalls(format);
        ASSERT_EQ(calls.size(), 8u) << engine::adFormatName(format);
        for (size_t i = 0; i < 7; ++i)
            EXPECT_NEAR(calls[i + 1] - calls[i], expected[i] + 0.1, 0.11) << engine::adFormatName(format) << " retry " << i + 1;
    }
    EXPECT_EQ(ads->rewardedRetryAttempt, 8) << "the first load and seven retries failed";
    EXPECT_EQ(ads->interstitialRetryAttempt, 8);
    EXPECT_TRUE(log.contains("Interstitial failed to load with error code: NoFill"));

    // The next retries fill; after an ad of each kind has played the first failure waits 2 s again.
    c.fillRate = 1.0;
    sdk->setConfig(c);
    seconds(64, 0.1f);
    EXPECT_EQ(ads->rewardedRetryAttempt, 0);
    EXPECT_EQ(ads->interstitialRetryAttempt, 0);
    c.fillRate = 0.0;
    sdk->setConfig(c);
    auto firstRetryAfterAShow = [&](AdFormat format) {
        if (format == AdFormat::Rewarded) ads->ShowRewardVideo("", "", nullptr, nullptr, nullptr);
        else ads->ShowInterstitial(nullptr, nullptr);
        watchToTheEnd();
        const auto& calls = sdk->loadCalls(format);
        const size_t reload = calls.size() - 1;  // at hidden
        seconds(2.2);
        ASSERT_GT(calls.size(), reload + 1);
        EXPECT_NEAR(calls[reload + 1] - calls[reload], 2.0, 0.1) << engine::adFormatName(format);
    };
    firstRetryAfterAShow(AdFormat::Interstitial);
    firstRetryAfterAShow(AdFormat::Rewarded);
}

// A rewarded ad tells its caller of the reward and of the close in the SDK's order, once each;
// with none ready the caller hears loadFailCallback at once, so it can go on.
TEST_F(AdsTest, ARewardedAdCallsBackOnceEachAndWithNoneReadyTheCallerGoesOn) {
    startLoaded();
    Calls rewarded, closed, failed;
    std::vector<std::string> order;
    ads->ShowRewardVideo("end_screen", "BtnWatchAds", Callback::of([&] { order.push_back("reward"); ++rewarded.count; }),
                         Callback::of([&] { order.push_back("close"); ++closed.count; }), failed.callback());
    EXPECT_TRUE(log.contains("[AdsManager] ShowRewardVideo True"));
    watchToTheEnd();
    EXPECT_EQ(order, (std::vector<std::string>{"reward", "close"}));
    EXPECT_EQ(failed.count, 0);
    EXPECT_NEAR(ads->lastTimeCloseReward, ads->now(), 0.05);
    EXPECT_EQ(ads->rewardsGranted(), 1);

    // The next ad is still loading.
    Calls r2, c2, f2;
    ads->ShowRewardVideo("", "", r2.callback(), c2.callback(), f2.callback());
    EXPECT_TRUE(log.contains("[AdsManager] ShowRewardVideo False"));
    EXPECT_EQ(f2.count, 1);
    seconds(8);
    EXPECT_EQ(r2.count + c2.count, 0);
    EXPECT_EQ(rewarded.count + closed.count, 2) << "cleared once called";
    EXPECT_FALSE(logLeaksASecret());
}

// An SDK that reports a reward again after the request has ended (a late or doubled event) pays
// nothing twice: the callback ran and is gone.
TEST_F(AdsTest, ARewardAfterTheRequestHasEndedCallsNothingAgain) {
    startLoaded();
    Calls rewarded, closed;
    ads->ShowRewardVideo("", "", rewarded.callback(), closed.callback(), nullptr);
    watchToTheEnd();
    ASSERT_EQ(rewarded.count, 1);
    sdk->rewarded.receivedReward.raise(rewardedUnit(), engine::AdReward{}, engine::AdInfo{});
    sdk->rewarded.hidden.raise(rewardedUnit(), engine::AdInfo{});
    EXPECT_EQ(rewarded.count, 1);
    EXPECT_EQ(closed.count, 1);
}

// A second request while an ad plays replaces both callbacks; its display failure (one ad at a
// time) reloads the ad without a word to the caller, whose callbacks then hear the first ad.
TEST_F(AdsTest, ASecondRequestReplacesBothCallbacksAndItsDisplayFailureOnlyReloads) {
    startLoaded();
    Calls r1, c1, r2, c2, f2;
    ads->ShowRewardVideo("", "", r1.callback(), c1.callback(), nullptr);
    seconds(0.1);
    sdk->loadRewardedAd(rewardedUnit());  // another ad arrives while the first plays
    seconds(1.1);
    const size_t loadsBefore = sdk->loadCalls(AdFormat::Rewarded).size();
    ads->ShowRewardVideo("", "", r2.callback(), c2.callback(), f2.callback());
    seconds(0.1);  // display failed: AlreadyShowing
    EXPECT_EQ(sdk->loadCalls(AdFormat::Rewarded).size(), loadsBefore + 1);
    EXPECT_EQ(r2.count + c2.count + f2.count, 0);
    watchToTheEnd();
    EXPECT_EQ(r1.count + c1.count, 0);
    EXPECT_EQ(r2.count, 1);
    EXPECT_EQ(c2.count, 1);
}

// Interstitials: the first request passes both gates; within a second of an interstitial closing
// or of a reward only the check is logged. The success callback runs once, at revenue paid.
TEST_F(AdsTest, InterstitialsKeepTheirTimeGatesAndSucceedOnce) {
    startLoaded();
    Calls success, failed;
    std::vector<bool> waits;
    ads->waitInterstitialInit = [&](bool w) { waits.push_back(w); };
    ads->ShowInterstitial(success.callback(), failed.callback());
    EXPECT_TRUE(log.contains("[AdsManager] ShowInterstitial True"));
    EXPECT_EQ(waits, (std::vector<bool>{false}));
    seconds(0.1);
    EXPECT_EQ(success.count, 1) << "revenue paid came with the display";
    watchToTheEnd();
    EXPECT_EQ(success.count, 1) << "not again at hidden";
    EXPECT_TRUE(log.contains("[AdsManager] Interstitial InterstitialAdClosedEvent"));
    EXPECT_TRUE(log.contains("Interstitial revenue paid"));

    struct Gate {
        const char* what;
        double wait;
        bool shows;
    } gates[] = {{"0.5 s after an interstitial closed", 0.5, false}, {"1.2 s after it", 0.7, true}};
    for (const Gate& gate : gates) {
        seconds(gate.wait);
        log.clear();
        ads->ShowInterstitial(nullptr, nullptr);
        EXPECT_EQ(sdk->showing() == AdFormat::Interstitial, gate.shows) << gate.what;
        if (!gate.shows) {
            ASSERT_EQ(log.lines().size(), 1u) << gate.what;
            EXPECT_EQ(log.lines()[0].text, "[AdsManager] Check show Inter");
        }
    }
    watchToTheEnd();
    seconds(1.5);
    ads->ShowRewardVideo("", "", nullptr, nullptr, nullptr);
    watchToTheEnd();
    seconds(0.5);
    ads->ShowInterstitial(success.callback(), nullptr);
    EXPECT_EQ(sdk->showing(), AdFormat::None) << "within a second of a reward";
    EXPECT_FALSE(logLeaksASecret());
}

// Whichever of revenue paid and hidden comes first runs the success callback, once; a display
// failure tells the caller through `failed` with the error code logged.
TEST_F(AdsTest, TheInterstitialCallbacksRunOnceWhicheverEventComesFirst) {
    startLoaded();
    Calls success, failed;
    ads->interAdsSuccessCallback = success.callback();
    const engine::AdInfo info{interUnit(), AdFormat::Interstitial, "", ""};
    sdk->interstitial.hidden.raise(interUnit(), info);
    sdk->interstitial.revenuePaid.raise(interUnit(), info);
    EXPECT_EQ(success.count, 1);

    ads->ShowRewardVideo("", "", nullptr, nullptr, nullptr);
    seconds(1.2);  // past the gate of the last interstitial; the rewarded ad is on screen
    const size_t loads = sdk->loadCalls(AdFormat::Interstitial).size();
    ads->lastTimeCloseReward = AdsManager::kMinDateTime;
    ads->ShowInterstitial(success.callback(), failed.callback());
    seconds(0.1);
    EXPECT_EQ(failed.count, 1);
    EXPECT_EQ(success.count, 1);
    EXPECT_TRUE(log.contains("Interstitial failed to display with error code: AlreadyShowing"));
    EXPECT_EQ(sdk->loadCalls(AdFormat::Interstitial).size(), loads) << "it is still loaded: nothing to reload";
}

// An interstitial that fails once it has been taken for display (nothing is loaded any more) is
// loaded again, and the caller hears of the failure once.
TEST_F(AdsTest, AnInterstitialThatFailsToDisplayIsLoadedAgain) {
    startLoaded();
    Calls success, failed;
    ads->ShowInterstitial(success.callback(), failed.callback());
    seconds(0.1);
    ASSERT_FALSE(sdk->isInterstitialReady(interUnit())) << "the shown ad is used up";
    const size_t loads = sdk->loadCalls(AdFormat::Interstitial).size();
    const engine::AdInfo info{interUnit(), AdFormat::Interstitial, "", ""};
    sdk->interstitial.displayFailed.raise(interUnit(), engine::AdErrorInfo{engine::AdErrorCode::NoFill, "gone"}, info);
    EXPECT_EQ(failed.count, 1);
    EXPECT_EQ(sdk->loadCalls(AdFormat::Interstitial).size(), loads + 1);
}

// Settings of the wrong form turn ads off with one error naming the setting, never its value.
TEST(AdSettingsTest, ASettingOfTheWrongFormTurnsAdsOffWithItsNameAndNoValue) {
    struct Case {
        const char* environment;  // the override, or null for a value in the file
        const char* setting;
        std::string value;
    } cases[] = {
        {"GATECRASH_AD_SDK_KEY", "AdSdkKey", std::string(85, 'k')},
        {"GATECRASH_AD_SDK_KEY", "AdSdkKey", std::string(85, 'k') + "-"},
        {nullptr, "InterstitialAdUnitId", "5A4DB0C000000A11"},
        {"GATECRASH_AD_REWARDED_ID", "RewardedAdUnitId", "5a4db0c000000b2"},
        {nullptr, "RewardedAdUnitId", "5a4db0c000000b2g"},
    };
    for (const Case& c : cases) {
        AdsRig t;
        if (c.environment) setenv(c.environment, c.value.c_str(), 1);
        else t.settings[c.setting] = c.value;
        t.start();
        t.ads->InitAds();
        t.seconds(2);
        if (c.environment) unsetenv(c.environment);
        const auto errors = t.log.errors();
        ASSERT_EQ(errors.size(), 1u) << c.setting;
        EXPECT_NE(errors[0].find(c.setting), std::string::npos) << errors[0];
        if (c.environment) {
            EXPECT_NE(errors[0].find(c.environment), std::string::npos) << errors[0];
        }
        EXPECT_FALSE(t.log.contains(c.value)) << c.setting;
        EXPECT_FALSE(t.logLeaksASecret());
        EXPECT_FALSE(t.ads->adsEnabled());
        EXPECT_EQ(t.ads->isInitialize, 0);
        EXPECT_FALSE(t.ads->isRewardVideoAvaiable());
        Calls failed;
        t.ads->ShowRewardVideo("", "", nullptr, nullptr, failed.callback());
        EXPECT_EQ(failed.count, 1) << "the game goes on without ads";
    }
}

// An override set but empty is no override: the file's value stands and ads stay on.
TEST(AdSettingsTest, AnEmptyOverrideLeavesTheFilesValue) {
    AdsRig t;
    setenv("GATECRASH_AD_REWARDED_ID", "", 1);
    t.start();
    unsetenv("GATECRASH_AD_REWARDED_ID");
    EXPECT_EQ(t.rewardedUnit(), t.settings["RewardedAdUnitId"].get<std::string>());
    EXPECT_TRUE(t.ads->adsEnabled());
    EXPECT_TRUE(t.log.errors().empty());
}

// A well-formed override replaces the shipped value; a missing settings file turns ads off.
TEST(AdSettingsTest, AWellFormedOverrideWinsAndAMissingFileTurnsAdsOff) {
    {
        AdsRig t;
        setenv("GATECRASH_AD_REWARDED_ID", "0123456789abcdef", 1);
        t.start();
        unsetenv("GATECRASH_AD_REWARDED_ID");
        EXPECT_EQ(t.rewardedUnit(), "0123456789abcdef");
        EXPECT_TRUE(t.ads->adsEnabled());
        EXPECT_TRUE(t.log.errors().empty());
    }
    testing_support::GameHost g;
    engine::LogCapture log;
    const AdSettings s = AdSettings::load(g.host);
    EXPECT_FALSE(s.valid);
    EXPECT_TRUE(log.contains("Settings/Ads"));
}

}  // namespace
