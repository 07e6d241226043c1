// Trigger and contact events: who gets them, how often, and what a handler may do.
#include "physics_world.h"

using namespace physics_test;

namespace {

using Lines = std::vector<std::string>;

// 24 units in 30 steps at speed 40 means a fixed step of 0.02 s, or 0.8 units a step. The gate
// fills z 9.5 to 10.5 and the car reaches 1.5 either way, so they overlap between z = 8 and z =
// 12: about five steps in which a repeated enter would show.
TEST(PhysicsEvents, AKinematicCarDrivenThroughAStaticGateEntersAndLeavesItExactlyOnce) {
    PhysicsWorld w;
    SceneObject* gate = w.object("Gate", Vec3(0, 0, 10), Kind::Static, "Gate");
    w.box(gate, Vec3(6, 4, 1), true);
    w.listen(gate);
    SceneObject* car = w.object("Car", Vec3(0, 0, 0), Kind::Kinematic, "Car");
    w.box(car, Vec3(2, 1, 3));
    w.listen(car);
    car->addComponent<Driver>()->velocity = Vec3(0, 0, 40);

    w.step(30);  // 24 units: from well before the gate to well past it

    // Both objects write into one log, so this also pins the order of the receivers: the gate
    // hears of each event before the car.
    EXPECT_EQ(w.events, (Lines{"Gate enter Gate Car", "Car enter Car Gate", "Gate exit Gate Car", "Car exit Car Gate"}));
    EXPECT_EQ(w.physics->counts().overlaps, 0);
}

// Which pairs of colliders report anything: one row per pairing rule.
struct PairingCase {
    const char* name;
    Kind first;
    bool firstTrigger;
    Kind second;
    bool secondTrigger;
    const char* expected;  // "" when nothing is reported
};

class PhysicsPairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(PhysicsPairing, OverlappingCollidersReportByTheRules) {
    const PairingCase& c = GetParam();
    PhysicsWorld w;
    // Without gravity the dynamic rows stay where they are put, and the overlap of the two unit
    // boxes, x from 0 to 0.5, is what causes the event.
    w.physics->setGravity(Vec3(0.f));
    SceneObject* a = w.object("A", Vec3(0, 0, 0), c.first);
    w.box(a, Vec3(1), c.firstTrigger);
    w.listen(a);
    SceneObject* b = w.object("B", Vec3(0.5f, 0, 0), c.second);
    w.box(b, Vec3(1), c.secondTrigger);
    w.listen(b);
    w.step(2);
    const std::string got = w.events.empty() ? "" : w.events.front();
    EXPECT_EQ(got, c.expected) << c.name;
    // An empty string starts with its terminator, so the silent rows skip the count. They don't
    // need it: a logged line is never empty, so got is empty only when the log is.
    if (*c.expected) {
        EXPECT_EQ(w.events.size(), 2u) << "one line per side";
    }
}

// Read together, the rows say that a pair with a trigger reports enter once either side has a
// body, even a kinematic one, that two solids report contact only when one is dynamic, and that
// two colliders without bodies stay silent. Kind::Static means the helper adds no RigidBody.
INSTANTIATE_TEST_SUITE_P(
    Rules, PhysicsPairing,
    ::testing::Values(PairingCase{"static trigger, static solid", Kind::Static, true, Kind::Static, false, ""},
                      PairingCase{"static trigger, static trigger", Kind::Static, true, Kind::Static, true, ""},
                      PairingCase{"static trigger, kinematic solid", Kind::Static, true, Kind::Kinematic, false, "A enter A B"},
                      PairingCase{"static trigger, dynamic solid", Kind::Static, true, Kind::Dynamic, false, "A enter A B"},
                      PairingCase{"kinematic trigger, static solid", Kind::Kinematic, true, Kind::Static, false, "A enter A B"},
                      PairingCase{"kinematic trigger, kinematic trigger", Kind::Kinematic, true, Kind::Kinematic, true, "A enter A B"},
                      PairingCase{"dynamic trigger, dynamic solid", Kind::Dynamic, true, Kind::Dynamic, false, "A enter A B"},
                      PairingCase{"static solid, kinematic solid", Kind::Static, false, Kind::Kinematic, false, ""},
                      PairingCase{"kinematic solid, kinematic solid", Kind::Kinematic, false, Kind::Kinematic, false, ""},
                      PairingCase{"kinematic solid, dynamic solid", Kind::Kinematic, false, Kind::Dynamic, false, "A contact A B"},
                      PairingCase{"static solid, dynamic solid", Kind::Static, false, Kind::Dynamic, false, "A contact A B"},
                      PairingCase{"dynamic solid, dynamic solid", Kind::Dynamic, false, Kind::Dynamic, false, "A contact A B"}));

// The game's car: a kinematic root with a body collider and equipment slots as child objects.
struct CarAndZombie {
    PhysicsWorld w;
    SceneObject* car = nullptr;
    SceneObject* saw = nullptr;
    SceneObject* zombie = nullptr;
    CarAndZombie() {
        w.physics->setGravity(Vec3(0.f));
        car = w.object("Car", Vec3(0, 0, 0), Kind::Kinematic, "Car");
        w.box(car, Vec3(2, 1, 4));
        w.listen(car);
        // The slot has no body of its own, so its collider counts as part of the car's kinematic
        // body. It fills x 1.5 to 2.5 while the car's own box ends at x = 1, so whatever comes
        // from +x meets the slot first.
        saw = w.object("SideSaw", Vec3(2, 0, 0), Kind::Static, "Saw", &car->node());
        w.box(saw, Vec3(1, 1, 1));
        w.listen(saw);
        zombie = w.object("Zombie", Vec3(6, 0, 0), Kind::Dynamic, "Zombie");
        auto* capsule = zombie->addComponent<CapsuleCollider>();
        capsule->setRadius(0.4f);
        capsule->setHeight(1.8f);
        w.listen(zombie);
        // The capsule's near side starts at 6 - 0.4 = 5.6 and the slot's face is at 2.5; at 0.2
        // units a step they meet after about 16 steps.
        w.body(zombie)->setVelocity(Vec3(-10, 0, 0));
    }
};

TEST(PhysicsEvents, AZombieRunningIntoACarSlotGetsOneContactNamingTheSlotAndBothSidesLearnIt) {
    CarAndZombie s;
    s.w.step(40);

    // One touch has three receivers: the object with the struck collider, the object with the body
    // that collider belongs to, and the zombie, which has both collider and body on itself and so
    // is told once.
    EXPECT_EQ(s.w.events, (Lines{"SideSaw contact SideSaw Zombie", "Car contact SideSaw Zombie", "Zombie contact Zombie SideSaw"}));
    auto* zombieLog = s.zombie->getComponent<EventLog>();
    ASSERT_EQ(zombieLog->contacts.size(), 1u);
    const ContactEvent& hit = zombieLog->contacts[0];
    EXPECT_EQ(hit.other, s.saw->getComponent<Collider>());
    EXPECT_EQ(hit.otherObject->tag(), "Saw");
    ASSERT_NE(hit.otherBody, nullptr);
    EXPECT_EQ(hit.otherBody->object().tag(), "Car");
    EXPECT_NEAR(hit.point.x, 2.5f, 0.1f);

    auto* carLog = s.car->getComponent<EventLog>();
    ASSERT_EQ(carLog->contacts.size(), 1u);
    // self is the slot's collider although the car receives the event: it need not sit on the
    // object whose handler runs.
    EXPECT_EQ(carLog->contacts[0].self, s.saw->getComponent<Collider>());
    EXPECT_EQ(carLog->contacts[0].otherObject->tag(), "Zombie");
    EXPECT_EQ(carLog->contacts[0].otherBody, s.w.body(s.zombie));
}

TEST(PhysicsEvents, AKinematicCarPushesTheDynamicBodyItDrivesInto) {
    CarAndZombie s;
    s.w.body(s.zombie)->setVelocity(Vec3(0.f));
    s.car->addComponent<Driver>()->velocity = Vec3(10, 0, 0);
    s.w.step(50);  // the car moves 10 units, the slot meets the zombie after ~3
    // The slot's face ends at 2.5 + 10 = 12.5, so a zombie pushed ahead of it is centred near
    // 12.9. One that was passed through would still be near 6.
    EXPECT_GT(s.zombie->node().position().x, 12.f);
    EXPECT_EQ(s.w.matching("contact").size(), 3u);
}

// What a handler does to the objects of its own event, and what must still (not) arrive.
struct HandlerCase {
    const char* name;
    std::function<void(Host&, SceneObject* pickup, SceneObject* car)> act;
    Lines expected;
};

class PhysicsHandlers : public ::testing::TestWithParam<HandlerCase> {};

// The pickup spans z 2.5 to 3.5 and the car moves 0.4 a step, so they meet near z = 2, after five
// steps. Twenty steps take the car on to z = 8, so an exit sent for something already destroyed
// would be logged too.
TEST_P(PhysicsHandlers, DestroyingInsideAnEnterHandlerIsSafe) {
    const HandlerCase& c = GetParam();
    PhysicsWorld w;
    SceneObject* pickup = w.object("Pickup", Vec3(0, 0, 3), Kind::Static, "Fuel");
    w.box(pickup, Vec3(1), true);
    SceneObject* car = w.object("Car", Vec3(0, 0, 0), Kind::Kinematic, "Car");
    w.box(car, Vec3(1));
    car->addComponent<Driver>()->velocity = Vec3(0, 0, 20);
    // Two listeners on the pickup: the first acts, the second shows what still arrives.
    w.listen(pickup)->whenEntered = [&](const TriggerEvent&) { c.act(w.host, pickup, car); };
    w.listen(pickup);
    w.listen(car);
    w.step(20);
    EXPECT_EQ(w.events, c.expected) << c.name;
}

// EventLog writes its line before it calls whenEntered, so each row begins with the first
// listener's line. Destroying either object at once, or just the pickup's collider, ends the
// delivery there: the second listener and the car hear nothing. Destruction at the end of the
// frame lets all three be told, and the pickup is gone before the car leaves it, so no exit
// follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsHandlers,
    ::testing::Values(
        HandlerCase{"own object at once",
                    [](Host& h, SceneObject* p, SceneObject*) { h.destroyImmediate(p); },
                    {"Pickup enter Pickup Car"}},
        HandlerCase{"other object at once",
                    [](Host& h, SceneObject*, SceneObject* car) { h.destroyImmediate(car); },
                    {"Pickup enter Pickup Car"}},
        HandlerCase{"own object at the end of the frame",
                    [](Host& h, SceneObject* p, SceneObject*) { h.destroy(p); },
                    {"Pickup enter Pickup Car", "Pickup enter Pickup Car", "Car enter Car Pickup"}},
        HandlerCase{"own collider only",
                    [](Host& h, SceneObject* p, SceneObject*) { h.destroyImmediate(p->getComponent<Collider>()); },
                    {"Pickup enter Pickup Car"}}));

TEST(PhysicsEvents, DisablingAColliderInsideATriggerEndsTheOverlapSilentlyAndEnablingItEntersAgain) {
    PhysicsWorld w;
    SceneObject* zone = w.object("Zone", Vec3(0), Kind::Static, "SlowZone");
    w.box(zone, Vec3(10), true);
    w.listen(zone);
    SceneObject* car = w.object("Car", Vec3(0), Kind::Kinematic, "Car");
    BoxCollider* carBox = w.box(car, Vec3(1));
    w.step(2);
    EXPECT_EQ(w.events, (Lines{"Zone enter Zone Car"}));
    EXPECT_EQ(w.physics->counts().overlaps, 1);

    carBox->setEnabled(false);
    w.step(3);
    EXPECT_EQ(w.physics->counts().overlaps, 0);
    // The object goes inactive before the collider is switched on again, so the steps below show
    // that an enabled collider takes no part while its object is inactive.
    car->setActive(false);
    carBox->setEnabled(true);
    w.step(3);
    EXPECT_EQ(w.events.size(), 1u) << "no leave for a disabled collider, nothing from an inactive object";

    car->setActive(true);
    w.step(2);
    EXPECT_EQ(w.events, (Lines{"Zone enter Zone Car", "Zone enter Zone Car"}));
    // Destruction inside the zone is as silent as disabling: the overlap count drops, but no exit
    // is logged.
    w.host.destroyImmediate(car);
    w.step(2);
    EXPECT_EQ(w.events.size(), 2u);
    EXPECT_EQ(w.physics->counts().overlaps, 0);
}

TEST(PhysicsEvents, ABlastEnabledAmongSleepingZombiesReportsEachOfThem) {
    PhysicsWorld w;
    SceneObject* ground = w.object("Ground", Vec3(0, -0.5f, 0));
    w.box(ground, Vec3(20, 1, 20));
    for (float x : {-1.f, 1.f}) {
        SceneObject* z = w.object(x < 0 ? "Left" : "Right", Vec3(x, 0.5f, 0), Kind::Dynamic, "Zombie");
        w.box(z, Vec3(1));
        w.listen(z);
        w.body(z)->setConstraints(Freeze::All);
        w.body(z)->sleep();
    }
    SceneObject* blast = w.object("Blast", Vec3(0, 0.5f, 0), Kind::Static, "Grenate");
    auto* zone = blast->addComponent<SphereCollider>();
    zone->setRadius(3.f);
    zone->setTrigger(true);
    // Off before the first step, so the five steps below log only the contacts with the ground.
    zone->setEnabled(false);
    w.step(5);
    EXPECT_EQ(w.events, (Lines{"Left contact Left Ground", "Right contact Right Ground"}));
    EXPECT_TRUE(w.body(w.host.find("Left"))->isSleeping());
    w.events.clear();
    zone->setEnabled(true);
    w.step(3);
    // Radius 3 around x = 0 takes in both boxes. The blast has no body, so the pairs report
    // because of the zombies' bodies, asleep or not.
    EXPECT_EQ(w.events, (Lines{"Left enter Left Blast", "Right enter Right Blast"}));
}

TEST(PhysicsEvents, TriggersOnAMovingBodyReportSeparatelyFromItsSolidColliders) {
    PhysicsWorld w;
    w.physics->setGravity(Vec3(0.f));
    SceneObject* car = w.object("Car", Vec3(0), Kind::Kinematic, "Car");
    w.box(car, Vec3(1));
    SceneObject* range = w.object("Range", Vec3(0), Kind::Static, "Range", &car->node());
    auto* sphere = range->addComponent<SphereCollider>();
    sphere->setRadius(5.f);
    sphere->setTrigger(true);
    w.listen(range);
    SceneObject* group = w.object("Group", Vec3(0, 0, 8), Kind::Static, "ZombieGroup");
    w.box(group, Vec3(2));
    car->addComponent<Driver>()->velocity = Vec3(0, 0, 10);
    w.step(20);  // 4 units: the range reaches the group at z = 2, the car's box never does
    // The car's own box lies within the range from the start, yet no line names the car: colliders
    // of one body do not pair with each other.
    EXPECT_EQ(w.events, (Lines{"Range enter Range Group"}));
}

}  // namespace

// Colliders removed while they touch others, and one made in their place in the same frame: the
// newcomer enters and leaves as any other, so none of the old pairs is left behind, neither in
// Bullet nor in the last step's list (the newcomer takes a removed collider's slot).
TEST(PhysicsEvents, AColliderMadeWhereRemovedOnesTouchedEntersAndLeavesAfresh) {
    PhysicsWorld w;
    SceneObject* zone = w.object("Zone", Vec3(0), Kind::Static);
    w.box(zone, Vec3(10), true);
    w.listen(zone);
    std::vector<SceneObject*> cars;
    for (int i = 0; i < 4; ++i) {
        // Centres at x = -1.5, -0.5, 0.5 and 1.5 with boxes half a unit wide leave gaps, so the
        // cars touch only the zone.
        cars.push_back(w.object("Car" + std::to_string(i), Vec3(float(i) - 1.5f, 0, 0), Kind::Kinematic));
        w.box(cars.back(), Vec3(0.5f));
    }
    w.step(2);
    ASSERT_EQ(w.matching("enter").size(), 4u);
    w.events.clear();

    w.host.destroyImmediate(cars[1]);
    w.host.destroyImmediate(cars[2]);
    // Placed exactly where cars[2] stood, with no step in between, so the next step meets the
    // removals and the newcomer together.
    SceneObject* fresh = w.object("Fresh", Vec3(0.5f, 0, 0), Kind::Kinematic);
    w.box(fresh, Vec3(0.5f));
    w.step(2);
    EXPECT_EQ(w.events, (Lines{"Zone enter Zone Fresh"}));
    EXPECT_EQ(w.physics->counts().overlaps, 3);

    // Moved away rather than destroyed, so this time the zone does get an exit.
    fresh->node().setPosition(Vec3(0, 0, 50));
    w.step(2);
    EXPECT_EQ(w.events, (Lines{"Zone enter Zone Fresh", "Zone exit Zone Fresh"}));
    EXPECT_EQ(w.physics->counts().overlaps, 2);
    w.host.destroyImmediate(cars[0]);
    w.host.destroyImmediate(cars[3]);
    w.step(2);
    EXPECT_EQ(w.physics->counts().overlaps, 0);
}
