// The autoplay bot's policy on small views of the road, and the idle bot through the game loop.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/gatecrash/bot_policy.h"
#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/media/input.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "support/test_host.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;
using Gate = BotView::Gate;

// The car touches a gate while their centres are closer than 5.25 (half the gate plus half the car).
bool touches(float carX, float gateX) { return std::fabs(carX - gateX) < 5.25f; }

// The car stands at z 0, so the z of a gate or crowd in these tests is also its distance ahead.
// The default of 125 is the health the tests treat as full.
BotView carAt(float x, float hp = 125.f) {
    BotView v;
    v.car.x = x;
    v.car.z = 0.f;
    v.car.hp = hp;
    return v;
}

// Places zombies in rows of five, spread evenly from x0 to x1, each row one unit further on.
// crowdAt(-8, 8, 200, 40) gives x of -8, -4, 0, 4 and 8 in eight rows, from z 200 to 207.
BotView::Crowd crowdAt(float x0, float x1, float z, int count) {
    BotView::Crowd c;
    for (int i = 0; i < count; ++i) {
        c.zombieX.push_back(x0 + (x1 - x0) * float(i % 5) / 4.f);
        c.zombieZ.push_back(z + float(i / 5));
    }
    return c;
}

TEST(BotPolicyTest, TakesFuelWhenLowAndGearWhenFull) {
    struct Case {
        float hp;
        float wantX;
    } cases[] = {{40.f, -6.f}, {125.f, 6.f}};
    for (const Case& c : cases) {
        BotView v = carAt(0.f, c.hp);
        // The gates are 12 apart, more than twice the touching distance of 5.25, so no single x
        // touches both and the choice is unambiguous.
        v.gates = {{-6.f, 40.f, ObjectType::Fuel, 0.f}, {6.f, 40.f, ObjectType::Gear, 0.f}};
        const float x = chooseSteeringTarget(v);
        EXPECT_TRUE(touches(x, c.wantX) && !touches(x, -c.wantX)) << "hp " << c.hp << " steered to " << x;
    }
}

TEST(BotPolicyTest, GoesAroundABlockToTheHelpfulGateOnItsFarSide) {
    BotView v = carAt(-8.f, 60.f);
    // The block is touched at any x between -5.25 and 5.25 and the fuel from above 1.75, so the
    // targets that pass run from 5.25 to the road's edge at 10.
    v.gates = {{0.f, 60.f, ObjectType::Block, 30.f}, {7.f, 60.f, ObjectType::Fuel, 0.f}};
    const float x = chooseSteeringTarget(v);
    EXPECT_FALSE(touches(x, 0.f)) << x;
    EXPECT_TRUE(touches(x, 7.f)) << x;
    EXPECT_LE(x, 10.f);
}

TEST(BotPolicyTest, TakesTheCheapestBlockOnlyWhenEveryLaneHoldsOne) {
    BotView v = carAt(4.f);
    // Together the three touch every x from -10 to 10, so something must be hit. Staying at or
    // left of -5.25 touches the block of 10 alone.
    v.gates = {{-6.f, 50.f, ObjectType::Block, 10.f}, {0.f, 50.f, ObjectType::HugeFuel, 40.f}, {6.f, 50.f, ObjectType::Block, 40.f}};
    const float x = chooseSteeringTarget(v);
    EXPECT_TRUE(touches(x, -6.f) && !touches(x, 0.f)) << x;
    EXPECT_GE(x, -10.f);
    // With a free lane at the road's edge, it takes that instead.
    v.gates.erase(v.gates.begin());
    // The two gates left cover everything right of -5.25, which frees the strip from -10 to -5.25.
    const float free = chooseSteeringTarget(v);
    EXPECT_FALSE(touches(free, 0.f) || touches(free, 6.f)) << free;
    EXPECT_GE(free, -10.f);
}

TEST(BotPolicyTest, NeverSteersOutsideTheRoad) {
    BotView v = carAt(9.f, 30.f);
    // Both gates are centred off the road but can be touched from just inside it, the right one
    // from above 8.75 and the left one from below -9.75. They pull the target towards the edges,
    // where a missing clamp would show.
    v.gates = {{14.f, 40.f, ObjectType::Fuel, 0.f}, {-15.f, 80.f, ObjectType::Fuel, 0.f}};
    v.crowds = {crowdAt(-4.f, 4.f, 30.f, 20)};
    for (float carX : {-10.f, 0.f, 10.f}) {
        v.car.x = carX;
        const float x = chooseSteeringTarget(v);
        EXPECT_GE(x, -10.f);
        EXPECT_LE(x, 10.f);
    }
}

TEST(BotPolicyTest, EquipmentIsWorthMoreBeforeACrowd) {
    BotView v = carAt(0.f);
    v.gates = {{-6.f, 40.f, ObjectType::Saw, 0.f}, {6.f, 40.f, ObjectType::Gear, 0.f}};
    EXPECT_TRUE(touches(chooseSteeringTarget(v), 6.f)) << "no crowd: the gear";
    // The gates stay the same and the crowd is far behind them, at 200 against 40, so the changed
    // choice can come only from looking beyond the next row.
    v.crowds = {crowdAt(-8.f, 8.f, 200.f, 40)};
    EXPECT_TRUE(touches(chooseSteeringTarget(v), -6.f)) << "a crowd ahead: the saws";
}

TEST(BotPolicyTest, PassesACrowdOnTheSideWithFewerZombies) {
    BotView v = carAt(0.f);
    // The zombies stand at x -8, -5.25, -2.5, 0.25 and 3, which leaves the right side of the road
    // empty. A target above 7 stays more than 4 units from the nearest column.
    v.crowds = {crowdAt(-8.f, 3.f, 50.f, 30)};
    EXPECT_GT(chooseSteeringTarget(v), 7.f);
}

TEST(BotPolicyTest, PlansForTheNextRowWhileChoosingThisOne) {
    // Two equal gears now; the fuel a low car needs comes soon after on the right, too far from
    // the left gear to reach in time.
    BotView v = carAt(0.f, 40.f);
    // Touching the left gear needs x below -0.75 and the fuel needs x above 2.75, so going left
    // would leave a slide of at least 3.5 units within 10 units of road.
    v.gates = {{-6.f, 30.f, ObjectType::Gear, 0.f}, {6.f, 30.f, ObjectType::Gear, 0.f},
               {8.f, 40.f, ObjectType::Fuel, 0.f}, {-4.f, 40.f, ObjectType::Block, 0.f}};
    EXPECT_TRUE(touches(chooseSteeringTarget(v), 6.f));
}

TEST(BotPolicyTest, DoesNotChaseAGateItCannotReachInTime) {
    // The gear is a car's length ahead: too late to slide 4 units; the car keeps its lane.
    BotView v = carAt(0.f, 60.f);
    // The fuel at 70 is wanted too, but it is far enough off that it must not pull the target
    // aside yet.
    v.gates = {{8.f, 8.f, ObjectType::Gear, 0.f}, {-6.f, 70.f, ObjectType::Fuel, 0.f}};
    EXPECT_NEAR(chooseSteeringTarget(v), 0.f, 0.6f);
}

TEST(BotPolicyTest, ABlockThatWouldEndTheRunCostsMoreThanAnyOther) {
    // With 35 health, the block of 40 is fatal while the block of 30 leaves 5. The two bounds
    // below keep the fatal one at least 900 worse, and the car must leave its present lane to
    // avoid it.
    BotView v = carAt(-6.f, 35.f);
    v.gates = {{-6.f, 40.f, ObjectType::Block, 40.f}, {0.f, 40.f, ObjectType::Block, 30.f}, {6.f, 40.f, ObjectType::HugeFuel, 30.f}};
    EXPECT_LT(gateWorth(v, v.gates[0]), -1000.f);
    EXPECT_GT(gateWorth(v, v.gates[1]), -100.f);
    EXPECT_FALSE(touches(chooseSteeringTarget(v), -6.f));
}

TEST(BotPolicyTest, KindsByName) {
    BotKind k = BotKind::Skilled;
    EXPECT_TRUE(parseBotKind("idle", k));
    EXPECT_EQ(k, BotKind::Idle);
    EXPECT_TRUE(parseBotKind("skilled", k));
    EXPECT_EQ(k, BotKind::Skilled);
    EXPECT_TRUE(parseBotKind("casual", k));
    EXPECT_EQ(k, BotKind::Casual);
    EXPECT_STREQ(botKindName(BotKind::Casual), "casual");
    EXPECT_FALSE(parseBotKind("Skilled", k));
}

TEST(IdleBotTest, TouchesTheMiddleOnceAndNeverSteers) {
    engine::log::setQuiet(true);
    AppOptions o;
    o.headless = true;
    o.autoplay = true;
    o.bot = BotKind::Idle;
    o.seed = 3;
    o.dataDir = testing_support::makeTempDir("idle");
    o.startScene = "2.GamePlayScene";
    GameApp app(o);
    std::string error;
    ASSERT_TRUE(app.init(error)) << error;
    // The frame's pressed and released flags are cleared at its end; a press shows as held.
    int presses = 0, heldFrames = 0;
    bool wasHeld = false;
    // Negative means the car has not been seen released yet; the first frame without _ForceStop
    // stores its z once.
    float releasedAtZ = -1.f;
    for (int frame = 0; frame < 70 * 8; ++frame) {
        app.runOneFrame(app.headlessFrameTime(), nullptr);
        const engine::PointerState& p = engine::pointer();
        // Counts rising edges: a frame adds one only if the pointer is held now and was not in the
        // frame before.
        presses += p.held && !wasHeld;
        heldFrames += p.held;
        wasHeld = p.held;
        if (p.held) {
            EXPECT_FLOAT_EQ(p.x, float(p.screenWidth / 2));
        }
        CarBehavior* car = GamePlayManager::_Instance ? GamePlayManager::_Instance->MainCar() : nullptr;
        if (car && !car->_ForceStop && releasedAtZ < 0) releasedAtZ = car->node().position().z;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(heldFrames, 1);
    ASSERT_GE(releasedAtZ, 0.f) << "the touch did not start the car";
    CarBehavior* car = GamePlayManager::_Instance->MainCar();
    ASSERT_NE(car, nullptr);
    EXPECT_GT(car->node().position().z, releasedAtZ + 100.f);
    // The touch is at half the screen width, where the steering rate is (half - half) / half = 0,
    // so x must not drift at all.
    EXPECT_FLOAT_EQ(car->node().position().x, 0.f);
}

}  // namespace
// The worth of a gate right at the edges of the rules: fuel tops up to the maximum the bonus
// raises, gear that just fills the bar brings the new car's bonus, and a block or tank of exactly
// the car's hit points ends the run.
TEST(BotPolicyTest, GateWorthAtTheEdgesOfItsRules) {
    struct Case {
        const char* what;
        float hp, bonus, exp;
        Gate gate;
        float worth;
    } cases[] = {
        // 100 of 150: the can's 40 and the bonus 25 would give 165, so 50 are restored.
        {"fuel with bonus hit points", 100, 25, 0, {0, 40, ObjectType::Fuel, 0}, 50.f * (1.f + 2.f / 3.f)},
        {"fuel near the raised maximum", 140, 25, 0, {0, 40, ObjectType::Fuel, 0}, 10.f * (1.f + 2.f / 15.f)},
        {"gear that exactly fills the bar", 125, 0, 80, {0, 40, ObjectType::Gear, 0}, 10.f + 25.f},
        {"gear one short of the bar", 125, 0, 79, {0, 40, ObjectType::Gear, 0}, 10.f},
        {"a block of exactly the hit points", 30, 0, 0, {0, 40, ObjectType::Block, 30}, -10000.f},
        {"a tank of exactly the hit points", 40, 0, 0, {0, 40, ObjectType::HugeFuel, -40}, -10000.f},
        {"a block one short of the hit points", 31, 0, 0, {0, 40, ObjectType::Block, 30}, -30.f * (1.f + 94.f / 125.f)},
    };
    for (const Case& c : cases) {
        BotView v = carAt(0.f, c.hp);
        v.car.bonus = c.bonus;
        v.car.maxHp = 125.f + c.bonus;
        v.car.exp = c.exp;
        EXPECT_NEAR(gateWorth(v, c.gate), c.worth, 0.01f) << c.what;
    }
}

// A gear inside a crowd: bare, the crowd costs more than the gear is worth; each protection makes
// the crossing cheap enough (armour halves a bite, side saws take 30 %, the front saw nearly all).
TEST(BotPolicyTest, EachProtectionDecidesWhetherACrowdIsWorthCrossing) {
    struct Case {
        const char* what;
        bool headAmour, saw, frontSaw;
        bool crosses;
    } cases[] = {
        {"no protection", false, false, false, false},
        {"head armour", true, false, false, true},
        {"side saws", false, true, false, true},
        {"front saw", false, false, true, true},
    };
    for (const Case& c : cases) {
        BotView v = carAt(4.f);
        v.car.headAmour = c.headAmour;
        v.car.saw = c.saw;
        v.car.frontSaw = c.frontSaw;
        v.crowds = {crowdAt(-9.f, -3.f, 50.f, 25)};
        v.gates = {{-6.f, 50.f, ObjectType::Gear, 25.f}};
        EXPECT_EQ(touches(chooseSteeringTarget(v), -6.f), c.crosses) << c.what;
    }
}

TEST(BotPolicyTest, TiesMoveLeastAndNoReachableLaneKeepsTheEdge) {
    // Two equal gears; the car already touches the left one surely: it stays where it is.
    BotView v = carAt(-2.f);
    v.gates = {{-6.f, 40.f, ObjectType::Gear, 0.f}, {6.f, 40.f, ObjectType::Gear, 0.f}};
    EXPECT_FLOAT_EQ(chooseSteeringTarget(v), -2.f);
    // Slid past the road's edge with a row right at the car: no lane is reachable in time, so
    // it holds the nearest edge rather than turning back to the middle.
    BotView edge = carAt(10.8f);
    edge.gates = {{6.f, 4.15f, ObjectType::Block, 30.f}};
    EXPECT_FLOAT_EQ(chooseSteeringTarget(edge), 10.f);
}
