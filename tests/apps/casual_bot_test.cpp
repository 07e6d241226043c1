// The casual bot on small views of the road stepped on a clock of its own, and through the game
// loop: when it acts, what it sees, how it misses, and that a seed replays it exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "apps/author/validate_run.h"
#include "apps/gatecrash/casual_bot.h"
#include "engine/log/log.h"
#include "support/test_host.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;

constexpr double kFrame = 1.0 / 60.0;

BotView carAt(float x, float z = 0.f) {
    BotView v;
    v.car.x = x;
    v.car.z = z;
    return v;
}

// A block across the middle lanes at `z`: the free lanes are the road's edges.
BotView blockAhead(float z) {
    BotView v = carAt(0.f);
    v.gates = {{0.f, z, ObjectType::Block, 0.f}};
    return v;
}

// Steps the bot on `view` for `seconds` and returns the times the finger's aim changed.
std::vector<double> aimChanges(CasualBot& bot, const BotView& view, double& now, double seconds) {
    std::vector<double> changes;
    float aim = bot.aim();
    for (const double end = now + seconds; now < end; now += kFrame) {
        bot.steer(view, now);
        if (bot.aim() != aim) changes.push_back(now), aim = bot.aim();
    }
    return changes;
}

TEST(CasualBotTest, ActsOneReactionTimeAfterItGlances) {
    CasualBot bot(7);
    double now = 0;
    const BotView v = blockAhead(30.f);
    bot.steer(v, now);
    ASSERT_EQ(bot.decisions(), 1);
    const CasualBot::Decision first = bot.lastDecision();
    EXPECT_FLOAT_EQ(bot.aim(), 0.f) << "the finger waits for the reaction";
    EXPECT_GT(std::fabs(first.lane), 5.f) << "it means to go around the block";
    // Every decision over a while acts between 0.25 and 0.45 s after its glance.
    for (int i = 0; i < 200; ++i) {
        const CasualBot::Decision d = bot.lastDecision();
        const double reaction = d.actsAt - d.at;
        EXPECT_GE(reaction, kReactionMin - 1e-9);
        EXPECT_LE(reaction, kReactionMax + 1e-9);
        // Until then the finger keeps the aim of the decision before.
        const float before = bot.aim();
        while (bot.lastDecision().at == d.at) {
            bot.steer(v, now += kFrame);
            if (now < d.actsAt) ASSERT_EQ(bot.aim(), before) << "acted " << d.actsAt - now << " s early";
        }
        EXPECT_NEAR(now, d.actsAt, kFrame + 1e-9) << "it glances again once it has acted";
        EXPECT_FLOAT_EQ(bot.aim(), d.aim);
    }
}

TEST(CasualBotTest, SeesOnlyAPhoneScreenOfRoadWithTheValuesItShows) {
    BotView v = carAt(0.f);
    v.gates = {{0.f, 39.f, ObjectType::Fuel, 60.f}, {6.f, 20.f, ObjectType::Gear, 50.f, true}, {0.f, 41.f, ObjectType::Block, 0.f}};
    BotView::Crowd crowd;
    crowd.zombieX = {0.f, 1.f};
    crowd.zombieZ = {38.f, 45.f};
    v.crowds = {crowd, BotView::Crowd{1.f, {0.f}, {70.f}}};
    const BotView seen = casualSight(v);
    ASSERT_EQ(seen.gates.size(), 2u);
    EXPECT_FLOAT_EQ(seen.gates[0].value, 0.f) << "no label: the kind's usual fuel";
    EXPECT_FLOAT_EQ(seen.gates[1].value, 50.f) << "a labelled gear shows its value";
    ASSERT_EQ(seen.crowds.size(), 1u);
    EXPECT_EQ(seen.crowds[0].zombieZ, std::vector<float>{38.f});

    // A block beyond sight does not move it; the same block within sight does.
    struct Case {
        float z;
        bool avoids;
    } cases[] = {{kCasualSight + 15.f, false}, {kCasualSight - 10.f, true}};
    for (const Case& c : cases) {
        CasualBot bot(1);
        bot.steer(blockAhead(c.z), 0.0);
        EXPECT_EQ(std::fabs(bot.lastDecision().lane) > 5.f, c.avoids) << "block at " << c.z;
    }
}

TEST(CasualBotTest, MissesTheLaneByAFingerAndSometimesMisjudgesIt) {
    CasualBot bot(11);
    double now = 0;
    const BotView v = carAt(0.f);  // an empty road: the planner keeps the middle
    int decisions = 0, misjudged = 0;
    for (int i = 0; i < 30000; ++i) {
        bot.steer(v, now += kFrame);
        if (bot.decisions() == decisions) continue;
        decisions = bot.decisions();
        const CasualBot::Decision& d = bot.lastDecision();
        ASSERT_FLOAT_EQ(d.lane, 0.f);
        const float off = std::fabs(d.aim - d.lane);
        if (d.misjudged) {
            ++misjudged;
            EXPECT_NEAR(off, 6.5f, kAimMissMax + 1e-4f);
        } else {
            EXPECT_GE(off, kAimMissMin - 1e-4f);
            EXPECT_LE(off, kAimMissMax + 1e-4f);
        }
        EXPECT_LE(std::fabs(d.aim), 10.f);
    }
    ASSERT_GT(decisions, 1000);
    const double share = double(misjudged) / decisions;
    EXPECT_GT(share, 0.01);
    EXPECT_LT(share, 0.08);
}

TEST(CasualBotTest, TheFingerPushesHarderTheFartherOffAndReadsTheCarLate) {
    CasualBot bot(3);
    double now = 0;
    BotView v = carAt(0.f);
    v.gates = {{-8.f, 30.f, ObjectType::Fuel, 0.f}, {8.f, 30.f, ObjectType::Block, 0.f}};
    v.car.hp = 40.f;
    aimChanges(bot, v, now, 0.5);
    const float aim = bot.aim();
    ASSERT_LT(aim, -2.f) << "toward the fuel";
    // The car jumps to the aim: the eye still sees it in the middle for about kEyeLag, so the
    // finger keeps pushing as hard as before, in proportion to the distance it sees.
    v.car.x = aim;
    const float push = bot.steer(v, now += kFrame);
    EXPECT_NEAR(push, std::clamp(aim / kFingerSpan, -1.f, 1.f), 1e-5f);
    const double jumped = now;
    float late = push;
    while (late == push && bot.aim() == aim && now < jumped + 1.0) late = bot.steer(v, now += kFrame);
    ASSERT_EQ(bot.aim(), aim) << "a new decision came before the eye caught up";
    EXPECT_NEAR(now - jumped, kEyeLag, 1.5 * kFrame);
    EXPECT_FLOAT_EQ(late, 0.f);
}

TEST(CasualBotTest, ASeedReplaysItsDecisionsAndAnotherSeedDiffers) {
    auto decisions = [](uint64_t seed) {
        CasualBot bot(seed);
        std::vector<float> aims;
        double now = 0;
        for (int i = 0; i < 600; ++i) {
            BotView v = blockAhead(30.f - float(i % 60) * 0.5f);
            bot.steer(v, now += kFrame);
            aims.push_back(bot.lastDecision().aim);
        }
        return aims;
    };
    EXPECT_EQ(decisions(5), decisions(5));
    EXPECT_NE(decisions(5), decisions(6));
}

// Through the game loop: the same seed gives the same run; the run is not the skilled bot's.
TEST(CasualBotTest, PlaysALevelThroughTheGameTheSameWayForASeed) {
    engine::log::setQuiet(true);
    auto play = [](BotKind bot, uint64_t seed) {
        RunSetup setup;
        setup.level = 4;
        setup.seed = seed;
        setup.bot = bot;
        setup.dataDir = testing_support::makeTempDir("casual-run");
        return playLevel(setup);
    };
    const RunResult a = play(BotKind::Casual, 2), b = play(BotKind::Casual, 2);
    ASSERT_EQ(a.end, b.end);
    EXPECT_EQ(a.endTime, b.endTime);
    EXPECT_EQ(a.finalHp, b.finalHp);
    EXPECT_EQ(a.hpByDistance, b.hpByDistance);
    const RunResult skilled = play(BotKind::Skilled, 2);
    EXPECT_NE(a.hpByDistance, skilled.hpByDistance) << "the casual bot played like the skilled one";
}

}  // namespace
