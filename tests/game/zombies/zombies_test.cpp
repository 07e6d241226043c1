#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/vehicle/CarEquipmentRoot.h"
#include "game/zombies/ZombieAnimationController.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"
#include "game/zombies/ZombieZoneInitController.h"
#include "support/game_host.h"

namespace {

using engine::Vec3;

// The project's zombie, car and coin on a flat ground, with a director and a sound manager.
struct ZombieWorld {
    ZombieWorld() {
        g.build(R"([
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 400]}]},
          {"name": "Guidance"}, {"name": "CameraFollow"},
          {"name": "Overlord", "components": [{"type": "Overlord", "_SoundManager": "Overlord/Sound"}],
           "children": [{"name": "Sound", "components": [{"type": "AudioSource"},
             {"type": "SoundManager", "_EventSound": "Overlord/Sound", "_ZomGroupSound": "Sounds/ZombieGroup",
              "_ZomGroupHit": "Sounds/ZombieHit"}]}]},
          {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true,
             "_InitCar": false, "_CoinFx": "Effects/Coin"}]}
        ])");
        director = GamePlayManager::_Instance.get();
        events = g.host.find("Overlord")->node().find("Sound")->object().getComponent<engine::AudioSource>();
    }
    // The first car, bound and ready to drive (or parked when `drive` is false).
    CarBehavior* placeCar(Vec3 at, bool drive) {
        engine::SceneObject* o = g.host.instantiate("Cars/Car1", at, engine::kIdentityRotation);
        car = o->getComponent<CarBehavior>();
        car->SetGuildance(&g.host.find("Guidance")->node(), &g.host.find("CameraFollow")->node(), nullptr, false);
        g.host.find("Guidance")->node().setPosition(at);
        car->SetHp(100, 0);
        car->_ForceStop = !drive;
        director->_MainCar = engine::Ref<CarBehavior>(car);
        return car;
    }
    // A group (or zone) of the zombie template at `at` with these saved positions.
    template <class G = ZombieGroupController>
    G* makeGroup(Vec3 at, const std::vector<Vec3>& positions, float dmg = 1.f, float delay = 0.f) {
        engine::SceneObject* o = g.host.createObject("Group");
        o->setTag("ZombieGroup");
        o->node().setPosition(at);
        engine::SceneObject* formation = g.host.createObject("Formation", &o->node());
        formation->node().setLocalScale(Vec3(16, 1, 8));
        auto* group = o->addComponent<G>();
        group->_ZombiePrefab = engine::TemplateRef("Zombies/Zombie");
        group->_ZombiePosition = positions;
        group->_ZombieDmg = dmg;
        group->_Group = engine::Ref<engine::Node>(&formation->node());
        if constexpr (std::is_same_v<G, ZombieZoneController>) group->_DelayInit = delay;
        return group;
    }
    std::vector<Vec3> row(int n, float spacing = 2.5f) {
        std::vector<Vec3> out;
        for (int i = 0; i < n; ++i) out.push_back(Vec3(float(i % 8) * spacing - 9.f, 0, float(i / 8) * spacing));
        return out;
    }
    int alive(const ZombieGroupController* group) const {
        int n = 0;
        for (auto& z : group->ListZombieController()) n += z.get() != nullptr;
        return n;
    }
    std::string eventClip() const { return events->clip() ? events->clip()->name() : ""; }
    engine::TriggerEvent carEvent() const { return engine::TriggerEvent{nullptr, nullptr, &car->object()}; }
    // A contact as the physics reports it: the touched car collider's object and the car's body.
    engine::ContactEvent contactOn(engine::SceneObject* part) const {
        return engine::ContactEvent{nullptr, part->getComponent<engine::Collider>(), part,
                                    car->object().getComponent<engine::RigidBody>(), Vec3(0)};
    }

    testing_support::GameHost g{true};
    GamePlayManager* director = nullptr;
    engine::AudioSource* events = nullptr;
    CarBehavior* car = nullptr;
};

}  // namespace

TEST(Zombie, TemplateStandsAsleepAppearsThenIdles) {
    engine::LogCapture log;
    ZombieWorld w;
    auto* group = w.makeGroup(Vec3(0, 0, 30), {Vec3(1, 0, 2)});
    w.g.host.runFixedSteps(2);
    ASSERT_EQ(w.alive(group), 1);
    ZombieController* z = group->ListZombieController()[0].get();
    EXPECT_EQ(z->node().parent(), &group->node());
    EXPECT_EQ(z->node().position(), Vec3(1, 0, 32));
    ASSERT_EQ(z->_RagdollRigibodys.size(), 10u);
    ASSERT_EQ(z->_Collider.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(z->_RagdollRigibodys[i]->isKinematic());
        EXPECT_TRUE(z->_Collider[i]->isTrigger());
        EXPECT_EQ(&z->_Collider[i]->object(), &z->_RagdollRigibodys[i]->object());
    }
    EXPECT_EQ(z->_Rigibody->constraints(), engine::Freeze::All);
    const float s = z->_Animation->node().localScale().x;
    EXPECT_GE(s, 0.65f);
    EXPECT_LE(s, 0.8f);
    auto* animator = z->object().getComponent<engine::Animator>();
    for (int i = 0; i < 120; ++i) w.g.host.runFixedSteps(1);
    const std::string state = animator->currentState();
    EXPECT_TRUE(state == "Idle1" || state == "Idle2") << state;
    EXPECT_FALSE(z->OnDead());
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

TEST(Zombie, DamageComesFromTheGroupOrTheDefault) {
    ZombieWorld w;
    struct Case {
        float groupDmg, expected;
    } cases[] = {{2.f, 2.f}, {0.f, 0.5f}, {-3.f, 0.5f}};
    for (const Case& c : cases) {
        auto* group = w.makeGroup(Vec3(0), {Vec3(0)}, c.groupDmg);
        w.g.host.runFixedSteps(1);
        EXPECT_FLOAT_EQ(group->ListZombieController()[0]->Dmg(), c.expected) << c.groupDmg;
    }
}

// Groups create 10 zombies in the first frame and 11 in each later one; zones 8, then 9 after a
// fixed step (or after _DelayInit when that is longer).
TEST(ZombieGroup, CreatesInBatchesOverFrames) {
    struct Case {
        bool zone;
        int positions;
        float delay;
        std::vector<int> perStep;  // list sizes as the routine starts, then after each step
    } cases[] = {
        {false, 21, 0.f, {10, 21}},
        {false, 25, 0.f, {10, 21, 25}},
        {true, 8, 0.f, {8, 8}},
        {true, 9, 0.f, {8, 9}},
        {true, 18, 0.f, {8, 17, 18}},
        {true, 9, 0.05f, {8, 8, 8, 9}},
    };
    for (const Case& c : cases) {
        ZombieWorld w;
        ZombieGroupController* group =
            c.zone ? w.makeGroup<ZombieZoneController>(Vec3(0), w.row(c.positions), 1.f, c.delay)
                   : w.makeGroup(Vec3(0), w.row(c.positions));
        // A start trigger keeps the group from generating at its start; the routine runs by hand.
        group->_InitZone = engine::Ref<engine::Collider>(group->object().addComponent<engine::BoxCollider>());
        w.g.host.runFixedSteps(1);
        ASSERT_TRUE(group->ListZombieController().empty());
        group->startRoutine(group->GenerateZombie(0.f));
        std::vector<int> seen{int(group->ListZombieController().size())};
        while (seen.size() < c.perStep.size()) {
            w.g.host.runFixedSteps(1);
            seen.push_back(int(group->ListZombieController().size()));
        }
        EXPECT_EQ(seen, c.perStep) << (c.zone ? "zone " : "group ") << c.positions << " delay " << c.delay;
    }
}

TEST(ZombieGroup, ChargesWhenTheCarEntersAndReaims) {
    // Free bodies bump and may tip over in the charge: a fixed seed keeps this crowd upright
    // whatever the tests before it drew.
    engine::random::seed(1);
    ZombieWorld w;
    w.placeCar(Vec3(0, 0, -10), false);
    auto* group = w.makeGroup(Vec3(0, 0, 20), w.row(4));
    w.g.host.runFixedSteps(2);
    group->onTriggerEnter(w.carEvent());
    EXPECT_TRUE(group->CommandAttack());
    EXPECT_EQ(w.eventClip(), "Sounds/ZombieGroup");
    w.g.host.runFixedSteps(1);
    for (auto& z : group->ListZombieController()) {
        EXPECT_FALSE(z->_OnIdle);
        EXPECT_TRUE(z->isScheduled("StartRunToTarget"));
    }
    std::vector<float> startZ;
    for (auto& z : group->ListZombieController()) startZ.push_back(z->node().position().z);
    for (int i = 0; i < 50; ++i) w.g.host.runFixedSteps(1);  // 1 s: every zombie runs
    for (size_t i = 0; i < startZ.size(); ++i) {
        ZombieController* z = group->ListZombieController()[i].get();
        EXPECT_TRUE(z->_OnTarget);
        EXPECT_TRUE(z->isScheduled("SlowUpdate"));
        EXPECT_EQ(z->_Target.get(), &w.car->node());
        EXPECT_LT(z->node().position().z, startZ[i] - 2.f) << "runs toward the car behind it";
        // The model turns its back to the car: forward points away from it.
        EXPECT_GT(z->_Model->forward().z, 0.5f);
    }
}

// The zombie asks the car which part it touched; the car charges the damage and decides the throw.
TEST(Zombie, CarContactFollowsThePartRule) {
    struct Case {
        const char* part;
        bool armour, frontSaw, dead;
        float hpLoss;
        bool thrown;
    } cases[] = {
        {"Model/Body", false, false, false, 2.f, true},
        {"Model/HeadAmour", true, false, false, 1.f, true},
        {"Model/FrontSaw", false, true, false, 0.f, true},
        {"Model/SawLeft", false, false, false, 2.f, false},  // a side saw that is not applied
        {"Model/Body", false, false, true, 0.f, false},      // a dead car
    };
    for (const Case& c : cases) {
        ZombieWorld w;
        CarBehavior* car = w.placeCar(Vec3(0, 0, -10), false);
        auto* group = w.makeGroup(Vec3(0, 0, 20), {Vec3(0)}, 2.f);
        w.g.host.runFixedSteps(2);
        if (c.armour) car->_EquipmentLv1->Activated(Callback(), 10.f);
        if (c.frontSaw) car->_EquipmentLv1_FrontSaw->Activated(Callback(), 10.f);
        car->_OnDead = c.dead;
        ZombieController* z = group->ListZombieController()[0].get();
        const float before = car->Hp();
        z->onContact(w.contactOn(&car->node().find(c.part)->object()));
        EXPECT_FLOAT_EQ(before - car->Hp(), c.hpLoss) << c.part;
        EXPECT_EQ(z->OnDead(), c.thrown) << c.part;
        EXPECT_TRUE(group->ListZombieController().empty()) << "the callback runs either way";
        EXPECT_EQ(w.director->_CoinFxCount, c.thrown ? 1 : 0) << c.part;
        EXPECT_EQ(w.eventClip(), c.thrown ? "Sounds/ZombieHit" : "") << c.part;
        EXPECT_EQ(z->_Rigibody.get() == nullptr, c.thrown) << c.part;
    }
}

TEST(Zombie, ThrownZombieFliesThenDropsAndGoes) {
    ZombieWorld w;
    CarBehavior* car = w.placeCar(Vec3(0, 0, -10), false);
    auto* group = w.makeGroup(Vec3(0, 0, 20), {Vec3(0)});
    w.g.host.runFixedSteps(2);
    engine::Ref<ZombieController> z(group->ListZombieController()[0].get());
    z->onContact(w.contactOn(&car->node().find("Model/Body")->object()));
    ASSERT_TRUE(z->OnDead());
    // Ten limbs wake six in the hit's frame and four in the next, where the throw happens.
    EXPECT_FALSE(z->isScheduled("TurnOffCollider"));
    EXPECT_FALSE(z->_RagdollRigibodys[5]->isKinematic());
    EXPECT_TRUE(z->_RagdollRigibodys[6]->isKinematic());
    w.g.host.runFixedSteps(1);
    ASSERT_TRUE(z->isScheduled("TurnOffCollider"));
    for (auto& b : z->_RagdollRigibodys) EXPECT_FALSE(b->isKinematic());
    EXPECT_GT(z->_ApplyForgePart->velocity().z, 100.f) << "thrown forward, away from the car behind";
    const double thrownAt = w.g.host.time().time();
    while (z && w.g.host.time().time() - thrownAt < 2.7) w.g.host.runFixedSteps(1);
    ASSERT_TRUE(z);
    EXPECT_FALSE(z->_Collider[0]->isTrigger());
    for (int i = 0; i < 6; ++i) w.g.host.runFixedSteps(1);
    ASSERT_TRUE(z);
    for (auto& c : z->_Collider) EXPECT_TRUE(c->isTrigger()) << "limbs drop through the ground after 2.75 s";
    while (z && w.g.host.time().time() - thrownAt < 3.2) w.g.host.runFixedSteps(1);
    EXPECT_TRUE(z);
    for (int i = 0; i < 4; ++i) w.g.host.runFixedSteps(1);
    EXPECT_FALSE(z) << "removed 3.25 s after the throw";
}

TEST(Zombie, GrenateBlastThrowsWithoutCoin) {
    ZombieWorld w;
    w.placeCar(Vec3(0, 0, -10), false);
    auto* group = w.makeGroup(Vec3(0, 0, 20), {Vec3(0)});
    w.g.host.runFixedSteps(2);
    engine::SceneObject* blast = w.g.host.createObject("Blast");
    blast->setTag("Grenate");
    blast->node().setPosition(Vec3(0, 0, 17));
    ZombieController* z = group->ListZombieController()[0].get();
    z->onTriggerEnter(engine::TriggerEvent{nullptr, nullptr, blast});
    EXPECT_TRUE(z->OnDead());
    EXPECT_EQ(w.director->_CoinFxCount, 0);
    EXPECT_EQ(w.eventClip(), "Sounds/ZombieHit");
    EXPECT_TRUE(group->ListZombieController().empty());
    w.g.host.runFixedSteps(1);
    EXPECT_GT(z->_ApplyForgePart->velocity().y, 50.f) << "blasts throw 45 to 70 degrees up";
    // A second blast still runs the collider switch and the callback without a second throw.
    z->onTriggerEnter(engine::TriggerEvent{nullptr, nullptr, blast});
    EXPECT_TRUE(z->OnDead());
}

TEST(ZombieGroup, LeavingCompletesAndRemovesEveryZombie) {
    ZombieWorld w;
    CarBehavior* car = w.placeCar(Vec3(0, 0, -10), false);
    auto* group = w.makeGroup(Vec3(0, 0, 20), w.row(12));
    w.g.host.runFixedSteps(3);
    // One zombie charges outside the list (the car touched it without throwing it).
    ZombieController* runner = group->ListZombieController()[0].get();
    car->_OnDead = true;
    runner->onContact(w.contactOn(&car->node().find("Model/Body")->object()));
    car->_OnDead = false;
    ASSERT_EQ(group->ListZombieController().size(), 11u);
    engine::Ref<ZombieController> runnerRef(runner);
    runner->GoToTarget();
    for (int i = 0; i < 30; ++i) w.g.host.runFixedSteps(1);
    ASSERT_TRUE(runner->_OnTarget);

    group->onTriggerExit(w.carEvent());
    EXPECT_TRUE(group->CompleteZone());
    EXPECT_FALSE(group->CommandAttack());
    for (int i = 0; i < 26; ++i) w.g.host.runFixedSteps(1);  // 0.5 s and a step
    EXPECT_FALSE(runnerRef) << "a running zombie goes at its next re-aim";
    EXPECT_EQ(w.alive(group), 11) << "waiting zombies stay for 2 s";
    while (w.g.host.time().time() < 4.0) w.g.host.runFixedSteps(1);
    EXPECT_EQ(w.alive(group), 0);
    EXPECT_EQ(group->ListZombieController().size(), 11u) << "entries stay in the list";
}

TEST(ZombieGroup, FormationLaysOutAGridFromTheBuildersCall) {
    ZombieWorld w;
    auto* group = w.makeGroup(Vec3(0, 0, 50), {});
    w.g.host.runFixedSteps(1);
    group->startRoutine(group->GenerateZombie(Vec3(0, 0, 5), 0, 3.f));
    EXPECT_EQ(group->Group()->localPosition(), Vec3(0, 0, 5));
    EXPECT_FLOAT_EQ(group->ZombieDmg(), 3.f);
    EXPECT_TRUE(group->ListZombieController().empty());

    group->startRoutine(group->GenerateZombie(Vec3(0, 0, 5), 12, 0.f));
    EXPECT_EQ(group->ListZombieController().size(), 10u);
    w.g.host.runFixedSteps(1);
    ASSERT_EQ(group->ListZombieController().size(), 12u);
    const float farEdge = group->Group()->position().z + 4.f;
    const auto& list = group->ListZombieController();
    EXPECT_FLOAT_EQ(list[0]->Dmg(), 0.5f);
    for (size_t i = 0; i < 11; ++i) EXPECT_LE(list[i]->node().position().z, farEdge + 0.2f) << i;
    EXPECT_GT(list[11]->node().position().z, farEdge - 0.2f) << "the 12th stands past the far edge";
    // Columns cycle 1, 2, 3, 0 across the 16-wide area.
    EXPECT_GT(list[0]->node().position().x, -4.2f);
    EXPECT_LT(list[0]->node().position().x, 0.2f);
    EXPECT_LT(list[3]->node().position().x, -3.8f);
    // The model of a formation zombie is lifted by 2 through its first child.
    EXPECT_FLOAT_EQ(list[0]->node().child(0)->localPosition().y, 2.f);
}

TEST(ZombieZone, RandomPointsVisitSixCells) {
    ZombieWorld w;
    auto* zone = w.makeGroup<ZombieZoneController>(Vec3(10, 1, 100), {});
    // Area 16 x 8 around (10, 1, 100): cells are 16/3 wide and 4 deep.
    struct Case {
        int index, column, row;
    } cases[] = {{0, 0, 0}, {2, 2, 0}, {4, 1, 1}, {6, 0, 0}, {-1, -1, 0}, {-3, 0, -1}};
    for (const Case& c : cases)
        for (int k = 0; k < 20; ++k) {
            const Vec3 p = zone->GetRandomPoint(c.index);
            const float x = p.x - (10 - 8), z = p.z - (100 - 4);
            EXPECT_GE(x, c.column * 16.f / 3 - 1e-3f) << c.index;
            EXPECT_LE(x, (c.column + 1) * 16.f / 3 + 1e-3f) << c.index;
            EXPECT_GE(z, c.row * 4.f - 1e-3f) << c.index;
            EXPECT_LE(z, (c.row + 1) * 4.f + 1e-3f) << c.index;
            EXPECT_FLOAT_EQ(p.y, 1.f);
        }
}

TEST(ZombieZone, StartTriggerGeneratesOnEveryEntry) {
    ZombieWorld w;
    w.placeCar(Vec3(0, 0, -10), false);
    auto* zone = w.makeGroup<ZombieZoneController>(Vec3(0, 0, 40), w.row(5));
    engine::SceneObject* start = w.g.host.createObject("Start", &zone->node());
    zone->_InitZone = engine::Ref<engine::Collider>(start->addComponent<engine::BoxCollider>());
    auto* init = start->addComponent<ZombieZoneInitController>();
    init->_MainZone = engine::Ref<ZombieGroupController>(zone);
    w.g.host.runFixedSteps(2);
    EXPECT_TRUE(zone->ListZombieController().empty()) << "waits for its start trigger";
    init->onTriggerEnter(w.carEvent());
    EXPECT_EQ(zone->ListZombieController().size(), 5u);
    init->onTriggerEnter(w.carEvent());
    EXPECT_EQ(zone->ListZombieController().size(), 10u);
    // The zone is silent when the car enters it (the warning zone's sound belongs to the car).
    zone->onTriggerEnter(w.carEvent());
    EXPECT_TRUE(zone->CommandAttack());
    EXPECT_EQ(w.eventClip(), "");
}

// Through the real physics: the bare car drives into a standing crowd, which costs it hit points
// and throws the zombies it touches.
TEST(ZombiePhysics, CarDrivingIntoACrowdIsHurtAndThrowsThem) {
    ZombieWorld w;
    CarBehavior* car = w.placeCar(Vec3(0, 0, 0), true);
    auto* group = w.makeGroup(Vec3(0, 0, 30), {Vec3(-1, 0, 0), Vec3(1, 0, 4), Vec3(0, 0, 8)}, 2.f);
    engine::SceneObject* volume = &group->object();
    auto* box = volume->addComponent<engine::BoxCollider>();
    box->setTrigger(true);
    box->setCenter(Vec3(0, 3, 0));
    box->setSize(Vec3(26, 6, 40));
    std::vector<engine::Ref<ZombieController>> zombies;
    bool charged = false;
    int coins = 0;
    for (int i = 0; i < 150; ++i) {
        w.g.host.runFixedSteps(1);
        if (zombies.empty())
            for (auto& z : group->ListZombieController()) zombies.push_back(z);
        charged = charged || group->CommandAttack();
        coins = std::max(coins, w.director->_CoinFxCount);
    }
    EXPECT_TRUE(charged);
    int thrown = 0;
    for (auto& z : zombies) thrown += !z || z->OnDead();
    EXPECT_GE(thrown, 2);
    EXPECT_FLOAT_EQ(100.f - car->Hp(), 2.f * float(thrown)) << "full damage on the bare body";
    EXPECT_GE(coins, 1);
}

namespace {
// A bare zombie whose ragdoll is only the part that takes the throw, so that the throw step runs
// in the frame of the hit and the push can be read before any physics step.
struct BareZombie {
    ZombieController* z = nullptr;
    engine::RigidBody* part = nullptr;
    BareZombie(engine::Host& host, Vec3 at) {
        engine::SceneObject* o = host.createObject("Zombie");
        o->node().setPosition(at);
        engine::SceneObject* p = host.createObject("Part", &o->node());
        part = p->addComponent<engine::RigidBody>();
        p->addComponent<engine::BoxCollider>();
        z = o->addComponent<ZombieController>();
        z->_ApplyForgePart = engine::Ref<engine::RigidBody>(part);
    }
};
}  // namespace

// A car hit pushes 4 times as hard as a blast: 360 to 400 against 90 to 100 units per second,
// spinning at twice that. The car throws forward 0 to 15 degrees up, a blast 45 to 70 degrees up,
// both measured about the thrower's own right axis (a car turned sideways throws sideways).
TEST(Zombie, ThrowsPushAndTiltByThrowerKind) {
    struct Case {
        const char* name;
        bool byCar;
        float thrower_yaw;
        float minSpeed, maxSpeed, minTilt, maxTilt;
    };
    const Case cases[] = {{"car", true, 0.f, 360.f, 400.f, 0.f, 15.f},
                          {"car turned to +x", true, 90.f, 360.f, 400.f, 0.f, 15.f},
                          {"blast", false, 0.f, 90.f, 100.f, 45.f, 70.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::GameHost g;
        engine::random::seed(17);
        // The thrower stands 5 units behind each zombie along its own forward axis.
        const engine::Quat facing = engine::angleAxis(c.thrower_yaw, Vec3(0, 1, 0));
        const Vec3 forward = facing * Vec3(0, 0, 1);
        std::vector<float> speeds, tilts;
        for (int i = 0; i < 30; ++i) {
            const Vec3 at(float(i) * 20.f, 0, 40);
            BareZombie b(g.host, at);
            engine::SceneObject* thrower = g.host.createObject("Thrower");
            thrower->node().setPositionAndRotation(at - forward * 5.f, facing);
            if (c.byCar) b.z->GoFly(&thrower->node(), 0.f, 15.f);
            else b.z->GoExplosion(&thrower->node(), 45.f, 70.f);
            ASSERT_TRUE(b.z->OnDead());
            const Vec3 v = b.part->velocity();
            speeds.push_back(glm::length(v));
            tilts.push_back(glm::degrees(std::atan2(v.y, glm::dot(v, forward))));
            EXPECT_NEAR(glm::length(glm::cross(v, facing * Vec3(1, 0, 0))), glm::length(v), 1e-2f * glm::length(v))
                << "in the vertical plane along the thrower's forward axis";
            EXPECT_NEAR(glm::length(b.part->angularVelocity()), 2.f * glm::length(v), 1e-2f * glm::length(v));
            EXPECT_TRUE(b.part->useGravity());
        }
        const auto [slow, fast] = std::minmax_element(speeds.begin(), speeds.end());
        const auto [low, high] = std::minmax_element(tilts.begin(), tilts.end());
        const float speedSpan = c.maxSpeed - c.minSpeed, tiltSpan = c.maxTilt - c.minTilt;
        EXPECT_GE(*slow, c.minSpeed - 0.01f);
        EXPECT_LE(*fast, c.maxSpeed + 0.01f);
        EXPECT_LT(*slow, c.minSpeed + 0.25f * speedSpan) << "the draws span the range";
        EXPECT_GT(*fast, c.maxSpeed - 0.25f * speedSpan);
        EXPECT_GE(*low, c.minTilt - 0.01f);
        EXPECT_LE(*high, c.maxTilt + 0.01f);
        EXPECT_LT(*low, c.minTilt + 0.25f * tiltSpan);
        EXPECT_GT(*high, c.maxTilt - 0.25f * tiltSpan);
    }
}

// Through a real car contact on the project's zombie: the car throws it forward and 0 to 15
// degrees up (read in the frame of the throw, before physics moves the ragdoll).
TEST(Zombie, ACarContactThrowsForwardUpToFifteenDegrees) {
    engine::random::seed(23);
    ZombieWorld w;
    CarBehavior* car = w.placeCar(Vec3(0, 0, -10), false);
    std::vector<Vec3> column;
    for (int i = 0; i < 30; ++i) column.push_back(Vec3(0, 0, 3.f * float(i)));
    auto* group = w.makeGroup(Vec3(0, 0, 20), column);
    w.g.host.runFixedSteps(3);
    std::vector<engine::Ref<ZombieController>> zombies(group->ListZombieController().begin(), group->ListZombieController().end());
    ASSERT_EQ(zombies.size(), 30u);
    for (auto& z : zombies) z->onContact(w.contactOn(&car->node().find("Model/Body")->object()));
    w.g.host.runFixedSteps(1);  // ten limbs: the throw comes a frame after the hit
    std::vector<float> tilts;
    for (auto& z : zombies) {
        ASSERT_TRUE(z && z->OnDead());
        ASSERT_TRUE(z->isScheduled("TurnOffCollider")) << "thrown in this frame";
        const Vec3 v = z->_ApplyForgePart->velocity();
        EXPECT_NEAR(v.x, 0.f, 1e-2f);
        EXPECT_GT(v.z, 0.f);
        tilts.push_back(glm::degrees(std::atan2(v.y, v.z)));
    }
    const auto [low, high] = std::minmax_element(tilts.begin(), tilts.end());
    EXPECT_GE(*low, -0.01f);
    EXPECT_LE(*high, 15.01f);
    EXPECT_LT(*low, 3.75f);
    EXPECT_GT(*high, 11.25f);
}

// A running zombie stops every 0.5 s (its velocity is zeroed for the rest of that frame) and at
// the next fixed step sets off again at full speed toward where the car is then.
TEST(Zombie, StopsAtEachReaimThenSetsOffAtFullSpeed) {
    ZombieWorld w;
    CarBehavior* car = w.placeCar(Vec3(0, 0, -10), false);
    auto* group = w.makeGroup(Vec3(0, 0, 20), {Vec3(0)});
    w.g.host.runFixedSteps(2);
    ZombieController* z = group->ListZombieController()[0].get();
    group->onTriggerEnter(w.carEvent());
    for (int i = 0; i < 40 && !z->_OnTarget; ++i) w.g.host.runFixedSteps(1);
    ASSERT_TRUE(z->_OnTarget);
    std::vector<int> stops;
    for (int step = 0; step < 80; ++step) {
        w.g.host.runFixedSteps(1);
        const Vec3 v = z->_Rigibody->velocity();
        const float flat = glm::length(Vec3(v.x, 0, v.z));
        if (flat < 1e-3f) {
            stops.push_back(step);
            continue;
        }
        if (!stops.empty() && stops.back() == step - 1) {
            // Set off at the step after the stop: toward the car at full speed.
            const Vec3 toCar = glm::normalize(car->node().position() - z->node().position());
            EXPECT_GT(flat, 0.8f * z->_Speed) << "step " << step;
            EXPECT_GT(glm::dot(glm::normalize(Vec3(v.x, 0, v.z)), glm::normalize(Vec3(toCar.x, 0, toCar.z))), 0.99f);
        }
    }
    ASSERT_GE(stops.size(), 3u) << "a stop every 0.5 s";
    for (size_t i = 1; i < stops.size(); ++i) EXPECT_NEAR(stops[i] - stops[i - 1], 25, 1) << "0.5 s apart";
}

// Waiting zombies are removed 2 s after the car leaves the group's volume (10 in the first
// frame, the rest in the next), not earlier.
TEST(ZombieGroup, WaitingZombiesGoTwoSecondsAfterTheCarLeaves) {
    ZombieWorld w;
    w.placeCar(Vec3(0, 0, -10), false);
    auto* group = w.makeGroup(Vec3(0, 0, 20), w.row(12));
    w.g.host.runFixedSteps(3);
    ASSERT_EQ(w.alive(group), 12);
    group->onTriggerExit(w.carEvent());
    const double left = w.g.host.time().time();
    while (w.alive(group) == 12 && w.g.host.time().time() - left < 3.0) w.g.host.runFixedSteps(1);
    const double gone = w.g.host.time().time() - left;
    EXPECT_GE(gone, 1.999) << "still standing before 2 s";
    EXPECT_LE(gone, 2.03);
    EXPECT_EQ(w.alive(group), 2) << "ten in the first frame";
    w.g.host.runFixedSteps(1);
    EXPECT_EQ(w.alive(group), 0);
}

// A new formation zombie that overlaps others is nudged once by exactly 0.1 units away from
// them; the first one, alone, stays where it was placed. The area is a few thousandths wide, so
// the placements are known to that precision.
TEST(ZombieGroup, AnOverlappingNewcomerIsNudgedByATenth) {
    ZombieWorld w;
    auto* group = w.makeGroup(Vec3(0, 0, 50), {});
    group->Group()->setLocalScale(Vec3(0.004f, 1, 0.004f));
    w.g.host.runFixedSteps(1);
    group->startRoutine(group->GenerateZombie(Vec3(0), 3, 1.f));
    const auto& list = group->ListZombieController();
    ASSERT_EQ(list.size(), 3u);
    const Vec3 centre = group->Group()->position();
    auto flat = [&](const ZombieController* z) {
        const Vec3 d = z->node().position() - centre;
        return glm::length(Vec3(d.x, 0, d.z));
    };
    EXPECT_LT(flat(list[0].get()), 0.005f) << "alone: not nudged";
    EXPECT_NEAR(flat(list[1].get()), 0.1f, 0.005f);
    EXPECT_NEAR(flat(list[2].get()), 0.1f, 0.006f) << "nudged away from the mean of the two before it";
    for (auto& z : list) EXPECT_FLOAT_EQ(z->node().position().y, centre.y);
}

// RemoveFromList takes out the first entry of that zombie only, and nothing for a stranger.
TEST(ZombieGroup, RemoveFromListRemovesOneEntry) {
    ZombieWorld w;
    auto* group = w.makeGroup(Vec3(0), {});
    w.g.host.runFixedSteps(1);
    auto zombie = [&](const char* name) {
        engine::SceneObject* o = w.g.host.createObject(name);
        return o->addComponent<ZombieController>();
    };
    ZombieController* a = zombie("A");
    ZombieController* b = zombie("B");
    ZombieController* stranger = zombie("C");
    group->_ListZombieController = {engine::Ref<ZombieController>(a), engine::Ref<ZombieController>(b), engine::Ref<ZombieController>(a)};
    auto names = [&] {
        std::string out;
        for (auto& z : group->ListZombieController()) out += z->object().name();
        return out;
    };
    group->RemoveFromList(stranger);
    EXPECT_EQ(names(), "ABA");
    group->RemoveFromList(a);
    EXPECT_EQ(names(), "BA");
    group->RemoveFromList(a);
    EXPECT_EQ(names(), "B");
    group->RemoveFromList(a);
    EXPECT_EQ(names(), "B");
}

// Saved positions are offsets from the group's own node (not positions in its rotated frame, not
// world positions), so a group generating from them puts its zombies back where they stood.
TEST(ZombieGroup, SavedPositionsAreOffsetsFromTheGroup) {
    ZombieWorld w;
    auto* group = w.makeGroup(Vec3(10, 1, 50), {});
    group->_InitZone = engine::Ref<engine::Collider>(group->object().addComponent<engine::BoxCollider>());
    group->node().setRotation(engine::angleAxis(90.f, Vec3(0, 1, 0)));
    w.g.host.runFixedSteps(1);
    std::vector<engine::SceneObject*> marks;
    for (Vec3 at : {Vec3(12, 1, 53), Vec3(7, 0, 48)}) {
        engine::SceneObject* o = w.g.host.createObject("Mark");
        o->node().setPosition(at);
        marks.push_back(o);
    }
    int calls = 0;
    group->SaveZombiePosition({}, Callback::of([&] { ++calls; }));
    EXPECT_EQ(calls, 0) << "an empty list saves nothing and does not call back";
    EXPECT_TRUE(group->_ZombiePosition.empty());
    group->SaveZombiePosition(marks, Callback::of([&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(group->_ZombiePosition, (std::vector<Vec3>{Vec3(2, 0, 3), Vec3(-3, -1, -2)}));
    group->DoGenerate();
    ASSERT_EQ(group->ListZombieController().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT(glm::length(group->ListZombieController()[i]->node().position() - marks[i]->node().position()), 1e-4f);
}

// A zombie that ends up on top of the car never rides along: it is thrown off in the step it is
// there, while one standing beside the car on the ground is not thrown by that rule.
TEST(Zombie, OneOnTheCarsRoofIsThrownOffAtOnce) {
    ZombieWorld w;
    CarBehavior* car = w.placeCar(Vec3(0, 0, 0), false);
    auto* group = w.makeGroup(Vec3(0, 0, 40), {Vec3(0, 0, 0), Vec3(6, 0, 0)});
    for (int i = 0; i < 5 && w.alive(group) < 2; ++i) w.g.host.runFixedSteps(1);
    ASSERT_EQ(w.alive(group), 2);
    engine::Ref<ZombieController> rider = group->ListZombieController()[0];
    engine::Ref<ZombieController> beside = group->ListZombieController()[1];
    const engine::Bounds roof = car->object().getComponent<engine::Collider>()->bounds();
    rider->node().setPosition(Vec3(0.5f, roof.max().y + 0.05f, 1.f));
    beside->node().setPosition(Vec3(roof.max().x + 3.f, 0.f, 0.f));
    const int coins = w.director->_CoinFxCount;
    w.g.host.runFixedSteps(1);
    ASSERT_TRUE(!rider || rider->OnDead()) << "still riding on the roof";
    EXPECT_EQ(w.director->_CoinFxCount, coins + 1) << "thrown by the car, with its coin";
    EXPECT_TRUE(beside && !beside->OnDead()) << "on the ground beside the car";
    EXPECT_FLOAT_EQ(car->Hp(), 100.f) << "thrown off, not a hit";
}
