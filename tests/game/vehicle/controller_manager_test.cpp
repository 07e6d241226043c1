/*
 * These tests feed finger positions into the engine's pointer, run frames of a car rig and check
 * what comes out: the steering rate, the sideways position of the guidance and the car's stop
 * flag. Contact counts only while the director's _AllowContact is set, so the tests switch it on
 * before they expect a reaction. The pointer is reached through the engine rather than the rig,
 * and its held flag decides whether the next contact is a press or a move.
 */
#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/media/input.h"
#include "game/vehicle/vehicle_rig.h"

using namespace vehicle_test;

namespace {

// Presses (or moves) the finger at x and runs one frame of 0.02 s.
void holdAt(CarRig& r, float x) {
    if (engine::pointer().held) engine::pointerMove(x, 600);
    else engine::pointerDown(x, 600);
    r.host.runFrame(0.02f);
}

}  // namespace

TEST(ControllerManager, RateFromThePointerAgainstHalfTheWidthInWholePixels) {
    struct Case {
        int width;
        float x, rate;
    } cases[] = {
        {1081, 1081, 541.f / 540.f},  // half is 540: slightly above 1
        {1081, 540, 0},
        {720, 360, 0},
        {720, 0, -1},
        {720, 720, 1},
        {720, 540, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.x));
        CarRig r;
        r.director->_AllowContact = true;
        // The width has to be in place before holdAt, whose frame computes the rate from it.
        engine::pointer().screenWidth = c.width;
        holdAt(r, c.x);
        EXPECT_FLOAT_EQ(r.input->Rate(), c.rate);
    }
}

TEST(ControllerManager, AtTheCentreNeitherGuidanceNorCarSlide) {
    CarRig r;
    r.director->_AllowContact = true;
    r.car->_TurnSpeedRate = 0.8f;
    r.guidance->setPosition(engine::Vec3(4, 0, 0));
    // 360 is the middle of the rig's 720 pixels, so the rate is 0: the guidance keeps its offset
    // of 4 while the car's leftover turn rate dies away within 0.6 s.
    for (int i = 0; i < 30; ++i) holdAt(r, 360);
    EXPECT_FLOAT_EQ(r.guidance->position().x, 4);
    EXPECT_NEAR(r.car->_TurnSpeedRate, 0, 1e-3f);
}

TEST(ControllerManager, TheLeftEdgeMovesTheGuidanceAtSixtyPerSecondUntilMinusTen) {
    CarRig r;
    r.director->_AllowContact = true;
    holdAt(r, 0);
    // Rate -1 x 60 units per second x 0.02 s = -1.2 for one frame.
    EXPECT_FLOAT_EQ(r.guidance->position().x, -1.2f);
    for (int i = 0; i < 7; ++i) holdAt(r, 0);
    EXPECT_NEAR(r.guidance->position().x, -9.6f, 1e-4f);
    // Eight frames reach -9.6; the ninth would reach -10.8 and is held at -10.
    holdAt(r, 0);
    EXPECT_FLOAT_EQ(r.guidance->position().x, -10);
}

TEST(ControllerManager, ReleasingSetsTheRateToZero) {
    CarRig r;
    r.director->_AllowContact = true;
    holdAt(r, 700);
    ASSERT_GT(r.input->Rate(), 0.9f);
    engine::pointerUp(700, 600);
    r.host.runFrame(0.02f);
    EXPECT_FLOAT_EQ(r.input->Rate(), 0);
}

TEST(ControllerManager, AReleaseWhileContactIsNotAllowedIsNotSeen) {
    CarRig r;
    r.director->_AllowContact = true;
    holdAt(r, 540);
    r.director->_AllowContact = false;
    engine::pointerUp(540, 600);
    r.host.runFrame(0.02f);
    EXPECT_FLOAT_EQ(r.input->Rate(), 0.5f);
    r.director->_AllowContact = true;
    r.host.runFrame(0.02f);
    EXPECT_FLOAT_EQ(r.input->Rate(), 0.5f) << "the release is gone; the rate waits for the next touch";
    // (90 - 360) / 360 = -0.75.
    holdAt(r, 90);
    EXPECT_FLOAT_EQ(r.input->Rate(), -0.75f);
}

TEST(ControllerManager, EveryTouchWhileAllowedReleasesTheCar) {
    CarRig r;
    ASSERT_TRUE(r.car->_ForceStop);
    holdAt(r, 360);  // not yet allowed
    EXPECT_TRUE(r.car->_ForceStop);
    r.director->_AllowContact = true;
    holdAt(r, 360);
    EXPECT_FALSE(r.car->_ForceStop);
    // After a plain stop the next touch starts the car again.
    r.car->DoForceStop();
    // The finger is still down, so this is a move: held contact clears the stop without a new
    // press.
    holdAt(r, 360);
    EXPECT_FALSE(r.car->_ForceStop);
}

TEST(ControllerManager, AFingerNeverReleasesACarWhoseRunIsOver) {
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        CarRig r;
        r.director->_AllowContact = true;
        holdAt(r, 360);
        // Proves the car was released first, so a stop seen later comes from the end of the run
        // and not from the initial state.
        ASSERT_FALSE(r.car->_ForceStop);
        if (won) {
            r.car->DoWin();
        } else {
            r.car->_Hp = 0;
            r.car->ReduceHp(nullptr, false, 0);  // the defeat check
        }
        for (int i = 0; i < 150; ++i) holdAt(r, 360);  // the finger stays down past the stop
        EXPECT_TRUE(r.car->_ForceStop);
        engine::pointerUp(360, 600);
        r.host.runFrame(0.02f);
        holdAt(r, 400);  // and a fresh touch
        EXPECT_TRUE(r.car->_ForceStop);
        const float z = r.car->node().position().z;
        r.host.runFixedSteps(10);
        EXPECT_FLOAT_EQ(r.car->node().position().z, z);
        engine::pointerUp(400, 600);
        r.host.runFrame(0.02f);
    }
}

TEST(ControllerManager, ANarrowScreenCannotSteer) {
    CarRig r;
    r.director->_AllowContact = true;
    // 1 / 2 is 0 in whole pixels, so the rate must come out as 0 instead of a division by zero.
    engine::pointer().screenWidth = 1;  // half is 0
    holdAt(r, 1);
    EXPECT_FLOAT_EQ(r.input->Rate(), 0);
    EXPECT_FLOAT_EQ(r.guidance->position().x, 0);
}

TEST(ControllerManager, ASecondInputRemovesItself) {
    CarRig r;
    engine::SceneObject* second = r.host.createObject("Input2");
    second->addComponent<ControllerManager>();
    // The duplicate is already marked destroyed when addComponent returns, before any frame runs.
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(ControllerManager::_Instance.get(), r.input);
}
