/*
 * Drives a camera that glides after a follow point and turns towards a look point, one fixed
 * physics step at a time, and compares its place and rotation with numbers worked out by hand.
 * Each test builds its own rig, moves the two anchor nodes, runs a counted number of steps and
 * reads the camera's node. The camera is reached through a singleton, so a test must not build a
 * second rig while the first lives.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "game/foundation/GameSettings.h"
#include "game/vehicle/CameraManager.h"
#include "support/game_host.h"

namespace {

// The host in g owns the scene; camera, follow and look only borrow from it and are valid as long
// as the rig lives. Camera and follow point start at the same place, so the glide has no gap until
// a test moves an anchor.
struct CameraRig {
    CameraRig() {
        g.build(R"([
          {"name": "Follow", "position": [0, 18, -22]},
          {"name": "Look", "position": [0, 0, 0]},
          {"name": "Camera", "position": [0, 18, -22],
           "components": [{"type": "CameraManager", "_FollowPoint": "Follow", "_LookPoint": "Look"}]}])");
        camera = CameraManager::_Instance.get();
        follow = &g.host.find("Follow")->node();
        look = &g.host.find("Look")->node();
    }
    engine::Vec3 at() const { return camera->node().position(); }
    testing_support::GameHost g;
    CameraManager* camera = nullptr;
    engine::Node* follow = nullptr;
    engine::Node* look = nullptr;
};

}  // namespace

TEST(CameraManager, CoversATenthOfTheGapPerStepAtTwoHundredthsOfASecond) {
    CameraRig r;
    r.g.host.runFixedSteps(1);  // start remembers the anchors
    r.follow->setPosition(engine::Vec3(10, 18, 78));
    r.g.host.runFixedSteps(1);
    // The gap is (10, 0, 100), so the first step adds 1 and 10. The second takes a tenth of what
    // is left, 9 and 90, giving x 1.9 and z -3.
    EXPECT_NEAR(r.at().x, 1, 1e-4f);
    EXPECT_NEAR(r.at().z, -12, 1e-4f);
    r.g.host.runFixedSteps(1);
    EXPECT_NEAR(r.at().x, 1.9f, 1e-4f);
    EXPECT_NEAR(r.at().z, -3, 1e-4f);
}

TEST(CameraManager, TurnsHalfWayEachStepToFaceTheLookPoint) {
    CameraRig r;
    r.look->setPosition(engine::Vec3(30, 18, -22));  // straight to the right of the camera
    r.g.host.runFixedSteps(1);
    const float first = engine::angleBetween(r.camera->node().rotation(), engine::kIdentityRotation);
    // The look point is 90 degrees off, so half is 45; each later step halves the rest.
    EXPECT_NEAR(first, 45, 0.5f);
    r.g.host.runFixedSteps(20);
    const engine::Vec3 forward = r.camera->node().forward();
    EXPECT_NEAR(forward.x, 1, 1e-3f);
}

TEST(CameraManager, ResetPositionPutsTheAnchorsBackAndTheCameraGlides) {
    CameraRig r;
    // The anchors must be remembered before they are moved, or the reset would have the wrong
    // places to go back to.
    r.g.host.runFixedSteps(1);
    r.follow->setPosition(engine::Vec3(0, 18, 978));
    r.look->setPosition(engine::Vec3(0, 0, 1000));
    r.g.host.runFixedSteps(300);
    ASSERT_NEAR(r.at().z, 978, 0.1f);
    r.camera->ResetPosition();
    EXPECT_EQ(r.follow->position(), engine::Vec3(0, 18, -22));
    EXPECT_EQ(r.look->position(), engine::Vec3(0));
    EXPECT_NEAR(r.at().z, 978, 0.1f) << "the camera itself does not jump";
    r.g.host.runFixedSteps(1);
    // The follow point is back at -22, a gap of 1000, of which one step covers 100.
    EXPECT_NEAR(r.at().z, 978 - 100, 0.1f);
    r.g.host.runFixedSteps(300);
    EXPECT_NEAR(r.at().z, -22, 0.01f);
}

TEST(CameraManager, ASecondRigRemovesItself) {
    CameraRig r;
    engine::SceneObject* second = r.g.host.createObject("Camera2");
    second->addComponent<CameraManager>();
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(CameraManager::_Instance.get(), r.camera);
}

// The shake rides on top of the glide: the glide under it goes exactly as without it, the
// offset dies out, a weaker shake does not cut a stronger one short, and no random numbers go.
TEST(CameraShake, AnOffsetOnTopOfAnUnchangedGlideThatDiesOut) {
    // One rig at a time (the rig is a singleton): first the glide alone, then with a shake.
    struct Step {
        engine::Vec3 position;
        engine::Quat rotation;
    };
    auto run = [](bool shake, std::vector<Step>& steps, std::vector<engine::Vec3>& offsets) {
        CameraRig r;
        r.g.host.runFixedSteps(1);
        r.follow->setPosition(engine::Vec3(4, 18, 200));
        r.look->setPosition(engine::Vec3(0, 0, 222));
        if (shake) {
            r.camera->Shake(0.5f, 0.3f);
            r.camera->Shake(0.1f, 0.3f);  // weaker: the first goes on
        }
        for (int step = 0; step < 20; ++step) {
            r.g.host.runFixedSteps(1);
            steps.push_back({r.at(), r.camera->node().rotation()});
            offsets.push_back(r.camera->ShakeOffset());
        }
    };
    std::vector<Step> plain, shaken;
    std::vector<engine::Vec3> none, offsets;
    run(false, plain, none);
    engine::random::seed(7);
    run(true, shaken, offsets);
    // Same seed, same first draw: the two values match only if the whole shaken run drew nothing.
    const float next = engine::random::range(0.f, 1.f);
    engine::random::seed(7);
    EXPECT_EQ(engine::random::range(0.f, 1.f), next) << "the shake drew no random numbers";

    float largest = 0.f;
    for (size_t i = 0; i < plain.size(); ++i) {
        largest = std::max(largest, glm::length(offsets[i]));
        EXPECT_LT(glm::length(shaken[i].position - offsets[i] - plain[i].position), 1e-4f) << "step " << i;
        EXPECT_EQ(shaken[i].rotation, plain[i].rotation) << "step " << i;
    }
    // The weaker shake alone, at 0.1, could not reach this.
    EXPECT_GT(largest, 0.3f) << "the stronger shake was kept";
    EXPECT_LE(largest, 0.5f * 1.2f);
    EXPECT_EQ(offsets.back(), engine::Vec3(0.f)) << "gone after 0.3 s";
    // Exact equality: no trace of the offset may stay in the glide.
    EXPECT_EQ(shaken.back().position, plain.back().position);
}

TEST(CameraShake, OffWhenThePlayerSwitchedScreenShakeOff) {
    CameraRig r;
    ASSERT_TRUE(GameSettings::Load(r.g.host.store()).screenShake) << "on when nothing is stored";
    GameSettings off;
    off.screenShake = false;
    off.Save(r.g.host.store());
    r.g.host.runFixedSteps(1);
    // Half a second outlasts the single step below, so a zero offset cannot come from the shake
    // having run out.
    r.camera->Shake(1.f, 0.5f);
    r.g.host.runFixedSteps(1);
    EXPECT_EQ(r.camera->ShakeOffset(), engine::Vec3(0.f));
}
