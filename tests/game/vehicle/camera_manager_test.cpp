#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "game/vehicle/CameraManager.h"
#include "support/game_host.h"

namespace {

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
    EXPECT_NEAR(first, 45, 0.5f);
    r.g.host.runFixedSteps(20);
    const engine::Vec3 forward = r.camera->node().forward();
    EXPECT_NEAR(forward.x, 1, 1e-3f);
}

TEST(CameraManager, ResetPositionPutsTheAnchorsBackAndTheCameraGlides) {
    CameraRig r;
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
