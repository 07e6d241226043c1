#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "game/levels/director_fixture.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/UIFullScreenEffect.h"

using namespace director_test;

namespace {

// The lose screen of a tiny play scene, with the advertising service and the sandbox SDK.
struct WatchAdTest : DirectorTest {
    engine::SandboxAdMediation* sdk = nullptr;
    AdsManager* ads = nullptr;
    GamePlayUIManager* ui = nullptr;

    void buildLoseScreen(bool adsOn) {
        for (const char* f : {"Managers/AdsManager.json", "UI/SandboxAd.json"})
            g.writeContent(f, ads_testing::shipped(f));
        engine::Json settings = engine::Json::parse(ads_testing::shipped("Settings/Ads.json"));
        if (!adsOn) settings["AdSdkKey"] = "short";
        g.writeContent("Settings/Ads.json", settings.dump());
        engine::SandboxAdConfig c = engine::SandboxAdConfig::load(g.host, "Settings/Ads");
        c.adUnits = AdSettings::load(g.host, false).adUnits();
        sdk = &engine::SandboxAdMediation::install(g.host, std::move(c));
        extraObjects.push_back(
            {{"name", "Screens"},
             {"components", {{{"type", "GamePlayUIManager"}, {"_LoadingCanvas", "Overlay"}, {"_LoseScreen", "Screens/Lose"}}}},
             {"children", {{{"name", "Lose"}, {"components", {{{"type", "Group"}}, {{"type", "UIFullScreenEffect"}, {"_CanvasGroup", "Screens/Lose"}}}}}}}});
        buildAndSettle();
        run(2.0f);  // the service starts with the screens; its ads load
        ui = GamePlayUIManager::_Instance.get();
        ads = g.host.findFirst<AdsManager>();
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(ads, nullptr);
        ASSERT_EQ(ads->isRewardVideoAvaiable(), adsOn);
        ui->ShowLosePopup();
        run(0.3f);
    }
    // Real frames of 1/50 s until the ad can be closed.
    void watchUntilClosable() {
        for (int n = 0; n < 400 && !sdk->closable(); ++n) g.host.runFrame(0.02f);
        ASSERT_TRUE(sdk->closable());
    }
};

// With an ad ready the button shows it: the reward starts the next run with the second car, and
// the level change waits for the ad to close.
TEST_F(WatchAdTest, TheWatchAdButtonShowsTheAdAndItsRewardStartsTheNextRunInTheSecondCar) {
    buildLoseScreen(true);
    ui->Action_BtnWatchAdsLoseLv();
    g.host.runFrame(0.02f);
    ASSERT_EQ(sdk->showing(), engine::AdFormat::Rewarded);
    ASSERT_NE(sdk->overlay(), nullptr);
    watchUntilClosable();
    EXPECT_EQ(gm->_StartCar, 1) << "rewarded when the countdown completed";
    run(3.f);  // the ad stays until closed: game time stands still, nothing changes
    EXPECT_EQ(sdk->showing(), engine::AdFormat::Rewarded);
    EXPECT_FALSE(gm->_LoadingCanvas->object().getComponent<engine::Group>()->alpha() > 0.f);
    sdk->requestClose();
    run(3.5f);
    ASSERT_NE(gm->MainCar(), nullptr);
    EXPECT_EQ(gm->MainCar()->CurrentLevel(), 1);
    EXPECT_EQ(gm->_ShowLevel, 1) << "tried again";
}

// An ad closed without its reward goes on without it.
TEST_F(WatchAdTest, AnAdClosedWithoutItsRewardGoesOnWithTheFirstCar) {
    buildLoseScreen(true);
    ui->Action_BtnWatchAdsLoseLv();
    g.host.runFrame(0.02f);
    ASSERT_EQ(sdk->showing(), engine::AdFormat::Rewarded);
    // The SDK reports the ad hidden early (a player leaving it by the system's back gesture).
    sdk->rewarded.hidden.raise(ads->settings().RewardedAdUnitId, engine::AdInfo{});
    run(3.5f);
    ASSERT_NE(gm->MainCar(), nullptr);
    EXPECT_EQ(gm->MainCar()->CurrentLevel(), 0);
}

// With ads off the button grants the reward at once and the level change goes on.
TEST_F(WatchAdTest, WithAdsOffTheButtonGrantsTheRewardAtOnce) {
    buildLoseScreen(false);
    ui->Action_BtnWatchAdsLoseLv();
    EXPECT_EQ(gm->_StartCar, 1);
    EXPECT_EQ(sdk->showing(), engine::AdFormat::None);
    run(3.5f);
    ASSERT_NE(gm->MainCar(), nullptr);
    EXPECT_EQ(gm->MainCar()->CurrentLevel(), 1);
}

}  // namespace
