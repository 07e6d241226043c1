#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "engine/services/sandbox_social.h"
#include "game/services/ZelvoManager.h"

using namespace ads_testing;

namespace {

struct ZelvoRig : AdsRig {
    engine::SandboxSocial* social = nullptr;
    void installSocial(bool succeeds) {
        engine::SandboxSocialConfig c;
        c.dataDir = g.test.data;
        c.initSucceeds = succeeds;
        social = &engine::SandboxSocial::install(g.host, c);
    }
    ZelvoManager* place() {
        g.build(R"([{"name": "Zelvo", "components": [{"type": "ZelvoManager"}]}])");
        return g.host.find("Zelvo")->getComponent<ZelvoManager>();
    }
};
struct ZelvoTest : ::testing::Test, ZelvoRig {};

// The start-up: initialise unless already initialised, then one activation; a failed
// initialisation is logged and records nothing.
TEST_F(ZelvoTest, StartUpInitialisesOnceAndRecordsOneActivation) {
    struct Case {
        const char* what;
        bool alreadyInitialised;
        bool succeeds;
        int initializeCalls;
        int activations;
    } cases[] = {
        {"already initialised", true, true, 0, 1},
        {"initialised at start", false, true, 1, 1},
        {"initialisation fails", false, false, 1, 0},
    };
    for (const Case& c : cases) {
        ZelvoRig t;
        t.installSocial(c.succeeds);
        if (c.alreadyInitialised) {
            t.social->initialize(nullptr, nullptr);
            t.g.host.runFrame(0.02f);
        }
        const int before = t.social->initializeCalls();
        t.place();
        EXPECT_EQ(t.social->activations(), c.alreadyInitialised ? 1 : 0) << c.what << ": at once only if initialised";
        t.seconds(0.1);
        EXPECT_EQ(t.social->initializeCalls() - before, c.initializeCalls) << c.what;
        EXPECT_EQ(t.social->activations(), c.activations) << c.what;
        EXPECT_EQ(t.log.contains("Failed to Initialize the Zelvo SDK"), !c.succeeds) << c.what;
    }
}

// The SDK's cover stops game time; the game shown again runs at 1, whatever it was before.
TEST_F(ZelvoTest, OnHideGameStopsTimeAndShowingTheGameAgainRunsItAtOne) {
    installSocial(true);
    ZelvoManager* zelvo = place();
    g.host.time().setTimeScale(0.25f);
    zelvo->OnHideGame(false);
    EXPECT_EQ(g.host.time().timeScale(), 0.f);
    zelvo->OnHideGame(true);
    EXPECT_EQ(g.host.time().timeScale(), 1.f);
}

// In play, the sandbox ad covers the game through the social SDK's game-shown path: time stands
// still while it shows, and the manager survives the change of scene to hear it.
TEST_F(ZelvoTest, ARewardedAdReachesOnHideGameAcrossAChangeOfScene) {
    installSocial(true);
    place();
    g.writeContent("Scenes/Next.json", R"({"objects": []})");
    ASSERT_TRUE(g.host.loadScene("Next"));
    ASSERT_NE(g.host.findFirst<ZelvoManager>(), nullptr);
    startLoaded();
    ads->ShowRewardVideo("", "", nullptr, nullptr, nullptr);
    seconds(0.1);
    EXPECT_EQ(g.host.time().timeScale(), 0.f);
    const double frozen = g.host.time().time();
    watchToTheEnd();
    EXPECT_EQ(g.host.time().timeScale(), 1.f);
    EXPECT_DOUBLE_EQ(g.host.time().time(), frozen + 0.0) << "no game time passed under the ad";
}

}  // namespace
