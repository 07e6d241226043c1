#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/physics/rigid_body.h"
#include "game/gates/BlockBreak.h"
#include "support/game_host.h"

namespace {
// A pieces holder with n pieces, held in place without gravity.
BlockBreak* makePieces(testing_support::GameHost& g, int n) {
    engine::Json pieces = engine::Json::array(), refs = engine::Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string name = "P" + std::to_string(i);
        pieces.push_back({{"name", name}, {"position", {3 * i, 0, 0}},
                          {"components", {{{"type", "BoxCollider"}}, {{"type", "RigidBody"}, {"useGravity", false}, {"constraints", {"FreezeAll"}}}}}});
        refs.push_back("Pieces/" + name);
    }
    g.build(engine::Json::array({{{"name", "Pieces"}, {"components", {{{"type", "BlockBreak"}, {"_PierceObj", "Pieces"}, {"_ListPierces", refs}}}}, {"children", pieces}}}).dump());
    return g.host.find("Pieces")->getComponent<BlockBreak>();
}
int released(const BlockBreak* b) {
    int n = 0;
    for (auto& r : b->_ListPierces) n += r->useGravity();
    return n;
}
}  // namespace

// 25 pieces go in three frames, 11, 11 and 3, each ahead and 20 to 30 degrees up, spinning.
TEST(BlockBreak, PiecesFlyElevenPerFrameAheadAndUp) {
    testing_support::GameHost g;
    BlockBreak* b = makePieces(g, 25);
    b->GoFly();
    EXPECT_EQ(released(b), 11);
    g.host.runFrame(1.f / 60.f);
    EXPECT_EQ(released(b), 22);
    g.host.runFrame(1.f / 60.f);
    EXPECT_EQ(released(b), 25);
    for (auto& r : b->_ListPierces) {
        EXPECT_EQ(r->constraints(), engine::Freeze::None);
        const engine::Vec3 v = r->velocity();
        EXPECT_NEAR(v.x, 0.f, 1e-2f);
        EXPECT_GT(v.z, 0.f);
        // Later frames have had a step of gravity: allow a few degrees below 20.
        const float up = std::atan2(v.y, v.z) * 180.f / 3.14159265f;
        EXPECT_GT(up, 16.f);
        EXPECT_LT(up, 30.01f);
        const float speed = glm::length(v);
        EXPECT_GT(speed, 14.f);
        EXPECT_LT(speed, 30.1f);
        EXPECT_GT(glm::length(r->angularVelocity()), 0.f);
    }
}

// GetPierce lists the children in order and gives a body to a child that has none; an empty list
// launches nothing; only the car's tag bursts the pieces.
TEST(BlockBreak, GetPierceAndTriggerRules) {
    testing_support::GameHost g;
    g.build(R"([{"name": "Pieces", "components": [{"type": "BlockBreak", "_PierceObj": "Pieces"}],
                 "children": [{"name": "A", "components": [{"type": "RigidBody"}]}, {"name": "B"}]},
                {"name": "Car", "tag": "Car"}, {"name": "Zombie", "tag": "Zombie"}])");
    auto* b = g.host.find("Pieces")->getComponent<BlockBreak>();
    b->GoFly();  // empty list: nothing to do
    b->GetPierce();
    ASSERT_EQ(b->_ListPierces.size(), 2u);
    EXPECT_EQ(&b->_ListPierces[0]->object(), g.host.find("A"));
    EXPECT_EQ(&b->_ListPierces[1]->object(), g.host.find("B"));
    for (auto& r : b->_ListPierces) r->setUseGravity(false);
    b->onTriggerEnter(engine::TriggerEvent{nullptr, nullptr, g.host.find("Zombie")});
    EXPECT_EQ(released(b), 0);
    b->onTriggerEnter(engine::TriggerEvent{nullptr, nullptr, g.host.find("Car")});
    EXPECT_EQ(released(b), 2);
}

// Each piece draws its angle, then its impulse, then its spin from the one generator: replaying
// the seed gives every launch exactly. Pieces of mass 2 show that the impulse is a momentum
// change (velocity = impulse / 2); the spin is about the launch direction.
TEST(BlockBreak, EachPieceDrawsAngleImpulseAndSpinInTurn) {
    testing_support::GameHost g;
    BlockBreak* b = makePieces(g, 11);
    for (auto& r : b->_ListPierces) r->setMass(2.f);
    struct Draw {
        float angle, impulse, spin;
    };
    std::vector<Draw> expected;
    engine::random::seed(42);
    for (int i = 0; i < 11; ++i) {
        Draw d;
        d.angle = engine::random::range(20.f, 30.f);
        d.impulse = engine::random::range(15.f, 30.f);
        d.spin = engine::random::range(2.f, 10.f);
        expected.push_back(d);
    }
    engine::random::seed(42);
    b->GoFly();
    float slowest = 100.f, fastest = 0.f;
    for (size_t i = 0; i < expected.size(); ++i) {
        const float a = glm::radians(expected[i].angle);
        const engine::Vec3 dir(0.f, std::sin(a), std::cos(a));
        engine::RigidBody* r = b->_ListPierces[i].get();
        const engine::Vec3 v = r->velocity(), w = r->angularVelocity();
        EXPECT_NEAR(glm::length(v - dir * expected[i].impulse / 2.f), 0.f, 1e-3f) << "piece " << i;
        EXPECT_NEAR(glm::length(w - dir * expected[i].spin), 0.f, 1e-3f) << "piece " << i;
        slowest = std::min(slowest, glm::length(w));
        fastest = std::max(fastest, glm::length(w));
    }
    // The spins of this seed span most of 2 to 10 radians per second.
    EXPECT_GE(slowest, 2.f);
    EXPECT_LE(fastest, 10.f);
    EXPECT_LT(slowest, 4.f);
    EXPECT_GT(fastest, 8.f);
}
