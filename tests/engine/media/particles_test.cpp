/*
 * Steps ParticleEffect by fixed frames and compares its live particles with values worked out by
 * hand from the effect's JSON fields. The frame that emits a particle does not age it, so ages run
 * one frame behind the frame count. The last test covers the shared pointer state, whose press and
 * release flags are cleared by running a frame.
 */
#include <gtest/gtest.h>

#include "media_fixture.h"

using namespace engine;
using media_testing::MediaTest;

namespace {

struct ParticlesTest : MediaTest {
    // The fields are pasted into the component's JSON object after a comma, so they must be at
    // least one complete member with no trailing comma. The node sits at y = 1, which shows
    // whether particles start at the node or at the origin.
    ParticleEffect* makeEffect(const std::string& fields) {
        SceneObject* o = build(R"([{"name": "Fx", "position": [0, 1, 0], "components": [{"type": "ParticleEffect", )" +
                               fields + "}]}]");
        return o->getComponent<ParticleEffect>();
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) t.host.runFrame(dt);
    }
};

TEST_F(ParticlesTest, ABurstPlaysUntilItsLastParticleDies) {
    ParticleEffect* fx = makeEffect(R"("burstCount": 12, "lifetime": 1, "duration": 0.45, "playOnEnable": false,
        "speed": 2, "spread": 0, "colourStart": "#FF0000", "colourEnd": "#0000FF00", "sizeStart": 1, "sizeEnd": 0)");
    EXPECT_FALSE(fx->isPlaying());
    fx->play();
    EXPECT_TRUE(fx->isPlaying());
    frames(1);
    ASSERT_EQ(fx->particles().size(), 12u);
    EXPECT_EQ(fx->particles()[0].age, 0.f) << "emitted this frame: drawn at their start";
    EXPECT_EQ(fx->particles()[0].position, Vec3(0, 1, 0));
    // Five frames age the particles to 0.5 s, half their life: z = 2 * 0.5 = 1, and size, red and
    // alpha are each halfway from 1 to 0. The 0.45 s duration falls between two frames, so
    // rounding cannot change whether emission is over.
    frames(5);
    // Refers into the effect's own list, so it is read only before the next frames run.
    const Particle& p = fx->particles()[0];
    EXPECT_NEAR(p.age, 0.5f, 1e-5f);
    EXPECT_NEAR(p.position.z, 1.f, 1e-4f) << "no spread: straight along the node's forward";
    EXPECT_NEAR(p.position.x, 0.f, 1e-5f);
    EXPECT_NEAR(p.size, 0.5f, 1e-4f);
    EXPECT_NEAR(p.colour.r, 0.5f, 1e-4f);
    EXPECT_NEAR(p.colour.a, 0.5f, 1e-4f);
    EXPECT_FALSE(fx->isEmitting()) << "the cycle is over";
    EXPECT_TRUE(fx->isPlaying()) << "particles still live";
    frames(6);
    EXPECT_TRUE(fx->particles().empty());
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(ParticlesTest, LoopingRepeatsTheBurstAndStopLetsTheRestDie) {
    ParticleEffect* fx = makeEffect(R"("burstCount": 5, "lifetime": 0.25, "duration": 1, "loop": true)");
    EXPECT_TRUE(fx->isPlaying()) << "playOnEnable";
    int bursts = 0;
    size_t last = 0;
    for (int i = 0; i < 35; ++i) {
        t.host.runFrame(0.1f);
        // A burst is counted when the list grows. This works because the 0.25 s lifetime empties
        // the list well before the next burst a second later. Bursts at 0, 1, 2 and 3 s fit into
        // the 3.5 s run.
        if (fx->particles().size() > last) ++bursts;
        last = fx->particles().size();
    }
    EXPECT_EQ(bursts, 4) << "one burst per second of looping, starting at once";
    EXPECT_TRUE(fx->isPlaying());
    fx->stop();
    frames(4);
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(ParticlesTest, RateGravitySpreadAndLimitsShapeTheStream) {
    ParticleEffect* fx = makeEffect(R"("burstCount": 0, "rate": 100, "lifetime": 5, "duration": 10, "speed": 1,
        "spread": 45, "gravity": 10, "maxParticles": 30, "playOnEnable": false)");
    fx->play();
    frames(1);
    EXPECT_TRUE(fx->particles().empty()) << "nothing to burst";
    frames(1);
    EXPECT_EQ(fx->particles().size(), 10u) << "100 per second over a tenth of a second";
    // Without the limit there would be 60 particles by now. The 5 s lifetime means none has died,
    // so the limit alone holds the count at 30.
    frames(5);
    EXPECT_EQ(fx->particles().size(), 30u) << "capped";
    for (const Particle& p : fx->particles()) {
        Vec3 launch = p.velocity + Vec3(0, 10.f * p.age, 0);  // undo gravity
        // The z part of a unit vector is the cosine of its angle to the forward axis, so a value
        // of at least cos 45 means the angle is 45 degrees or less.
        EXPECT_GE(glm::normalize(launch).z, std::cos(glm::radians(45.f)) - 1e-4f) << "inside the cone";
    }
    // The first particle is 0.5 s old, so gravity has taken 5 off its upward speed. It was
    // launched at speed 1, so it must be falling whatever direction it was given.
    const Particle& oldest = fx->particles()[0];
    EXPECT_LT(oldest.velocity.y, 0.f) << "gravity pulls down";
    fx->object().setActive(false);
    EXPECT_TRUE(fx->particles().empty()) << "disabling clears the effect";
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(MediaTest, PointerFlagsLastOneFrame) {
    pointerDown(100, 200);
    EXPECT_TRUE(pointer().pressedThisFrame);
    EXPECT_TRUE(pointer().held);
    t.host.runFrame(0.016f);
    EXPECT_FALSE(pointer().pressedThisFrame);
    EXPECT_TRUE(pointer().held);
    pointerMove(150, 250);
    pointerUp(150, 250);
    EXPECT_TRUE(pointer().releasedThisFrame);
    t.host.runFrame(0.016f);
    EXPECT_FALSE(pointer().releasedThisFrame);
    EXPECT_FALSE(pointer().held);
    EXPECT_EQ(pointer().x, 150.f);
    EXPECT_EQ(pointer().screenWidth, 720);
    EXPECT_EQ(pointer().screenHeight, 1280);
}

}  // namespace
