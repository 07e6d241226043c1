#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/media/animation.h"
#include "game/levels/GamePlayManager.h"
#include "game/zombies/ZombieAnimationController.h"
#include "game/zombies/ZombieAnimationController2.h"
#include "game/zombies/ZombieController.h"
#include "support/game_host.h"

namespace {

using engine::Json;
using engine::Vec3;

// One looping clip of a second that holds the node at x = `x` (so that poses tell clips apart).
Json clip(const std::string& name, float x, bool loop = true) {
    return {{"name", name}, {"length", 1}, {"loop", loop}, {"tracks", {{{"path", ""}, {"keys", {{{"time", 0}, {"position", {x, 0, 0}}}}}}}}};
}

// A zombie's animated part with both drivers' parts: a state-machine animator with the states
// the base driver asks for, and a clip player with the variant's clips plus "wave" on layer 1.
// `variant` picks which driver sits on it; `withAnimator` false leaves the base's animator out.
struct Driven {
    testing_support::GameHost g;
    engine::SceneObject* self = nullptr;
    ZombieAnimationController* driver = nullptr;
    engine::Animator* animator = nullptr;
    engine::ClipPlayer* player = nullptr;

    explicit Driven(bool variant, bool withAnimator = true, const std::string& name = "Zombie") { add(variant, withAnimator, name); }
    Driven() = default;

    ZombieAnimationController* add(bool variant, bool withAnimator, const std::string& name) {
        Json states = Json::array(), clips = Json::array();
        const char* names[] = {"UnderGround", "Appear", "Run", "Dead", "Idle1", "Idle2"};
        for (int i = 0; i < 6; ++i) {
            clips.push_back(clip(names[i], float(i)));
            states.push_back({{"name", names[i]}, {"clip", names[i]}, {"loop", true}});
        }
        Json playerClips = Json::array();
        const char* variantClips[] = {"climb", "die", "IdleA", "IdleB", "RunA", "RunB", "RunC", "wave"};
        for (int i = 0; i < 8; ++i) playerClips.push_back(clip(variantClips[i], 10.f + float(i)));
        Json components = Json::array();
        if (withAnimator)
            components.push_back({{"type", "Animator"}, {"clips", clips}, {"layers", {{{"name", "Base"}, {"defaultState", "UnderGround"}, {"states", states}}}}});
        components.push_back({{"type", "ClipPlayer"}, {"playOnEnable", false}, {"clips", playerClips}});
        Json d = {{"type", variant ? "ZombieAnimationController2" : "ZombieAnimationController"}};
        if (withAnimator) d["_Controller"] = name;
        if (variant) {
            d["_Animation"] = name;
            d["_ListIdleName"] = {"IdleA", "IdleB"};
            d["_ListRunName"] = {"RunA", "RunB", "RunC"};
        } else {
            d["_ListIdleName"] = {"Idle1", "Idle2"};
        }
        components.push_back(d);
        self = g.build(Json::array({{{"name", name}, {"components", components}}}).dump()).front();
        driver = self->getComponent<ZombieAnimationController>();
        animator = self->getComponent<engine::Animator>();
        player = self->getComponent<engine::ClipPlayer>();
        player->setLayer("wave", 1);
        return driver;
    }
    void frames(int n, float seconds = 0.02f) {
        for (int i = 0; i < n; ++i) g.host.runFrame(seconds);
    }
    // The run or idle clip of the variant that plays now ("" for none, "?" for several).
    std::string playing(const std::vector<std::string>& names) const {
        std::string out;
        for (const std::string& n : names)
            if (player->isPlaying(n)) out = out.empty() ? n : "?";
        return out;
    }
};

}  // namespace

// Zombies of one group come up out of step: each driver starts its appear animation at a random
// moment between 0 and 0.5 s after it is asked to.
TEST(ZombieAnimation, AppearComesAtARandomMomentWithinHalfASecond) {
    for (const bool variant : {false, true}) {
        SCOPED_TRACE(variant ? "clip player" : "animator");
        engine::random::seed(11);
        Driven d;
        std::vector<ZombieAnimationController*> drivers;
        for (int i = 0; i < 40; ++i) drivers.push_back(d.add(variant, true, "Z" + std::to_string(i)));
        d.frames(1);
        std::vector<engine::SceneObject*> objects;
        for (int i = 0; i < 40; ++i) objects.push_back(d.g.host.find("Z" + std::to_string(i)));
        const double start = d.g.host.time().time();
        for (auto* driver : drivers) driver->ActivateAppearDelay();
        std::vector<double> delays(40, -1);
        for (int f = 0; f < 40; ++f) {
            d.frames(1);
            for (int i = 0; i < 40; ++i) {
                const bool up = variant ? objects[size_t(i)]->getComponent<engine::ClipPlayer>()->isPlaying("climb")
                                        : objects[size_t(i)]->getComponent<engine::Animator>()->currentState() == "Appear";
                if (up && delays[size_t(i)] < 0) delays[size_t(i)] = d.g.host.time().time() - start;
            }
        }
        ASSERT_TRUE(std::none_of(delays.begin(), delays.end(), [](double t) { return t < 0; })) << "every one appears";
        const auto [lo, hi] = std::minmax_element(delays.begin(), delays.end());
        EXPECT_LE(*hi, 0.5 + 0.021);
        EXPECT_GT(*hi, 0.4) << "spread over the whole half second";
        EXPECT_LT(*lo, 0.1);
    }
}

// The end of the appear animation picks an idle at random and starts it one fixed step later;
// the variant starts its idle clip at a random phase, alone (the overlay layer stops too).
TEST(ZombieAnimation, IdleStartsOneFixedStepAfterTheAppearEnds) {
    for (const bool variant : {false, true}) {
        SCOPED_TRACE(variant ? "clip player" : "animator");
        engine::random::seed(3);
        Driven d(variant);
        d.frames(1);
        const std::vector<std::string> idles = variant ? std::vector<std::string>{"IdleA", "IdleB"} : std::vector<std::string>{"Idle1", "Idle2"};
        auto current = [&] { return variant ? d.playing(idles) : d.animator->currentState(); };
        std::set<std::string> picked;
        std::vector<float> phases;
        for (int round = 0; round < 12; ++round) {
            d.player->stop();
            d.driver->ActivateAppear();
            d.player->play("wave");
            d.frames(1);
            d.driver->EndAppear();
            ASSERT_TRUE(d.driver->isScheduled("ActivateIdle"));
            d.frames(1, 0.012f);
            EXPECT_EQ(std::count(idles.begin(), idles.end(), current()), 0) << "not before a fixed step has passed";
            d.frames(1, 0.012f);
            const std::string idle = current();
            ASSERT_EQ(std::count(idles.begin(), idles.end(), idle), 1) << "round " << round << ": " << idle;
            picked.insert(idle);
            if (variant) {
                EXPECT_FALSE(d.player->isPlaying("climb"));
                EXPECT_FALSE(d.player->isPlaying("wave")) << "every clip stops, not only the idle's layer";
                phases.push_back(d.player->normalizedTime(idle));
            }
        }
        EXPECT_EQ(picked.size(), 2u) << "both idles come up";
        if (variant) {
            const auto [lo, hi] = std::minmax_element(phases.begin(), phases.end());
            EXPECT_LT(*lo, 0.35f);
            EXPECT_GT(*hi, 0.65f);
            EXPECT_LE(*hi, 1.1f);
        }
    }
}

// The charge: the animator's "Run" always starts from its beginning; the variant cross-fades to a
// run clip picked at random on every call, which starts from its beginning too.
TEST(ZombieAnimation, RunStartsFromItsBeginningOnARandomClip) {
    {
        Driven d(false);
        d.driver->ActivateRun();
        d.frames(15);
        EXPECT_GT(d.animator->normalizedTime(), 0.25f);
        d.driver->ActivateRun();
        EXPECT_EQ(d.animator->currentState(), "Run");
        EXPECT_EQ(d.animator->normalizedTime(), 0.f);
    }
    engine::random::seed(5);
    Driven d(true);
    const std::vector<std::string> runs = {"RunA", "RunB", "RunC"};
    std::set<std::string> picked;
    for (int i = 0; i < 30; ++i) {
        d.player->stop();
        for (const std::string& r : runs) d.player->setNormalizedTime(r, 0.5f);
        d.driver->ActivateRun();
        const std::string run = d.playing(runs);
        ASSERT_EQ(std::count(runs.begin(), runs.end(), run), 1) << run;
        EXPECT_EQ(d.player->normalizedTime(run), 0.f);
        picked.insert(run);
    }
    EXPECT_EQ(picked.size(), 3u) << "every run clip comes up";
}

// The variant's cross-fades last 0.2 s and take out every other playing clip, also those on
// other layers (an overlay left playing would keep posing the zombie).
TEST(ZombieAnimation, TheVariantsCrossFadesTakeOutEveryOtherClipIn02Seconds) {
    struct Case {
        void (ZombieAnimationController::*operation)();
        std::vector<std::string> to;
    };
    const Case cases[] = {{&ZombieAnimationController::ActivateAppear, {"climb"}},
                          {&ZombieAnimationController::ActivateRun, {"RunA", "RunB", "RunC"}},
                          {&ZombieAnimationController::ActivateDead, {"die"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.front());
        Driven d(true);
        d.player->play("IdleA");
        d.player->play("wave");
        d.frames(2);
        (d.driver->*c.operation)();
        d.frames(8);  // 0.16 s: both still fading out
        EXPECT_TRUE(d.player->isPlaying("IdleA"));
        EXPECT_TRUE(d.player->isPlaying("wave"));
        d.frames(3);  // 0.22 s
        EXPECT_FALSE(d.player->isPlaying("IdleA"));
        EXPECT_FALSE(d.player->isPlaying("wave")) << "the overlay layer fades out too";
        const std::string now = d.playing(c.to);
        ASSERT_EQ(std::count(c.to.begin(), c.to.end(), now), 1) << now;
        // Alone at full weight: the pose is the new clip's own.
        EXPECT_FLOAT_EQ(d.self->node().localPosition().x, d.player->findClip(now)->tracks[0].keys[0].position->x);
    }
}

// A thrown zombie's animator is removed, so the ragdoll is no longer posed; the variant keeps its
// clip player (only the base's animator goes); without an animator nothing happens.
TEST(ZombieAnimation, RemoveAnimatorTakesOnlyTheAnimator) {
    for (const bool variant : {false, true}) {
        Driven d(variant);
        d.driver->RemoveAnimator();
        d.frames(1);
        EXPECT_EQ(d.self->getComponent<engine::Animator>(), nullptr);
        EXPECT_NE(d.self->getComponent<engine::ClipPlayer>(), nullptr);
        EXPECT_NE(d.self->getComponent<ZombieAnimationController>(), nullptr);
    }
    for (const bool variant : {false, true}) {
        Driven d(variant, false);
        d.driver->ActivateAppearDelay();
        d.driver->EndAppear();
        EXPECT_FALSE(d.driver->isScheduled("ActivateAppear")) << "the delayed start needs the animator";
        EXPECT_FALSE(d.driver->isScheduled("ActivateIdle")) << "so does the idle pick";
        d.driver->RemoveAnimator();
        d.frames(1);
        EXPECT_NE(d.self->getComponent<engine::ClipPlayer>(), nullptr);
    }
}

// Through the project's zombie: once thrown by the car, its animator is gone and the limbs move
// under physics alone; a standing zombie keeps its animator.
TEST(ZombieAnimation, AThrownZombieOfTheTemplateLosesItsAnimator) {
    testing_support::GameHost g(true);
    g.build(R"([{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 400]}]},
                {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true, "_InitCar": false}]},
                {"name": "Thrower", "position": [0, 0, -5]}])");
    engine::SceneObject* thrown = g.host.instantiate("Zombies/Zombie", Vec3(0, 0, 0), engine::kIdentityRotation);
    engine::SceneObject* standing = g.host.instantiate("Zombies/Zombie", Vec3(5, 0, 0), engine::kIdentityRotation);
    ASSERT_NE(thrown, nullptr);
    g.host.runFixedSteps(40);
    ASSERT_NE(thrown->getComponent<engine::Animator>(), nullptr);
    thrown->getComponent<ZombieController>()->GoFly(&g.host.find("Thrower")->node(), 0.f, 15.f);
    g.host.runFixedSteps(2);
    EXPECT_EQ(thrown->getComponent<engine::Animator>(), nullptr);
    EXPECT_NE(standing->getComponent<engine::Animator>(), nullptr);
}
