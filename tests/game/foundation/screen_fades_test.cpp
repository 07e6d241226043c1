#include <gtest/gtest.h>

#include <vector>

#include "engine/media/media.h"
#include "game/foundation/LoadingControler.h"
#include "game/foundation/Overlord.h"
#include "game/foundation/SplashScene.h"
#include "game/levels/GamePlayManager.h"
#include "support/game_host.h"

using Korvath::Vehicle::Utils::SceneType;

namespace {
// One sample per fixed step: game time and the panel's state after that step.
struct Sample {
    double time;
    float alpha;
    float icon;
    bool interactable;
};

struct FadeTest : ::testing::Test {
    testing_support::GameHost g;
    std::vector<Sample> samples;

    engine::Group* panel() const { return g.host.find("Panel")->getComponent<engine::Group>(); }
    float icon() const {
        engine::SceneObject* o = g.host.find("Icon");
        return o ? o->node().localScale().x : -1.f;
    }
    void record(int steps) {
        for (int i = 0; i < steps; ++i) {
            g.host.runFixedSteps(1);
            if (!g.host.find("Panel")) return;
            samples.push_back({g.host.time().time(), panel()->alpha(), icon(), panel()->interactable()});
        }
    }
    // Game time of the first sample matching `pred`, or -1.
    template <class P>
    double firstTime(P pred) const {
        for (const Sample& s : samples)
            if (pred(s)) return s.time;
        return -1;
    }
};
}  // namespace

// Splash: 0.2 s wait, 0.5 s fade in by steps of dt / 0.5, exactly 1, 1 s hold, 0.5 s fade out,
// exactly 0, then the loading scene.
TEST_F(FadeTest, TheSplashFadesInHoldsFadesOutAndLoadsTheLoadingScene) {
    g.writeContent("Scenes/1.LoadingScene.json", R"({"objects": [{"name": "LoadingMarker"}]})");
    g.build(R"([{"name": "Panel", "components": [{"type": "Group"}, {"type": "SplashScene", "_BackGround": "Panel"}]}])");
    record(150);
    const double dt = g.host.time().fixedDeltaTime();
    EXPECT_NEAR(firstTime([](const Sample& s) { return s.alpha > 0.f; }), 0.2 + dt, 2 * dt);
    const double shown = firstTime([](const Sample& s) { return s.alpha == 1.f && s.interactable; });
    EXPECT_NEAR(shown, 0.7, 2 * dt);
    // Each fade step adds a fixed step's share of the fade.
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i].alpha > samples[i - 1].alpha && samples[i].alpha < 1.f && samples[i - 1].alpha > 0.f) {
            EXPECT_NEAR(samples[i].alpha - samples[i - 1].alpha, dt / 0.5, 1e-4);
        }
    const double fadingOut = firstTime([&](const Sample& s) { return s.time > shown && s.alpha < 1.f; });
    EXPECT_NEAR(fadingOut, shown + 1.0, 2 * dt);
    EXPECT_EQ(samples.back().alpha, 0.f);
    EXPECT_FALSE(samples.back().interactable);
    EXPECT_NEAR(samples.back().time, 2.2, 3 * dt);
    g.host.runFixedSteps(2);
    EXPECT_EQ(g.host.activeScene().name(), "1.LoadingScene");
    EXPECT_NE(g.host.find("LoadingMarker"), nullptr);
}

// The loading scene's overlay: 0.2 s wait, 0.2 s fade with the icon growing, exactly 1, a 2 s
// hold, then the director asks for the play scene.
TEST_F(FadeTest, TheLoadingOverlayShowsItselfThenAsksForThePlayScene) {
    g.build(R"([{"name": "Overlord", "components": [{"type": "Overlord"}]},
                {"name": "Panel", "components": [{"type": "Group"},
                   {"type": "LoadingControler", "_BackGround": "Panel", "_GameIcon": "Panel/Icon"}],
                 "children": [{"name": "Icon", "components": [{"type": "Image"}]}]}])");
    g.host.runFixedSteps(1);
    EXPECT_EQ(icon(), 0.f);
    EXPECT_EQ(panel()->alpha(), 0.f);
    record(40);
    const double dt = g.host.time().fixedDeltaTime();
    for (const Sample& s : samples)
        if (s.alpha > 0.f && s.alpha < 1.f) {
            EXPECT_FLOAT_EQ(s.icon, s.alpha);
        }
    const double shown = firstTime([](const Sample& s) { return s.alpha == 1.f && s.icon == 1.f && s.interactable; });
    EXPECT_NEAR(shown, 0.4, 2 * dt);
    EXPECT_TRUE(panel()->blocksTouches());
    EXPECT_EQ(Overlord::_Instance->_SceneType, SceneType::LoadingScene);
    g.host.runFixedSteps(int(2.0 / dt) - 40 + int(shown / dt) + 2);
    EXPECT_EQ(Overlord::_Instance->_SceneType, SceneType::GamePlayScene);
}

TEST_F(FadeTest, ShowWithACallbackCallsItAfterTheHoldAndAnEmptyOneDoesNothingMore) {
    g.build(R"([{"name": "Overlord", "components": [{"type": "Overlord"}]},
                {"name": "Panel", "components": [{"type": "Group", "alpha": 0},
                   {"type": "LoadingControler", "_ShowOnStart": false, "_BackGround": "Panel"}]}])");
    g.host.runFixedSteps(1);
    LoadingControler* overlay = g.host.find("Panel")->getComponent<LoadingControler>();
    double calledAt = -1;
    overlay->DoShow(Callback::of([&] { calledAt = g.host.time().time(); }));
    const double start = g.host.time().time();
    g.host.runFixedSteps(140);
    // Waits end on whole frames and the fade may take one step more: within four steps.
    EXPECT_NEAR(calledAt - start, 2.4, 0.08);

    overlay->DoShow(Callback());
    g.host.runFixedSteps(140);
    EXPECT_EQ(panel()->alpha(), 1.f);
    EXPECT_EQ(Overlord::_Instance->_SceneType, SceneType::LoadingScene);
}

// Hiding steps the alpha down from just below 1 whatever it finds, reaches exactly 0, then
// allows touch (without a callback) or calls the callback (with one).
TEST_F(FadeTest, HideFadesToZeroThenAllowsTouchOrCallsBack) {
    struct Case {
        bool withCallback;
        float startAlpha;
    } cases[] = {{false, 1.f}, {false, 0.f}, {true, 1.f}};
    for (const Case& c : cases) {
        testing_support::GameHost h;
        h.build(R"([{"name": "Overlord", "components": [{"type": "Overlord"}]},
                    {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_InitCar": false}]},
                    {"name": "Panel", "components": [{"type": "Group"},
                       {"type": "LoadingControler", "_ShowOnStart": false, "_BackGround": "Panel", "_GameIcon": "Panel/Icon"}],
                     "children": [{"name": "Icon", "components": [{"type": "Image"}]}]}])");
        h.host.runFixedSteps(1);
        auto* group = h.host.find("Panel")->getComponent<engine::Group>();
        auto* overlay = h.host.find("Panel")->getComponent<LoadingControler>();
        group->setAlpha(c.startAlpha);
        int calls = 0;
        if (c.withCallback) overlay->DoHide(Callback::of([&] { ++calls; }));
        else overlay->DoHide();
        EXPECT_NEAR(group->alpha(), 0.9f, 1e-5f);  // the first step runs at once
        h.host.runFixedSteps(12);
        EXPECT_EQ(group->alpha(), 0.f);
        EXPECT_EQ(h.host.find("Icon")->node().localScale(), engine::Vec3(0.f));
        EXPECT_FALSE(group->interactable());
        EXPECT_FALSE(group->blocksTouches());
        EXPECT_EQ(GamePlayManager::_Instance->AllowContact(), !c.withCallback);
        EXPECT_EQ(calls, c.withCallback ? 1 : 0);
    }
}

// The last step of a fade carries the icon one step past its end, to 1.1 on the way in and to
// -0.1 on the way out (the panel's alpha stays within 0..1), before the next step settles it at
// exactly 1 or 0.
TEST_F(FadeTest, TheIconOvershootsForOneStepBeforeItSettles) {
    g.build(R"([{"name": "Overlord", "components": [{"type": "Overlord"}]},
                {"name": "Panel", "components": [{"type": "Group", "alpha": 0},
                   {"type": "LoadingControler", "_ShowOnStart": false, "_BackGround": "Panel", "_GameIcon": "Panel/Icon"}],
                 "children": [{"name": "Icon", "components": [{"type": "Image"}]}]}])");
    g.host.runFixedSteps(1);
    LoadingControler* overlay = g.host.find("Panel")->getComponent<LoadingControler>();
    overlay->DoShow(Callback());
    record(40);
    overlay->DoHide();
    samples.push_back({g.host.time().time(), panel()->alpha(), icon(), panel()->interactable()});
    record(20);
    std::vector<float> past;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].icon > 1.f + 1e-4f || samples[i].icon < -1e-4f) {
            past.push_back(samples[i].icon);
            ASSERT_LT(i + 1, samples.size());
            EXPECT_EQ(samples[i + 1].icon, samples[i].icon > 1.f ? 1.f : 0.f) << "settled at the next step";
            EXPECT_EQ(samples[i].alpha, samples[i].icon > 1.f ? 1.f : 0.f) << "the alpha is clamped";
        }
    ASSERT_EQ(past.size(), 2u);
    EXPECT_NEAR(past[0], 1.1f, 1e-4f);
    EXPECT_NEAR(past[1], -0.1f, 1e-4f);
}
