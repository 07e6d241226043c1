/*
 * Checks the sound manager's choice of clip, its volumes and its timing on two audio sources, one
 * for music and one for effects. The fixture builds the scene in its constructor and gives the
 * manager silent, named clips. A test then runs one fixed step so that start has happened, calls
 * the play methods and steps the clock. Clip lengths decide what is still sounding at a given
 * moment, so the waits in the tests are chosen around them. The music tests fill the track list
 * themselves, since the fixture leaves it empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/media/media.h"
#include "game/sound/SoundManager.h"
#include "support/game_host.h"

using Korvath::Vehicle::Utils::ObjectType;

namespace {
struct SoundTest : ::testing::Test {
    testing_support::GameHost g;
    // Borrowed, like the two sources below, from the scene that g owns; valid as long as g lives.
    SoundManager* sm = nullptr;
    engine::AudioSource* music = nullptr;
    engine::AudioSource* fx = nullptr;

    // A silent clip of `seconds`, named so that the tests can tell clips apart.
    static SoundManager::Clip clip(const std::string& name, float seconds) {
        // A low rate keeps the buffers small: 0.5 s is 500 zero samples.
        const int rate = 1000;
        return SoundManager::Clip(engine::AudioClip::fromSamples(std::vector<float>(size_t(seconds * rate)), rate, 1, name));
    }

    SoundTest() {
        // The manager gets its sources by path, so these paths have to match the children looked
        // up below.
        g.build(R"([{"name": "Sound", "components": [{"type": "SoundManager", "_LoopSound": "Sound/Music", "_EventSound": "Sound/Fx"}],
                     "children": [{"name": "Music", "components": [{"type": "AudioSource"}]},
                                  {"name": "Fx", "components": [{"type": "AudioSource"}]}]}])");
        engine::SceneObject* root = g.host.find("Sound");
        sm = root->getComponent<SoundManager>();
        music = root->node().find("Music")->object().getComponent<engine::AudioSource>();
        fx = root->node().find("Fx")->object().getComponent<engine::AudioSource>();
        // The longest effect, at 1 s: the throttle tests use it to keep the source busy.
        sm->_EvS_Button = clip("Button", 1.f);
        sm->_EvS_GetGear = clip("GetGear", 0.3f);
        sm->_EvS_GetFuel = clip("GetFuel", 0.3f);
        sm->_EvS_GetItem = clip("GetItem", 0.3f);
        sm->_EvS_HitBlock = clip("HitBlock", 0.3f);
        sm->_ZomGroupSound = clip("ZombieGroup", 0.5f);
        sm->_ZomGroupHit = clip("ZombieHit", 0.2f);
        sm->_ZomZoneSound = clip("ZombieZone", 0.5f);
        sm->_GateBreakSound = clip("GateBreak", 0.4f);
        sm->_GateOpenSound = clip("GateOpen", 0.4f);
    }
    // Rounds instead of truncating, since a float quotient just under a whole number would lose a
    // step.
    void run(float seconds) { g.host.runFixedSteps(int(std::lround(seconds / g.host.time().fixedDeltaTime()))); }
    // The clip last set on the source, or an empty string without one. The name stays after the
    // clip has ended, so silence has to be checked with isPlaying().
    std::string playing(engine::AudioSource* s) const { return s->clip() ? s->clip()->name() : ""; }
};
}  // namespace

// From a random start the tracks follow in list order, each one second after the last ended.
TEST_F(SoundTest, MusicRotatesInListOrderWithAOneSecondPause) {
    sm->_ListLoopSound = {clip("M0", 1.f), clip("M1", 2.f), clip("M2", 0.5f)};
    engine::random::seed(11);
    // Draws the number that start will draw; seeding again below hands start the same one. This
    // holds as long as start draws first from the generator and with the same range.
    const int startIndex = engine::random::range(0, 3);
    engine::random::seed(11);
    g.host.runFixedSteps(1);  // start picks the index
    EXPECT_EQ(sm->_BgmIndex, startIndex);
    sm->PlayBGM();
    std::vector<std::string> order{playing(music)};
    std::vector<double> switches{g.host.time().time()};
    EXPECT_FLOAT_EQ(music->volume(), 0.5f);
    // Four gaps take at most 6.5 s for a full round plus 3 s for M1 again: 9.5 s, or 475 steps of
    // 0.02 s. The bound ends the loop if the music gets stuck.
    for (int step = 0; step < 700 && order.size() < 5; ++step) {
        g.host.runFixedSteps(1);
        if (playing(music) != order.back()) {
            order.push_back(playing(music));
            switches.push_back(g.host.time().time());
        }
    }
    ASSERT_EQ(order.size(), 5u);
    const float lengths[] = {1.f, 2.f, 0.5f};
    for (size_t i = 0; i < order.size(); ++i) {
        // PlayBGM moves the index on before it plays, so a start at 2 gives M0 first: (2 + 1 + 0)
        // % 3 = 0.
        const int index = (startIndex + 1 + int(i)) % 3;
        EXPECT_EQ(order[i], "M" + std::to_string(index)) << i;
        if (i > 0) {
            // (index + 2) % 3 is the track before this one: the switch to M0 follows M2, so it
            // comes after 0.5 + 1 = 1.5 s.
            EXPECT_NEAR(switches[i] - switches[i - 1], lengths[(index + 2) % 3] + 1.f, 0.03) << i;
        }
    }
}

TEST_F(SoundTest, ASecondCallSkipsAheadAndRestartsTheSchedule) {
    sm->_ListLoopSound = {clip("M0", 1.f), clip("M1", 1.f), clip("M2", 1.f)};
    g.host.runFixedSteps(1);
    // Replaces the random start index, so it has to follow the step above. The first call then
    // plays M1 and the second M2.
    sm->_BgmIndex = 0;
    sm->PlayBGM();
    run(0.5f);
    sm->PlayBGM();
    EXPECT_EQ(playing(music), "M2");
    run(1.9f);
    EXPECT_EQ(playing(music), "M2");  // the first schedule (due at 2 s) was cancelled
    // Now 2.6 s after the first call, past the new due time of 0.5 + 1 + 1 = 2.5 s.
    run(0.2f);
    EXPECT_EQ(playing(music), "M0");
}

TEST_F(SoundTest, OneTrackRepeatsAndNoTrackSchedulesNothing) {
    g.host.runFixedSteps(1);
    sm->PlayBGM();
    EXPECT_FALSE(sm->isScheduled("PlayBGM"));
    EXPECT_FALSE(music->isPlaying());

    sm->_ListLoopSound = {clip("Only", 0.5f)};
    // With one track the index wraps to itself: (0 + 1) % 1 = 0. The replay is due at 0.5 + 1 =
    // 1.5 s, between the checks at 1.4 s and 1.6 s.
    sm->PlayBGM();
    EXPECT_EQ(sm->_BgmIndex, 0);
    run(1.4f);
    EXPECT_FALSE(music->isPlaying());  // the pause between two plays
    run(0.2f);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_LT(music->playTime(), 0.2f);
}

TEST_F(SoundTest, EffectsPlayTheirClipAtTheirVolume) {
    struct Case {
        ObjectType type;
        const char* clip;
    } items[] = {{ObjectType::Fuel, "GetFuel"},          {ObjectType::Gear, "GetGear"},
                 {ObjectType::Block, "HitBlock"},        {ObjectType::None, "GetItem"},
                 {ObjectType::HeadAmour, "GetItem"},     {ObjectType::Saw, "GetItem"},
                 {ObjectType::GrenateLauncher, "GetItem"}, {ObjectType::FrontSaw, "GetItem"},
                 {ObjectType::CombatDrone, "GetItem"}};
    g.host.runFixedSteps(1);
    for (const Case& c : items) {
        // Differs from the expected 1, so the volume read afterwards must have been set by the
        // call.
        fx->setVolume(0.2f);
        sm->PlayItemSound(c.type);
        EXPECT_EQ(playing(fx), c.clip) << int(c.type);
        EXPECT_TRUE(fx->isPlaying());
        EXPECT_FLOAT_EQ(fx->volume(), 1.f);
    }
    // A huge fuel tank is heard through its explosion: the item sound sets the volume only.
    sm->PlayUISound();
    fx->setVolume(0.2f);
    sm->PlayItemSound(ObjectType::HugeFuel);
    EXPECT_EQ(playing(fx), "Button");
    EXPECT_FLOAT_EQ(fx->volume(), 1.f);

    for (const char* op : {"PlayUISound", "PlayBreakGateSound", "PlayOpenGateSound"}) {
        fx->setVolume(0.2f);
        ASSERT_TRUE(sm->invoke(op));
        EXPECT_FLOAT_EQ(fx->volume(), 1.f) << op;
    }
    // The open gate sound was the last call of the loop, which itself compares volumes only.
    EXPECT_EQ(playing(fx), "GateOpen");
    sm->PlayBreakGateSound();
    EXPECT_EQ(playing(fx), "GateBreak");
    sm->PlayUISound();
    EXPECT_EQ(playing(fx), "Button");
}

// A group sound at most once per 5 s and never over another effect; a drop while another
// effect plays does not start the lock.
TEST_F(SoundTest, TheZombieGroupSoundIsThrottled) {
    g.host.runFixedSteps(1);
    sm->PlayUISound();
    sm->PlayZombieGroupSound();
    EXPECT_EQ(playing(fx), "Button");
    EXPECT_TRUE(sm->_AllowZombieGroup);
    run(1.1f);
    // Plays at 1.1 s, which locks the group sound until 6.1 s.
    sm->PlayZombieGroupSound();
    EXPECT_EQ(playing(fx), "ZombieGroup");
    EXPECT_FLOAT_EQ(fx->volume(), 0.5f);
    run(1.f);
    // Puts another name on the source, so a group sound that got through would show. This clip
    // ends at 2.4 s; at 2.6 s the lock alone holds the group sound back.
    sm->PlayItemSound(ObjectType::Fuel);
    run(0.5f);
    sm->PlayZombieGroupSound();  // nothing playing, but locked
    EXPECT_EQ(playing(fx), "GetFuel");
    // Reaches 6.2 s, just past the lock.
    run(3.6f);
    sm->PlayZombieGroupSound();
    EXPECT_EQ(playing(fx), "ZombieGroup");
}

TEST_F(SoundTest, TheZoneSoundWaitsForSilenceButHasNoLock) {
    g.host.runFixedSteps(1);
    sm->PlayUISound();
    sm->PlayZombieZoneSound();
    EXPECT_EQ(playing(fx), "Button");
    run(1.1f);
    sm->PlayZombieZoneSound();
    EXPECT_EQ(playing(fx), "ZombieZone");
    EXPECT_FLOAT_EQ(fx->volume(), 0.5f);
    run(0.6f);
    // Comes 0.6 s after the last one, which a lock like the group's would block. The clip name is
    // the same either way, so the short play time has to prove the restart.
    sm->PlayZombieZoneSound();
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_LT(fx->playTime(), 0.05f);
}

// A hit sound at most once per 2 s; it cuts any effect off and keeps the volume left behind.
TEST_F(SoundTest, TheZombieHitSoundIsThrottledAndKeepsTheVolume) {
    g.host.runFixedSteps(1);
    sm->PlayUISound();
    sm->PlayZombieHitSound();
    EXPECT_EQ(playing(fx), "ZombieHit");
    EXPECT_FLOAT_EQ(fx->volume(), 1.f);
    run(1.f);
    // The 0.2 s hit clip is over, so the zone sound may play. It leaves the volume at 0.5, which
    // the hit at 2.05 s then keeps.
    sm->PlayZombieZoneSound();
    sm->PlayZombieHitSound();  // locked
    EXPECT_EQ(playing(fx), "ZombieZone");
    run(1.05f);
    sm->PlayZombieHitSound();
    EXPECT_EQ(playing(fx), "ZombieHit");
    EXPECT_FLOAT_EQ(fx->volume(), 0.5f);
}
