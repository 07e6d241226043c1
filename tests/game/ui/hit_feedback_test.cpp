// What a hit looks like: the camera shakes on top of its glide, the screen's edges flash red and
// a damage number rises over the car; a crowd's bites count up in one number. The car, its
// guidance and the steering go exactly as without the shake.
#include <gtest/gtest.h>

#include "engine/media/ui.h"
#include "game/foundation/GameSettings.h"
#include "game/ui/HitFeedback.h"
#include "../vehicle/vehicle_rig.h"

namespace {
using vehicle_test::CarRig;
using vehicle_test::ObjectType;

// The rig's car with the feedback the play scene adds: an edge flash and two number panels.
struct HitRig : CarRig {
    HitRig() {
        g.build(R"([
          {"name": "Flash", "components": [{"type": "Group", "alpha": 0}]},
          {"name": "Number1", "active": false, "components": [{"type": "TextLabel"}]},
          {"name": "Number2", "active": false, "components": [{"type": "TextLabel"}]},
          {"name": "Feedback", "components": [{"type": "HitFeedback", "_Flash": "Flash", "_Numbers": ["Number1", "Number2"]}]}])");
        feedback = HitFeedback::_Instance.get();
        flash = host.find("Flash")->getComponent<engine::Group>();
        car->_ForceStop = false;
        frames(1);
    }
    ZombieController* zombie(float dmg) {
        auto* z = host.createObject("Zombie")->addComponent<ZombieController>();
        z->_Dmg = dmg;
        return z;
    }
    // `n` frames of 1/50 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) host.runFrame(0.02f);
    }
    HitFeedback* feedback = nullptr;
    engine::Group* flash = nullptr;
};

}  // namespace

TEST(HitFeedback, ABlockShakesFlashesAndShowsItsCostOverTheCar) {
    HitRig r;
    r.enter(r.gate(ObjectType::Block, -30));
    EXPECT_FLOAT_EQ(r.car->Hp(), 95);
    EXPECT_GT(r.flash->alpha(), 0.5f);
    ASSERT_EQ(r.feedback->LiveNumbers(), std::vector<std::string>{"-30"});
    r.frames(1);
    EXPECT_GT(glm::length(r.camera->ShakeOffset()), 0.f);
    engine::TextLabel* number = r.host.find("Number1")->getComponent<engine::TextLabel>();
    EXPECT_GT(number->node().position().y, r.car->node().position().y + 6.f) << "above the car and its bar";
    EXPECT_NEAR(number->node().position().z, r.car->node().position().z + 3.f, 0.5f) << "it follows the car";
    r.frames(60);  // more than a second
    EXPECT_FLOAT_EQ(r.flash->alpha(), 0.f);
    EXPECT_TRUE(r.feedback->LiveNumbers().empty());
    EXPECT_FALSE(number->object().activeSelf());
    EXPECT_EQ(r.camera->ShakeOffset(), engine::Vec3(0.f));
}

TEST(HitFeedback, ACrowdsBitesCountUpInOneNumberAndAPauseStartsANewOne) {
    HitRig r;
    ZombieController* z = r.zombie(3);
    for (int bite = 0; bite < 5; ++bite) {
        r.car->GetCollider(&r.slot("Body")->object(), z);
        r.frames(5);
    }
    EXPECT_EQ(r.feedback->LiveNumbers(), std::vector<std::string>{"-15"});
    r.frames(60);  // the crowd is behind: a second later a new bite starts over
    r.car->GetCollider(&r.slot("Body")->object(), z);
    EXPECT_EQ(r.feedback->LiveNumbers(), std::vector<std::string>{"-3"});
    // A block during a crowd gets its own number; the saw's cancelled bite shows nothing.
    r.enter(r.gate(ObjectType::Block, -20));
    r.car->GetCollider(&r.slot("FrontSaw")->object(), z);
    EXPECT_EQ(r.feedback->LiveNumbers(), (std::vector<std::string>{"-20", "-3"}));
}

TEST(HitFeedback, TheShakeNeverMovesTheCarOrTheCameraAnchors) {
    // One rig at a time (its parts are singletons): the same loss with and without the hit.
    auto run = [](bool hit) {
        HitRig r;
        std::vector<engine::Vec3> track;
        for (int step = 0; step < 40; ++step) {
            if (step == 5 && hit) r.enter(r.gate(ObjectType::HugeFuel, -50));
            if (step == 5 && !hit) r.car->_Hp -= 50;
            r.host.runFixedSteps(1);
            if (step == 6 && hit) EXPECT_GT(glm::length(r.camera->ShakeOffset()), 0.f);
            track.insert(track.end(), {r.car->node().position(), r.follow->position(), r.guidance->position()});
        }
        return track;
    };
    const std::vector<engine::Vec3> plain = run(false);
    EXPECT_EQ(run(true), plain);
}

TEST(HitFeedback, NoShakeWithTheSettingOffButTheFlashAndNumberStay) {
    HitRig r;
    GameSettings off;
    off.screenShake = false;
    off.Save(r.host.store());
    r.enter(r.gate(ObjectType::Block, -30));
    r.host.runFixedSteps(2);
    EXPECT_EQ(r.camera->ShakeOffset(), engine::Vec3(0.f));
    EXPECT_EQ(r.feedback->LiveNumbers().size(), 1u);
}
